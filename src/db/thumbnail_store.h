#pragma once
// Small thumbnails of the pictures in the picture database file, kept beside them with each picture's natural size, so a page
// of thumbnails need not decode the pictures themselves. A thumbnail goes with its picture.
#include "store.h"

namespace db {

class Connection;

class ThumbnailStore {
  public:
    explicit ThumbnailStore(std::shared_ptr<Connection> conn);

    // Throws DbError (Damaged when a page of it fails its check).
    std::optional<Thumbnail> find(qint64 pictureId) const;
    // Stores or replaces the picture's thumbnail. Throws DbError; the picture must exist.
    void put(qint64 pictureId, const Thumbnail& thumbnail);
    void remove(qint64 pictureId);

  private:
    std::shared_ptr<Connection> conn_;
};

} // namespace db
