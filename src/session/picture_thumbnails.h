#pragma once
// The thumbnails of the pictures, from the thumbnail store: kept when a picture is added, and made
// from the picture itself (and kept) when the store has none for it, a damaged one, or one an earlier
// build kept as the picture was stored rather than upright.
#include "db/store.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <memory>
#include <optional>
#include <vector>

namespace imaging {
class PictureLoader;
}

class PictureThumbnails {
  public:
    // background: what shows through a picture's transparent parts where thumbnails are drawn.
    PictureThumbnails(std::shared_ptr<db::Store> store, imaging::PictureLoader& loader,
                      QColor background);
    // Stores what thumbnailFor made and has not stored yet.
    ~PictureThumbnails();
    PictureThumbnails(const PictureThumbnails&) = delete;
    PictureThumbnails& operator=(const PictureThumbnails&) = delete;

    struct Thumbnail {
        QImage image;  // null when the picture cannot be read as one
        QSize natural; // the picture's own size, which decides the fitting
    };

    // The thumbnail kept with a picture that comes in, made from its decoded picture (whole, or made
    // smaller from natural size, no smaller than a thumbnail); nullopt when none can be made (it is
    // then made when it is first needed).
    static std::optional<db::Thumbnail> madeFrom(const QImage& picture, const QSize& natural, QColor background);

    // The thumbnail of picture id. One it had to make is stored by storeMade(), so that a page of
    // them costs one write. Throws db::DbError when the store has none and the picture's bytes
    // cannot be read.
    Thumbnail thumbnailFor(qint64 id);
    // Stores the thumbnails made since the last call, together. A failure is logged only.
    void storeMade();

  private:
    Thumbnail fromStore(qint64 id);
    Thumbnail fromPicture(qint64 id);

    std::shared_ptr<db::Store> store_;
    imaging::PictureLoader& loader_;
    QColor background_;
    std::vector<db::StoredThumbnail> made_;
};
