/*
 * Reads a picture's facts, then fetches only as many of its bytes as the stored size gives.
 */
#include "store.h"

namespace db {

std::optional<StoredPicture> Store::readStoredPicture(qint64 id, PartReads reads) {
    std::optional<StoredPicture> picture = readPictureFacts(id);
    if (picture) picture->bytes = readPhoto(id, picture->size.trimmed().toLongLong(), reads);
    return picture;
}

} // namespace db
