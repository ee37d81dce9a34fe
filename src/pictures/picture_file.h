#pragma once
// Reading a picture file whole from one open handle, with why it could not be read.
#include <QByteArray>
#include <QString>

namespace picture_file {

enum class Problem {
    None,
    Missing,    // not there (also gone since it was chosen)
    Empty,      // no bytes
    Folder,     // a folder, not a file
    Link,       // a symbolic link, where links are refused
    NotAFile,   // a device, a pipe or a socket: reading could block or never end
    ReadFailed, // opened but not read to its end (cut short while reading, no permission, ...)
};

enum class Links { Follow, Refuse };

struct Read {
    QByteArray bytes; // exactly the file's length; empty unless problem is None
    Problem problem = Problem::None;
};

// The whole file in one buffer of exactly the length it had when opened. The kind and the length
// are taken from the opened handle, so a file swapped for a link, a folder or a pipe after it was
// chosen is refused rather than followed or waited on.
Read readWhole(const QString& path, Links links);

} // namespace picture_file
