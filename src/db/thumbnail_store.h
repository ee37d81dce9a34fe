#pragma once
// Small thumbnails of the pictures, kept beside them with each picture's natural size, so a page
// of thumbnails need not decode the pictures themselves. A thumbnail goes with its picture.
#include <QByteArray>
#include <memory>
#include <optional>

namespace db {

class Connection;

struct Thumbnail {
    int width; // the picture's natural size
    int height;
    QByteArray jpeg; // the thumbnail itself
};

class ThumbnailStore {
  public:
    explicit ThumbnailStore(std::shared_ptr<Connection> conn);

    // Throws DbError (Damaged when a page of it fails its check).
    std::optional<Thumbnail> find(qint64 pictureId) const;
    // Stores or replaces the picture's thumbnail. Throws DbError; the picture must exist.
    void put(qint64 pictureId, int width, int height, const QByteArray& jpeg);
    void remove(qint64 pictureId);

  private:
    std::shared_ptr<Connection> conn_;
};

} // namespace db
