#pragma once
// A stored picture of the picture database file read by its record's ID.
#include "store.h"

namespace db {

class Connection;

// The number of bytes stored for picture id.
qint64 storedPhotoLength(Connection& conn, qint64 id);

// The first limit bytes of picture id (fewer when fewer are stored). Throws DbError, Damaged when a
// page read fails its check: a damaged page never comes back as zeros.
QByteArray readPhotoBytes(Connection& conn, qint64 id, qint64 limit, PartReads reads = PartReads::Together);

// The record's type and size, its bytes left unread; nullopt when no record has the ID. Throws DbError.
std::optional<StoredPicture> readPictureFacts(Connection& conn, qint64 id);

} // namespace db
