#pragma once
// Reading a picture file whole from one open handle, with why it could not be read.
#include <QByteArray>
#include <QString>

namespace picture_file {

enum class Problem {
    None,
    Missing,           // not there (also gone since it was chosen)
    Empty,             // no bytes
    Folder,            // a folder, not a file
    Link,              // a symbolic link, where links are refused
    NotAFile,          // a device, a pipe or a socket: reading could block or never end
    ReadFailed,        // opened but not read to its end (cut short while reading, no permission, ...)
    TooLargeForMemory, // more than the program can hold: refused before reading
};

enum class Links { Follow, Refuse };

struct Read {
    QByteArray bytes; // exactly the file's length; empty unless problem is None
    Problem problem = Problem::None;
};

// The whole file in one buffer of exactly the length it had when opened. The kind and the length
// are taken from the opened handle, so a file swapped for a link, a folder or a pipe after it was
// chosen is refused rather than followed or waited on; a file that does not fit in memory is refused
// before a byte is read.
Read readWhole(const QString& path, Links links);

// What the program can still take of memory, in bytes: the least of what the system has available
// (swap included) and what the process's own limits on its size leave.
qint64 memoryAvailable();
// Whether a file of length bytes can be read whole and kept beside one working copy of it (the
// record being stored, or the decoder's input) within available bytes.
bool fitsInMemory(qint64 length, qint64 available);

} // namespace picture_file
