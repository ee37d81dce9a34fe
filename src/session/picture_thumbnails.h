#pragma once
// The thumbnails of the pictures, from the thumbnail store: kept when a picture is added, and made
// from the picture itself (and kept) when the store has none for it, or a damaged one.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <memory>
#include <vector>

namespace db {
class Connection;
}
namespace imaging {
class PictureLoader;
}

class PictureThumbnails {
  public:
    // background: what shows through a picture's transparent parts where thumbnails are drawn.
    PictureThumbnails(std::shared_ptr<db::Connection> conn, imaging::PictureLoader& loader,
                      QColor background);
    // Stores what thumbnailFor made and has not stored yet.
    ~PictureThumbnails();
    PictureThumbnails(const PictureThumbnails&) = delete;
    PictureThumbnails& operator=(const PictureThumbnails&) = delete;

    struct Thumbnail {
        QImage image;  // null when the picture cannot be read as one
        QSize natural; // the picture's own size, which decides the fitting
    };

    // Keeps the thumbnail of picture id, just stored, made from its decoded picture. A failure is
    // logged only: the thumbnail is then made when it is first needed.
    void keep(qint64 id, const QImage& picture);

    // The thumbnail of picture id. One it had to make is stored by storeMade(), so that a page of
    // them costs one write. Throws db::DbError when the store has none and the picture's bytes
    // cannot be read.
    Thumbnail thumbnailFor(qint64 id);
    // Stores the thumbnails made since the last call, together. A failure is logged only.
    void storeMade();

  private:
    struct Made {
        qint64 id;
        QSize natural;
        QByteArray jpeg;
    };
    Thumbnail fromStore(qint64 id);
    Thumbnail fromPicture(qint64 id);
    void store(const std::vector<Made>& made);

    std::shared_ptr<db::Connection> conn_;
    imaging::PictureLoader& loader_;
    QColor background_;
    std::vector<Made> made_;
};
