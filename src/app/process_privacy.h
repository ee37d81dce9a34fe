#pragma once
// The process holds the database keys and decrypted pictures in memory: no core dump may carry them.
namespace process_privacy {

// Makes the process non-dumpable and its core limit zero. False when either could not be set.
bool keepMemoryPrivate();

} // namespace process_privacy
