#include "session/picture_thumbnails.h"

#include "session/logging.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "db/picture_bytes.h"
#include "db/thumbnail_store.h"
#include "imaging/picture_loader.h"
#include "imaging/thumbnail_image.h"

PictureThumbnails::PictureThumbnails(std::shared_ptr<db::Connection> conn, imaging::PictureLoader& loader,
                                     QColor background)
    : conn_(std::move(conn)), loader_(loader), background_(background) {}

PictureThumbnails::~PictureThumbnails() {
    storeMade();
}

void PictureThumbnails::store(const std::vector<Made>& made) {
    if (made.empty()) return;
    try {
        db::Transaction transaction(*conn_);
        db::ThumbnailStore store(conn_);
        for (const Made& m : made)
            store.put(m.id, m.natural.width(), m.natural.height(), m.jpeg);
        transaction.commit();
    } catch (const db::DbError& e) {
        // A file that may only be read, say: the thumbnails are made again next time.
        qCWarning(lcSession) << made.size() << "thumbnails were not kept:" << e.description();
    }
}

void PictureThumbnails::storeMade() {
    std::vector<Made> made;
    made.swap(made_);
    store(made);
}

void PictureThumbnails::keep(qint64 id, const QImage& picture) {
    if (id == 0 || picture.isNull()) return;
    QByteArray jpeg = imaging::makeThumbnail(picture, picture.size(), background_);
    if (!jpeg.isEmpty()) store({{id, picture.size(), std::move(jpeg)}});
}

PictureThumbnails::Thumbnail PictureThumbnails::thumbnailFor(qint64 id) {
    Thumbnail stored = fromStore(id);
    return stored.image.isNull() ? fromPicture(id) : stored;
}

PictureThumbnails::Thumbnail PictureThumbnails::fromStore(qint64 id) {
    std::optional<db::Thumbnail> found;
    try {
        found = db::ThumbnailStore(conn_).find(id);
    } catch (const db::DbError& e) {
        qCWarning(lcSession) << "the thumbnail of picture" << id << "cannot be read:" << e.description();
        return {};
    }
    if (!found) return {};
    const QSize natural(found->width, found->height);
    QImage image = imaging::readThumbnail(found->jpeg, natural);
    if (image.isNull()) {
        qCWarning(lcSession) << "the thumbnail of picture" << id << "is damaged; it is made again";
        return {};
    }
    return {std::move(image), natural};
}

PictureThumbnails::Thumbnail PictureThumbnails::fromPicture(qint64 id) {
    const std::optional<db::StoredPicture> stored = db::readStoredPicture(*conn_, id);
    if (!stored || stored->bytes.isEmpty()) return {};
    // Decoded at about the thumbnail's size where the format allows: a fraction of a whole decode.
    Thumbnail made;
    const QSize box(imaging::kThumbnailSide, imaging::kThumbnailSide);
    const QImage decoded = loader_.loadBytesScaled(stored->bytes, stored->type, box, &made.natural);
    if (decoded.isNull() || !made.natural.isValid()) return {};
    const QByteArray jpeg = imaging::makeThumbnail(decoded, made.natural, background_);
    if (!jpeg.isEmpty()) made_.push_back({id, made.natural, jpeg});
    // Shown as it is kept, so a page looks the same whether its thumbnails were kept or just made.
    made.image = imaging::readThumbnail(jpeg, made.natural);
    if (made.image.isNull()) made.image = decoded;
    return made;
}
