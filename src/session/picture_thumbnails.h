#pragma once
// The thumbnails of the pictures, from the thumbnail store: kept when a picture is added, and made
// from the picture itself (and kept) when the store has none for it, or a damaged one.
#include <QColor>
#include <QImage>
#include <QSize>
#include <memory>

namespace db {
class Connection;
}
namespace imaging {
class PictureLoader;
}

class PictureThumbnails {
  public:
    // background: what shows through a picture's transparent parts where thumbnails are drawn.
    PictureThumbnails(std::shared_ptr<db::Connection> conn, imaging::PictureLoader& loader, QColor background);

    struct Thumbnail {
        QImage image;  // null when the picture cannot be read as one
        QSize natural; // the picture's own size, which decides the fitting
    };

    // Keeps the thumbnail of picture id, just stored, made from its decoded picture. A failure is
    // logged only: the thumbnail is then made when it is first needed.
    void keep(qint64 id, const QImage& picture);

    // The thumbnail of picture id. Throws db::DbError when the store has none and the picture's
    // bytes cannot be read.
    Thumbnail thumbnailFor(qint64 id);

  private:
    Thumbnail fromStore(qint64 id);
    Thumbnail fromPicture(qint64 id);
    void put(qint64 id, const QSize& natural, const QByteArray& jpeg);

    std::shared_ptr<db::Connection> conn_;
    imaging::PictureLoader& loader_;
    QColor background_;
};
