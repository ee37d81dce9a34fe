/*
 * Carries out the Store operations on one encrypted SQLite file through a single shared
 * Connection. Each write runs inside its own Transaction, so a row, its picture parts and its
 * thumbnail are committed together or not at all. Names are written twice, as given and folded,
 * since the unique index is on the folded copy. Pictures are stored as numbered parts in
 * PictureData. The key is kept only so that openReader can open the same path again.
 */
#include "file_store.h"

#include "db_error.h"
#include "name_fold.h"
#include "picture_bytes.h"
#include "schema.h"
#include "statement.h"
#include "thumbnail_store.h"

namespace db {

namespace {
// 1 << 20 is 1,048,576 bytes: a 2,621,440-byte picture becomes full-size parts 0 and 1 and a part
// 2 of 524,288 bytes.
constexpr qint64 kPartSize = 1 << 20; // bytes per stored part of a picture

QString table(Table t) { return QLatin1String(schema::tableName(t)); }
} // namespace

FileStore::FileStore(std::shared_ptr<Connection> conn, DatabaseKey key) : conn_(std::move(conn)), key_(std::move(key)) {}

std::shared_ptr<FileStore> FileStore::open(const QString& path, const DatabaseKey& key, Connection::Mode mode) {
    // The key is copied because the store keeps its own for openReader, while the caller keeps the
    // one it passed in.
    return over(Connection::open(path, key, mode), key.copy());
}

std::shared_ptr<FileStore> FileStore::over(std::shared_ptr<Connection> conn, DatabaseKey key) {
    return std::shared_ptr<FileStore>(new FileStore(std::move(conn), std::move(key)));
}

std::vector<ListedRow> FileStore::listRows(Table t, bool withCategory) {
    // A table without a name column (ordinal below zero), or a call without categories, selects
    // NULL in that place, so every row has the same three columns.
    const int nameCol = schema::nameOrdinal(t);
    Statement st(*conn_, QStringLiteral("SELECT ID, %1, %2 FROM %3 ORDER BY ID")
                             .arg(nameCol >= 0 ? schema::columnsOf(t)[nameCol] : QStringLiteral("NULL"),
                                  withCategory ? QStringLiteral("Category") : QStringLiteral("NULL"), table(t)));
    std::vector<ListedRow> rows;
    while (st.step())
        rows.push_back({st.int64(0), st.text(1), st.text(2)});
    return rows;
}

std::optional<StoredRow> FileStore::readRow(Table t, qint64 id) {
    const QStringList& columns = schema::columnsOf(t);
    Statement st(*conn_, QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(columns.join(", "), table(t)));
    st.bindInt64(1, id);
    // No row with that ID gives nullopt; otherwise the values follow the schema's column order.
    if (!st.step())
        return std::nullopt;
    StoredRow row;
    row.values.reserve(size_t(columns.size()));
    for (int i = 0; i < columns.size(); ++i)
        row.values.push_back(st.value(i));
    return row;
}

std::vector<std::pair<QString, QVariant>> FileStore::assignments(Table t, const RowChange& change) const {
    std::vector<std::pair<QString, QVariant>> assigned;
    for (const auto& [ordinal, v] : change.values) {
        assigned.emplace_back(schema::columnsOf(t)[ordinal], v);
        // The folded copy goes right after the name; a null name gives a null folded value, and a
        // table with no folded column gets the name alone.
        if (ordinal == schema::nameOrdinal(t))
            if (const char* folded = schema::foldedNameColumn(table(t)))
                assigned.emplace_back(QLatin1String(folded),
                                      v.isNull() ? QVariant() : QVariant(foldedName(v.toString())));
    }
    return assigned;
}

// Writes the picture in parts bound in place, so the bytes are neither copied whole nor written twice.
void FileStore::writePhoto(qint64 id, const QByteArray& bytes, bool replace) {
    // Replacing deletes every old part first, so a shorter new picture leaves no stale trailing
    // parts.
    if (replace) {
        Statement clear(*conn_, QStringLiteral("DELETE FROM PictureData WHERE ID = ?"));
        clear.bindInt64(1, id);
        clear.step();
    }
    Statement st(*conn_, QStringLiteral("INSERT INTO PictureData (ID, Part, Photo) VALUES (?, ?, ?)"));
    qint64 part = 0;
    // An empty picture writes no parts; with replace set, the record is left with none at all.
    for (qint64 off = 0; off < bytes.size(); off += kPartSize, ++part) {
        st.reset();
        st.bindInt64(1, id);
        st.bindInt64(2, part);
        // The last slice is shorter when the size is not a multiple of kPartSize; each slice is
        // bound without copying it.
        st.bindBlobInPlace(3, QByteArrayView(bytes).sliced(off, std::min(kPartSize, qint64(bytes.size()) - off)));
        st.step();
    }
}

SavedRow FileStore::insertRow(Table t, const RowChange& change) {
    auto assigned = assignments(t, change);
    // A positive change.id is written as the ID itself and placed first; zero or below leaves the
    // ID to the database.
    if (change.id > 0) assigned.emplace(assigned.begin(), QStringLiteral("ID"), QVariant::fromValue<qint64>(change.id));
    QStringList names, marks;
    for (const auto& a : assigned) {
        names << a.first;
        marks << QStringLiteral("?");
    }
    Transaction tx(*conn_);
    Statement st(*conn_, names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table(t))
                                         : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                               .arg(table(t), names.join(", "), marks.join(", ")));
    int i = 1;
    for (const auto& a : assigned)
        st.bind(i++, a.second);
    st.step();
    // Read before writePhoto, whose inserts into PictureData would otherwise make lastInsertId
    // return a part's row.
    const qint64 id = conn_->lastInsertId();
    if (change.photo)
        writePhoto(id, *change.photo, false);
    if (change.thumbnail)
        ThumbnailStore(conn_).put(id, *change.thumbnail);
    tx.commit();
    return {id, 0};
}

// The version argument is unnamed and ignored. With no cells assigned the UPDATE is skipped, but
// the picture and thumbnail are still written.
SavedRow FileStore::updateRow(Table t, qint64 id, qint64, const RowChange& change) {
    const auto assigned = assignments(t, change);
    Transaction tx(*conn_);
    if (!assigned.empty()) {
        QStringList sets;
        for (const auto& a : assigned)
            sets << a.first + QStringLiteral(" = ?");
        Statement st(*conn_, QStringLiteral("UPDATE %1 SET %2 WHERE ID = ?").arg(table(t), sets.join(", ")));
        int i = 1;
        for (const auto& a : assigned)
            st.bind(i++, a.second);
        st.bindInt64(i, id);
        st.step();
    }
    if (change.photo)
        writePhoto(id, *change.photo, true);
    if (change.thumbnail)
        ThumbnailStore(conn_).put(id, *change.thumbnail);
    tx.commit();
    return {id, 0};
}

void FileStore::deleteRow(Table t, qint64 id) {
    Transaction tx(*conn_);
    // The picture's parts and thumbnail are deleted before the picture row, inside the same
    // transaction.
    if (t == Table::Pictures) {
        // The foreign keys cascade too; these hold even on a connection that has them off.
        for (const char* sql : {"DELETE FROM PictureData WHERE ID = ?", "DELETE FROM PictureThumbs WHERE ID = ?"}) {
            Statement owned(*conn_, QString::fromLatin1(sql));
            owned.bindInt64(1, id);
            owned.step();
        }
    }
    Statement st(*conn_, QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(table(t)));
    st.bindInt64(1, id);
    st.step();
    tx.commit();
}

qint64 FileStore::photoLength(qint64 id) { return storedPhotoLength(*conn_, id); }

QByteArray FileStore::readPhoto(qint64 id, qint64 limit, PartReads reads) {
    return readPhotoBytes(*conn_, id, limit, reads);
}

std::optional<StoredPicture> FileStore::readPictureFacts(qint64 id) { return db::readPictureFacts(*conn_, id); }

std::optional<Thumbnail> FileStore::findThumbnail(qint64 pictureId) { return ThumbnailStore(conn_).find(pictureId); }

void FileStore::putThumbnails(const std::vector<StoredThumbnail>& thumbnails) {
    // All thumbnails share one transaction, so a throw part-way commits none of them.
    Transaction tx(*conn_);
    ThumbnailStore store(conn_);
    for (const StoredThumbnail& t : thumbnails)
        store.put(t.pictureId, t.thumbnail);
    tx.commit();
}

std::shared_ptr<Store> FileStore::openReader() const {
    // A second, read-only connection to the same path, opened with the kept key; it is separate
    // from conn_ and its transactions.
    return open(conn_->path(), key_, Connection::Mode::ReadOnly);
}

DamageReport FileStore::checkForDamage() { return db::checkForDamage(*conn_); }

} // namespace db
