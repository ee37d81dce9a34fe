#include "session/picture_thumbnails.h"

#include "session/logging.h"

#include "db/db_error.h"
#include "imaging/picture_loader.h"
#include "imaging/thumbnail_image.h"

PictureThumbnails::PictureThumbnails(std::shared_ptr<db::Store> store, imaging::PictureLoader& loader,
                                     QColor background)
    : store_(std::move(store)), loader_(loader), background_(background) {}

PictureThumbnails::~PictureThumbnails() {
    storeMade();
}

void PictureThumbnails::storeMade() {
    std::vector<db::StoredThumbnail> made;
    made.swap(made_);
    if (made.empty()) return;
    try {
        store_->putThumbnails(made);
    } catch (const db::DbError& e) {
        // A file that may only be read, say: the thumbnails are made again next time.
        qCWarning(lcSession) << made.size() << "thumbnails were not kept:" << e.description();
    }
}

std::optional<db::Thumbnail> PictureThumbnails::madeFrom(const QImage& picture, const QSize& natural,
                                                         QColor background) {
    if (picture.isNull()) return std::nullopt;
    QByteArray jpeg = imaging::makeThumbnail(picture, natural, background);
    if (jpeg.isEmpty()) return std::nullopt;
    return db::Thumbnail{natural.width(), natural.height(), std::move(jpeg)};
}

PictureThumbnails::Thumbnail PictureThumbnails::thumbnailFor(qint64 id) {
    Thumbnail stored = fromStore(id);
    return stored.image.isNull() ? fromPicture(id) : stored;
}

PictureThumbnails::Thumbnail PictureThumbnails::fromStore(qint64 id) {
    std::optional<db::Thumbnail> found;
    try {
        found = store_->findThumbnail(id);
    } catch (const db::DbError& e) {
        qCWarning(lcSession) << "the thumbnail of picture" << id << "cannot be read:" << e.description();
        return {};
    }
    if (!found) return {};
    // Kept by an earlier build, maybe on its side: made again, upright, once.
    if (!imaging::isUprightThumbnail(found->jpeg)) {
        qCInfo(lcSession) << "the thumbnail of picture" << id << "was made before pictures were turned upright";
        return {};
    }
    const QSize natural(found->width, found->height);
    QImage image = imaging::readThumbnail(loader_, found->jpeg, natural);
    if (image.isNull()) {
        qCWarning(lcSession) << "the thumbnail of picture" << id << "is damaged; it is made again";
        return {};
    }
    return {std::move(image), natural};
}

PictureThumbnails::Thumbnail PictureThumbnails::fromPicture(qint64 id) {
    const std::optional<db::StoredPicture> stored = store_->readStoredPicture(id);
    if (!stored || stored->bytes.isEmpty()) return {};
    // Decoded at about the thumbnail's size where the format allows: a fraction of a whole decode.
    Thumbnail made;
    const QSize box(imaging::kThumbnailSide, imaging::kThumbnailSide);
    const QImage decoded = loader_.loadBytesScaled(stored->bytes, stored->type, box, &made.natural);
    if (decoded.isNull() || !made.natural.isValid()) return {};
    const QByteArray jpeg = imaging::makeThumbnail(decoded, made.natural, background_);
    if (!jpeg.isEmpty()) made_.push_back({id, {made.natural.width(), made.natural.height(), jpeg}});
    // Shown as it is kept, so a page looks the same whether its thumbnails were kept or just made.
    made.image = imaging::readThumbnail(loader_, jpeg, made.natural);
    if (made.image.isNull()) made.image = decoded;
    return made;
}
