#pragma once
// A stored picture read by its record's ID: for the display, the work done ahead of it and the
// thumbnails, which have an ID rather than a positioned record set.
#include <QByteArray>
#include <QString>
#include <optional>

namespace db {

class Connection;

struct StoredPicture {
    QString type;     // PhotoXtent
    QString size;     // PhotoSize as stored
    QByteArray bytes; // the first PhotoSize bytes of the picture
};

// How the bytes are read: in one read transaction, or each stored part in a read of its own, so that
// a writer on another connection waits for one part at most.
enum class PartReads { Together, OneByOne };

// The number of bytes stored for picture id.
qint64 storedPhotoLength(Connection& conn, qint64 id);

// The first limit bytes of picture id (fewer when fewer are stored). Throws DbError, Damaged when a
// page read fails its check: a damaged page never comes back as zeros.
QByteArray readPhotoBytes(Connection& conn, qint64 id, qint64 limit, PartReads reads = PartReads::Together);

// The record's type and size, its bytes left unread; nullopt when no record has the ID. Throws DbError.
std::optional<StoredPicture> readPictureFacts(Connection& conn, qint64 id);

// The record's type, size and bytes; nullopt when no record has the ID. Throws DbError.
std::optional<StoredPicture> readStoredPicture(Connection& conn, qint64 id,
                                               PartReads reads = PartReads::Together);

} // namespace db
