#include "collection_copy.h"

#include "db_error.h"
#include "name_fold.h"
#include "schema.h"

#include <QCryptographicHash>
#include <map>

namespace db {

namespace {

QByteArray digest(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

// Every cell but the ID, by ordinal.
std::vector<std::pair<int, QVariant>> cellsOf(Table t, const StoredRow& row) {
    std::vector<std::pair<int, QVariant>> cells;
    const QStringList& columns = schema::columnsOf(t);
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i] != QLatin1String("ID")) cells.emplace_back(i, row.values[size_t(i)]);
    return cells;
}

bool sameCells(Table t, const StoredRow& a, const StoredRow& b) {
    // Null and empty differ: a field left empty is not a field emptied.
    const auto x = cellsOf(t, a), y = cellsOf(t, b);
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i].second.isNull() != y[i].second.isNull() || x[i].second.toString() != y[i].second.toString())
            return false;
    return true;
}

std::map<qint64, StoredRow> rowsOf(Store& store, Table t) {
    std::map<qint64, StoredRow> rows;
    for (const ListedRow& listed : store.listRows(t, false))
        if (auto row = store.readRow(t, listed.id)) rows.emplace(listed.id, std::move(*row));
    return rows;
}

// Categories and Options: the destination's rows made the source's, by ID.
void copyRows(Store& from, Store& to, Table t) {
    const std::map<qint64, StoredRow> source = rowsOf(from, t);
    std::map<qint64, StoredRow> target = rowsOf(to, t);
    // What differs goes first: a name may move to another ID, and names are unique.
    for (auto it = target.begin(); it != target.end();) {
        const auto s = source.find(it->first);
        const bool keep = s != source.end() && (t == Table::Options || sameCells(t, s->second, it->second));
        if (keep) {
            ++it;
            continue;
        }
        to.deleteRow(t, it->first);
        it = target.erase(it);
    }
    for (const auto& [id, row] : source) {
        const auto there = target.find(id);
        if (there != target.end() && sameCells(t, row, there->second)) continue;
        RowChange change;
        change.values = cellsOf(t, row);
        if (there != target.end()) {
            to.updateRow(t, id, there->second.version, change);
        } else {
            change.id = id;
            to.insertRow(t, change);
        }
    }
}

struct Picture {
    StoredRow row;
    QByteArray bytes;
    std::optional<Thumbnail> thumbnail;
};

std::optional<Picture> readPicture(Store& store, qint64 id) {
    std::optional<StoredRow> row = store.readRow(Table::Pictures, id);
    if (!row) return std::nullopt;
    Picture p{std::move(*row), store.readPhoto(id, std::numeric_limits<qint64>::max()), std::nullopt};
    try {
        p.thumbnail = store.findThumbnail(id);
    } catch (const DbError& e) {
        // A damaged thumbnail is made again from its picture when it is needed: it is not copied.
        if (e.kind() != DbError::Kind::Damaged) throw;
    }
    return p;
}

bool samePicture(const Picture& a, const Picture& b) {
    return sameCells(Table::Pictures, a.row, b.row) && a.bytes.size() == b.bytes.size() &&
           digest(a.bytes) == digest(b.bytes) && a.thumbnail.has_value() == b.thumbnail.has_value() &&
           (!a.thumbnail || (a.thumbnail->width == b.thumbnail->width && a.thumbnail->height == b.thumbnail->height &&
                             a.thumbnail->jpeg == b.thumbnail->jpeg));
}

QString nameOf(const Picture& p) {
    return p.row.values[size_t(schema::nameOrdinal(Table::Pictures))].toString();
}

} // namespace

CopyProgress copyCollection(Store& from, Store& to, const std::function<void(const CopyProgress&)>& progress) {
    copyRows(from, to, Table::Categories);
    copyRows(from, to, Table::Options);

    const std::vector<ListedRow> pictures = from.listRows(Table::Pictures, false);
    std::map<qint64, QString> there;
    for (const ListedRow& row : to.listRows(Table::Pictures, false))
        there.emplace(row.id, row.name);
    CopyProgress done;
    done.total = int(pictures.size());
    // A picture the source no longer has goes, and one named otherwise now: names are unique, and a
    // name may have moved to another ID meanwhile.
    std::map<qint64, QString> inSource;
    for (const ListedRow& row : pictures)
        inSource.emplace(row.id, row.name);
    for (auto it = there.begin(); it != there.end();) {
        const auto s = inSource.find(it->first);
        if (s != inSource.end() && namesMatch(s->second, it->second) && s->second.isNull() == it->second.isNull()) {
            ++it;
            continue;
        }
        to.deleteRow(Table::Pictures, it->first);
        it = there.erase(it);
    }

    for (const ListedRow& listed : pictures) {
        std::optional<Picture> source = readPicture(from, listed.id);
        if (!source) continue; // removed while the copy ran
        if (there.count(listed.id)) {
            if (const auto copied = readPicture(to, listed.id); copied && samePicture(*source, *copied)) {
                ++done.done;
                done.bytes += source->bytes.size();
                if (progress) progress(done);
                continue;
            }
            to.deleteRow(Table::Pictures, listed.id);
        }
        RowChange change;
        change.id = listed.id;
        change.values = cellsOf(Table::Pictures, source->row);
        change.photo = &source->bytes;
        change.thumbnail = source->thumbnail ? &*source->thumbnail : nullptr;
        to.insertRow(Table::Pictures, change);
        // Read back as any later reader would, and compared with every byte of the source.
        const std::optional<Picture> copied = readPicture(to, listed.id);
        if (!copied || !samePicture(*source, *copied))
            throw DbError(DbError::Kind::Damaged,
                          QStringLiteral("The picture \"%1\" (ID %2) reads back differently from the copy; the copy "
                                         "is not finished.")
                              .arg(nameOf(*source))
                              .arg(listed.id));
        ++done.done;
        ++done.copied;
        done.bytes += source->bytes.size();
        if (progress) progress(done);
    }
    return done;
}

} // namespace db
