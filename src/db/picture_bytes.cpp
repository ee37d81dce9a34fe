/*
 * Reads a picture's bytes, stored as numbered parts in PictureData, up to a byte limit, and reads
 * the type and size text kept in Pictures. readPhotoBytes picks one of two readers. The first runs
 * one query that walks the parts in Part order. The second lists each part's number and length
 * first, then reads each part with its own query. Each database read runs inside readChecked, and
 * both readers cut the last part so the result never exceeds the limit.
 */
#include "picture_bytes.h"

#include "connection.h"
#include "db_error.h"
#include "statement.h"

#include <vector>

namespace db {

namespace {

// Takes only as much of part as brings out up to length. For example, with out holding 100 bytes,
// length 150 and an 80-byte part, 50 bytes are appended. Callers keep out.size() at or below
// length.
void appendUpTo(QByteArray& out, QByteArrayView part, qint64 length) {
    out.append(part.first(std::min<qint64>(part.size(), length - out.size())));
}

QByteArray readTogether(Connection& conn, qint64 id, qint64 limit) {
    return readChecked(conn, [&] {
        // The total stored length and the part rows are read inside the same readChecked call, so
        // the reserve and the cut rest on one reading.
        const qint64 length = std::min(limit, storedPhotoLength(conn, id));
        QByteArray out;
        out.reserve(length);
        Statement st(conn, QStringLiteral("SELECT Photo FROM PictureData WHERE ID = ? ORDER BY Part"));
        st.bindInt64(1, id);
        // Stops stepping once the limit is reached, so parts past it are never fetched.
        while (out.size() < length && st.step())
            appendUpTo(out, st.blob(0), length);
        return out;
    });
}

// Lists the parts and their lengths in one read, then fetches each part in a separate readChecked
// call; a part that disappears between calls ends the result early.
QByteArray readOneByOne(Connection& conn, qint64 id, qint64 limit) {
    struct Part {
        qint64 number;
        qint64 length;
    };
    const std::vector<Part> parts = readChecked(conn, [&] {
        std::vector<Part> found;
        Statement st(
            conn, QStringLiteral("SELECT Part, length(Photo) FROM PictureData WHERE ID = ? ORDER BY Part"));
        st.bindInt64(1, id);
        while (st.step())
            found.push_back({st.int64(0), st.int64(1)});
        return found;
    });
    qint64 stored = 0;
    for (const Part& p : parts)
        stored += p.length;
    // The smaller of the limit and the sum of the listed part lengths.
    const qint64 length = std::min(limit, stored);
    QByteArray out;
    out.reserve(length);
    for (const Part& p : parts) {
        // Parts after the one that reached the limit are not read.
        if (out.size() >= length) break;
        const bool found = readChecked(conn, [&] {
            Statement st(conn, QStringLiteral("SELECT Photo FROM PictureData WHERE ID = ? AND Part = ?"));
            st.bindInt64(1, id);
            st.bindInt64(2, p.number);
            if (!st.step()) return false;
            appendUpTo(out, st.blob(0), length);
            return true;
        });
        // The record went meanwhile: what was read is all there is.
        if (!found) break;
    }
    return out;
}

} // namespace

// coalesce turns the NULL sum of an ID with no parts into 0.
qint64 storedPhotoLength(Connection& conn, qint64 id) {
    Statement st(conn,
                 QStringLiteral("SELECT coalesce(sum(length(Photo)), 0) FROM PictureData WHERE ID = ?"));
    st.bindInt64(1, id);
    return st.step() ? st.int64(0) : 0;
}

QByteArray readPhotoBytes(Connection& conn, qint64 id, qint64 limit, PartReads reads) {
    // A zero or negative limit returns empty bytes without touching the database.
    if (limit <= 0) return {};
    return reads == PartReads::Together ? readTogether(conn, id, limit) : readOneByOne(conn, id, limit);
}

std::optional<StoredPicture> readPictureFacts(Connection& conn, qint64 id) {
    return readChecked(conn, [&] {
        std::optional<StoredPicture> found;
        Statement st(conn, QStringLiteral("SELECT PhotoXtent, PhotoSize FROM Pictures WHERE ID = ?"));
        st.bindInt64(1, id);
        // The third member, the bytes, is left empty.
        if (st.step()) found = StoredPicture{st.text(0), st.text(1), {}};
        return found;
    });
}

} // namespace db
