/*
 * Reads, stores and removes one picture's thumbnail row in PictureThumbs through prepared
 * statements on a shared connection; only the read is wrapped in readChecked.
 */
#include "thumbnail_store.h"

#include "connection.h"
#include "db_error.h"
#include "statement.h"

namespace db {

ThumbnailStore::ThumbnailStore(std::shared_ptr<Connection> conn) : conn_(std::move(conn)) {}

std::optional<Thumbnail> ThumbnailStore::find(qint64 pictureId) const {
    return readChecked(*conn_, [&] {
        std::optional<Thumbnail> found;
        Statement st(*conn_, QStringLiteral("SELECT Width, Height, Jpeg FROM PictureThumbs WHERE ID = ?"));
        st.bindInt64(1, pictureId);
        // Only the first matching row is read; toByteArray copies the blob because the view lasts
        // only until the next step or reset, and the statement ends with the lambda.
        if (st.step()) found = Thumbnail{int(st.int64(0)), int(st.int64(1)), st.blob(2).toByteArray()};
        return found;
    });
}

void ThumbnailStore::put(qint64 pictureId, const Thumbnail& thumbnail) {
    Statement st(*conn_, QStringLiteral("INSERT OR REPLACE INTO PictureThumbs (ID, Width, Height, Jpeg) "
                                        "VALUES (?, ?, ?, ?)"));
    st.bindInt64(1, pictureId);
    st.bindInt64(2, thumbnail.width);
    st.bindInt64(3, thumbnail.height);
    // Bound as a blob even when empty: the column holds bytes, never Null.
    st.bindBlobInPlace(4, thumbnail.jpeg.isNull() ? QByteArrayView("", 0) : QByteArrayView(thumbnail.jpeg));
    // A single step runs the insert, and the bound jpeg bytes stay alive in thumbnail until then,
    // as bindBlobInPlace requires.
    st.step();
}

void ThumbnailStore::remove(qint64 pictureId) {
    Statement st(*conn_, QStringLiteral("DELETE FROM PictureThumbs WHERE ID = ?"));
    st.bindInt64(1, pictureId);
    st.step();
}

} // namespace db
