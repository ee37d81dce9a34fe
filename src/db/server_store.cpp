/*
 * A Store over a collection on a PostgreSQL server. Every field, picture part and thumbnail is
 * sealed by a ValueCipher under the collection key, and opened only on this machine. All reads and
 * writes go through one connection. Each write runs in a transaction, raises the row's version for
 * the checks on the next update, and announces itself with pg_notify. Notices the connection has
 * collected are handed to the ChangeWatch after each request. A picture list comes, where it can,
 * from a sealed list kept on the server plus the rows changed since that list's sequence number.
 * The list is rebuilt when it is missing, stale or fails its check. checkForDamage opens
 * everything and reports what fails authentication.
 */
#include "server_store.h"

#include "db_error.h"
#include "db_log.h"
#include "kept_name_list.h"
#include "schema.h"

#include <QStringList>
#include <QtEndian>
#include <thread>

namespace db {

namespace {

namespace sc = server_collection;

// The record set's fields of a table that the server keeps sealed: all but the ID.
QStringList sealedFields(Table t) {
    // The ID is stored as the plain id column, never sealed. Every other field stays in schema
    // order.
    QStringList fields = schema::columnsOf(t);
    fields.removeAll(QStringLiteral("ID"));
    return fields;
}

// E.g. Pictures gives corvanta.pictures.
QByteArray qualified(Table t) { return QByteArray("corvanta.") + sc::tableName(t); }

QByteArray columnList(const QStringList& fields) {
    QByteArrayList names;
    for (const QString& f : fields)
        names << sc::columnName(f);
    return names.join(", ");
}

// ordinal indexes schema::columnsOf(t) directly, so it must lie within range.
QString fieldName(Table t, int ordinal) { return schema::columnsOf(t)[ordinal]; }

// A list this long is opened by two threads.
constexpr int kRowsForTwoThreads = 2000;
// A list of pictures this long is kept on the server, sealed in one value, for the next start; it is
// read whole again once this many records have changed since.
constexpr int kRowsWorthKeeping = 2000;
// E.g. a list kept through number 5000 serves until 1000 or more pictures carry a changed number
// above 5000. A picture changed twice counts once, since its rows are counted and not its changes.
constexpr int kChangesForANewList = 1000;

// Altered, moved or missing on the server: the authentication of the sealed value failed.
DbError damagedRecord(Table t, qint64 id, const QString& what) {
    return DbError(DbError::Kind::Damaged, QStringLiteral("The collection on the server is damaged: %1 of record %2 "
                                                          "of %3 fails its check.")
                                               .arg(what)
                                               .arg(id)
                                               .arg(QLatin1String(sc::tableName(t))));
}

} // namespace

// cipher_ is built from key_ and header_.collectionId, so both members must be initialised before
// it.
ServerStore::ServerStore(std::unique_ptr<PgConnection> conn, ServerHeader header, CollectionKey key)
    : conn_(std::move(conn)), header_(std::move(header)), key_(std::move(key)), cipher_(key_, header_.collectionId) {}

ServerStore::~ServerStore() = default;

// A wrong password and a key of the wrong length both give nullopt rather than an error.
std::optional<CollectionKey> ServerStore::unlock(const ServerHeader& header, const GuardedBytes& password) {
    std::optional<GuardedBytes> key = unwrapKey(header.wrappedKey, password, header.collectionId);
    if (!key || key->size() != CollectionKey::kSize) return std::nullopt;
    return CollectionKey(std::move(*key));
}

std::shared_ptr<ServerStore> ServerStore::open(std::unique_ptr<PgConnection> conn, const ServerHeader& header,
                                               CollectionKey key) {
    return std::shared_ptr<ServerStore>(new ServerStore(std::move(conn), header, std::move(key)));
}

std::shared_ptr<ServerStore> ServerStore::create(std::unique_ptr<PgConnection> conn, CollectionKey key,
                                                 const GuardedBytes& password, const PasswordCost& cost,
                                                 Contents contents) {
    PgConnection& c = *conn;
    // The transaction spans the header, the tables and the template rows, so they commit together.
    // c stays valid after conn is moved into the store, which then owns the same object. The ID
    // drawn by createTables goes to wrapKey, binding the wrapped key to this collection.
    PgTransaction tx(c);
    // The wrapped key names the collection it belongs to: it opens no other.
    const ServerHeader header = sc::createTables(
        c, [&](QByteArrayView collectionId) { return wrapKey(key.bytes(), password, cost, collectionId); },
        contents == Contents::Template);
    std::shared_ptr<ServerStore> store(new ServerStore(std::move(conn), header, std::move(key)));
    // complete is true only for a Template. Other contents make a copy that does not open until
    // markComplete.
    if (contents == Contents::Template) {
        // Each default category gets only its name. insertRow draws the id and fills the other
        // fields with nulls.
        for (const QString& name : schema::defaultCategories())
            store->insertRow(Table::Categories, {{{schema::nameOrdinal(Table::Categories), name}}});
        // Options rows 1 to 10 keep their given ids, and ordinal 1 holds the row's number. Row 1
        // alone gets three further values.
        for (int n = 1; n <= 10; ++n) {
            RowChange row;
            row.id = n;
            row.values.emplace_back(1, QString::number(n));
            if (n == 1)
                for (const auto& [ordinal, value] : {std::pair{3, "NoSort"}, {4, "Compress"}, {5, "6650"}})
                    row.values.emplace_back(ordinal, QString::fromLatin1(value));
            store->insertRow(Table::Options, row);
        }
    }
    tx.commit();
    return store;
}

// The key is stored on the server first, and header_ changes only after that succeeds.
void ServerStore::sealKeyWith(const GuardedBytes& password, const PasswordCost& cost) {
    const WrappedKey wrapped = wrapKey(key_.bytes(), password, cost, header_.collectionId);
    sc::storeWrappedKey(*conn_, wrapped);
    header_.wrappedKey = wrapped;
}

// A cell's place (table, column and record id) is bound into its seal, so a value moved to another
// cell fails to open.
ValueCipher::Place ServerStore::place(Table t, const QString& column, qint64 id) const {
    return {sc::tableName(t), sc::columnName(column), id};
}

QVariant ServerStore::openCell(QByteArrayView sealed, Table t, const QString& column, qint64 id) const {
    const std::optional<QVariant> value = cipher_.openCell(sealed, place(t, column, id));
    // Any cell that fails to open counts as damage to that field of that record.
    if (!value) throw damagedRecord(t, id, column);
    return *value;
}

void ServerStore::deliverChanges() {
    // Passes on the notices the watch has collected. Without a watch nothing happens.
    if (watch_) watch_->take();
}

// Categories, Options and any listing inside a transaction are read straight from their tables.
std::vector<ListedRow> ServerStore::listRows(Table t, bool withCategory) {
    // Inside a change the kept list is neither read nor written: the change is not yet in it.
    if (t != Table::Pictures || conn_->inTransaction()) return takeList(readList(t, withCategory, std::nullopt));
    // The kept list holds the categories too: they are read whether asked for or not.
    std::vector<ListedRow> rows = listPictures();
    // The categories are blanked here rather than left out of the read, so a list that gets kept
    // still holds them.
    if (!withCategory)
        for (ListedRow& row : rows)
            row.category = QString();
    return rows;
}

// There are three paths. The kept list plus the changes since it is tried first. If a list existed
// but could not serve, the rows are read and a new list is kept. Otherwise a plain read is done,
// which starts keeping a list once it returns kRowsWorthKeeping rows or more. When listAndKeep
// gives nullopt, the plain read is used.
std::vector<ListedRow> ServerStore::listPictures() {
    bool listWasKept = false;
    if (std::optional<std::vector<ListedRow>> rows = listFromKept(listWasKept)) return std::move(*rows);
    // A list was kept, so the collection is long: it is read once, for a list kept anew.
    if (listWasKept)
        if (std::optional<ReadList> kept = listAndKeep()) return takeList(std::move(*kept));
    ReadList read = readList(Table::Pictures, true, std::nullopt);
    // A first long list is read twice: once here and once under the lock that keeps it.
    if (!listWasKept && read.rows.size() >= size_t(kRowsWorthKeeping))
        if (std::optional<ReadList> kept = listAndKeep()) return takeList(std::move(*kept));
    return takeList(std::move(read));
}

std::vector<ListedRow> ServerStore::takeList(ReadList&& read) {
    // Records that failed their check are counted for the caller.
    unreadableListed_ = int(read.leftOut.size());
    return std::move(read.rows);
}

std::optional<std::vector<ListedRow>> ServerStore::listFromKept(bool& listWasKept) {
    // SET TRANSACTION must be the transaction's first statement. With REPEATABLE READ the reads
    // below share one snapshot, so no change falls between the kept list and the rows after
    // through.
    PgTransaction tx(*conn_);
    // The kept list, the changes since and the removals as of one moment.
    conn_->exec("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
    const PgResult kept = conn_->exec("SELECT through, sealed FROM corvanta.kept_list");
    listWasKept = kept.rows() == 1;
    if (!listWasKept) return std::nullopt;
    const qint64 through = kept.int64(0, 0);
    const PgParam since = PgParam::integer(through);
    // With too many changes since the list, nullopt comes back while listWasKept is true, so
    // listPictures rebuilds the list.
    if (conn_->exec("SELECT count(*) FROM corvanta.pictures WHERE changed > $1", {since}).int64(0, 0) >=
        kChangesForANewList)
        return std::nullopt;
    // A list that fails its check also gives nullopt with listWasKept true, so the rows are read
    // afresh and a new list is kept.
    std::optional<std::vector<ListedRow>> rows = KeptNameList::open(kept.bytes(0, 1), through, cipher_);
    if (!rows) {
        qCWarning(lcDb) << "the list kept on the server fails its check: it is read record by record";
        return std::nullopt;
    }
    // Only pictures whose changed number is above through are read; they replace or extend the
    // kept rows. The removals taken are only those whose id is not back in pictures, so an id
    // removed and added again keeps its fresh row.
    ReadList fresh = readList(Table::Pictures, true, through);
    // A record removed and then added again (a copy keeps its source's ID) is among the fresh ones.
    const PgResult removed = conn_->exec("SELECT id FROM corvanta.removed_pictures r WHERE changed > $1 AND NOT "
                                         "EXISTS (SELECT 1 FROM corvanta.pictures p WHERE p.id = r.id)",
                                         {since});
    tx.commit();
    // A record that changed since and now fails its check is left out, not shown as it was.
    std::vector<qint64> leftOut = fresh.leftOut;
    for (int i = 0; i < removed.rows(); ++i)
        leftOut.push_back(removed.int64(i, 0));
    // Only fresh records that fail their check are counted as unreadable. Removed ids are just
    // dropped from the list.
    unreadableListed_ = int(fresh.leftOut.size());
    return KeptNameList::merged(std::move(*rows), std::move(fresh.rows), leftOut);
}

std::optional<ServerStore::ReadList> ServerStore::listAndKeep() {
    try {
        // SHARE mode lets other sessions read pictures but blocks their inserts, updates and
        // deletes until commit. So no picture write takes a number from picture_changes while the
        // list is read, and last_value is the list's exact point.
        PgTransaction tx(*conn_);
        // No desk writes a picture record while the list is read, so the list holds every change
        // numbered up to the sequence's last number.
        conn_->exec("LOCK TABLE corvanta.pictures IN SHARE MODE");
        const qint64 through = conn_->exec("SELECT last_value FROM corvanta.picture_changes").int64(0, 0);
        ReadList read = readList(Table::Pictures, true, std::nullopt);
        // The rows and through are sealed together as one value.
        const QByteArray sealed = KeptNameList::seal(read.rows, through, cipher_);
        conn_->exec("INSERT INTO corvanta.kept_list (through, sealed) VALUES ($1, $2) ON CONFLICT (single) DO "
                    "UPDATE SET through = excluded.through, sealed = excluded.sealed",
                    {PgParam::integer(through), PgParam::bytes(sealed)});
        // Removal marks up to through are already reflected in the new list.
        conn_->exec("DELETE FROM corvanta.removed_pictures WHERE changed <= $1", {PgParam::integer(through)});
        tx.commit();
        return read;
    } catch (const DbError& e) {
        // A lost connection is passed on. Any other failure leaves the list unkept, and the caller
        // uses a plain read.
        if (e.kind() == DbError::Kind::ConnectionLost) throw;
        // A login that may only read, say: the list serves as read, and another desk keeps it.
        qCWarning(lcDb).noquote() << "the list could not be kept on the server:" << e.description();
        return std::nullopt;
    }
}

// Reads id, the name column and, if wanted, category, then opens them here. NULL stands in for an
// absent column so that positions 1 and 2 stay fixed. changedAfter is used only for pictures, the
// only table with a changed column.
ServerStore::ReadList ServerStore::readList(Table t, bool withCategory, std::optional<qint64> changedAfter) {
    const int nameCol = schema::nameOrdinal(t);
    const QString name = nameCol >= 0 ? fieldName(t, nameCol) : QString();
    const bool category = withCategory && t == Table::Pictures;
    const QByteArray sql = "SELECT id, " + (nameCol >= 0 ? sc::columnName(name) : QByteArray("NULL")) + ", " +
                           (category ? QByteArray("category") : QByteArray("NULL")) + " FROM " + qualified(t) +
                           (changedAfter ? " WHERE changed > $1" : "") + " ORDER BY id";
    const PgResult r = changedAfter ? conn_->exec(sql.constData(), {PgParam::integer(*changedAfter)})
                                    : conn_->exec(sql.constData());
    deliverChanges();
    // Every name is opened here on this machine: the work is shared with a second thread.
    std::vector<std::optional<ListedRow>> opened(size_t(r.rows()));
    // opened has one slot per row. Each thread writes only its own slots, so they share nothing
    // else. A slot left empty marks a row that failed.
    const ValueCipher::Unlocked unlocked(cipher_);
    const ValueCipher::Place namePlace = place(t, name, 0);
    const ValueCipher::Place categoryPlace = place(t, QStringLiteral("Category"), 0);
    const auto open = [&](int from, int to) {
        // Each thread works on its own copies of the two places and changes only their id.
        ValueCipher::Place namedAt = namePlace, categoryAt = categoryPlace;
        for (int i = from; i < to; ++i) {
            namedAt.id = categoryAt.id = r.int64(i, 0);
            std::optional<QVariant> n, c;
            // A name or category that fails to open leaves the slot empty, and the loop moves on
            // to the next row.
            if (nameCol >= 0 && !(n = unlocked.openCell(r.bytes(i, 1), namedAt))) continue;
            if (category && !(c = unlocked.openCell(r.bytes(i, 2), categoryAt))) continue;
            opened[size_t(i)] = ListedRow{namedAt.id, n ? n->toString() : QString(), c ? c->toString() : QString()};
        }
    };
    // E.g. with 3000 rows, the second thread opens rows 1500 to 2999 while this one opens 0 to
    // 1499. Fewer than 2000 rows use one thread.
    if (r.rows() >= kRowsForTwoThreads) {
        std::thread second(open, r.rows() / 2, r.rows());
        open(0, r.rows() / 2);
        second.join();
    } else {
        open(0, r.rows());
    }

    ReadList read;
    read.rows.reserve(opened.size());
    // The rows keep the id order of the query.
    for (size_t i = 0; i < opened.size(); ++i) {
        if (opened[i]) {
            read.rows.push_back(std::move(*opened[i]));
            continue;
        }
        // One altered record must not hide the others: it is left out, and corvanta-check lists it.
        read.leftOut.push_back(r.int64(int(i), 0));
        qCWarning(lcDb) << "left out of the list: record" << r.int64(int(i), 0) << "of" << sc::tableName(t)
                        << "fails its check";
    }
    return read;
}

std::optional<StoredRow> ServerStore::readRow(Table t, qint64 id) {
    const QStringList fields = sealedFields(t);
    // The result columns follow sealedFields, which is columnsOf without ID. So walking columnsOf,
    // skipping ID and counting from column 1 lines the fields up with the result.
    const QByteArray sql = "SELECT version, " + columnList(fields) + " FROM " + qualified(t) + " WHERE id = $1";
    const PgResult r = conn_->exec(sql.constData(), {PgParam::integer(id)});
    deliverChanges();
    // A missing record gives nullopt. A field that fails its check throws Damaged.
    if (r.rows() == 0) return std::nullopt;
    StoredRow row;
    row.version = r.int64(0, 0);
    const ValueCipher::Unlocked unlocked(cipher_);
    int column = 1;
    for (const QString& f : schema::columnsOf(t))
        row.values.push_back(f == QLatin1String("ID") ? QVariant::fromValue<qint64>(id)
                                                       : openCell(r.bytes(0, column++), t, f, id));
    return row;
}

// Columns and values are both appended in the map's ordinal order, so column i pairs with value i.
ServerStore::SealedCells ServerStore::sealCells(Table t, qint64 id, const std::map<int, QVariant>& cells) const {
    SealedCells out;
    for (const auto& [ordinal, value] : cells) {
        out.columns << sc::columnName(fieldName(t, ordinal));
        out.values.push_back(cipher_.sealCell(value, place(t, fieldName(t, ordinal), id)));
    }
    const int nameCol = schema::nameOrdinal(t);
    // Applies only when the cells include the name field. Options has no name field (nameOrdinal
    // is -1). The hash is computed with the table's name, so the server can keep names unique
    // without seeing one.
    if (const auto named = cells.find(nameCol); nameCol >= 0 && named != cells.end()) {
        out.columns << "name_hash";
        // Null for a Null name, which the unique index lets any number of records have.
        out.values.push_back(cipher_.nameHash(sc::tableName(t), named->second.toString()));
        // A null QByteArray becomes SQL NULL in params().
        if (named->second.isNull()) out.values.back() = QByteArray();
    }
    return out;
}

std::vector<PgParam> ServerStore::SealedCells::params() const {
    std::vector<PgParam> params;
    for (const QByteArray& v : values)
        params.push_back(v.isNull() ? PgParam::null() : PgParam::bytes(v));
    return params;
}

void ServerStore::announce(Table t, qint64 id) {
    // E.g. "pictures 42" is sent on ChangeWatch's channel. PostgreSQL delivers it to listeners
    // when the transaction commits.
    const QString payload = QStringLiteral("%1 %2").arg(QLatin1String(sc::tableName(t))).arg(id);
    conn_->exec("SELECT pg_notify($1, $2)", {PgParam::text(QLatin1String(ChangeWatch::kChannel)), PgParam::text(payload)});
}

// An id of zero or less takes the next number from the table's bigserial sequence; a positive id
// is kept as given.
SavedRow ServerStore::insertRow(Table t, const RowChange& change) {
    PgTransaction tx(*conn_);
    qint64 id = change.id;
    const QByteArray sequence = qualified(t) + "_id_seq";
    if (id <= 0) {
        const QByteArray sql = "SELECT nextval('" + sequence + "')";
        id = conn_->exec(sql.constData()).int64(0, 0);
    }
    std::map<int, QVariant> cells(change.values.begin(), change.values.end());
    // Every field but ID gets a cell, null when not given, because every sealed column is NOT
    // NULL.
    for (int ordinal = 0; ordinal < schema::columnsOf(t).size(); ++ordinal)
        if (fieldName(t, ordinal) != QLatin1String("ID")) cells.try_emplace(ordinal, QVariant());
    const ValueCipher::Unlocked unlocked(cipher_);
    const SealedCells sealed = sealCells(t, id, cells);
    // $1 is the id, so the sealed columns start at $2.
    QByteArrayList marks;
    for (int i = 0; i < sealed.columns.size(); ++i)
        marks << "$" + QByteArray::number(i + 2);
    const QByteArray sql = "INSERT INTO " + qualified(t) + " (id, " + sealed.columns.join(", ") + ") VALUES ($1, " +
                           marks.join(", ") + ")";
    std::vector<PgParam> params = sealed.params();
    params.insert(params.begin(), PgParam::integer(id));
    conn_->exec(sql.constData(), params);
    // A record that keeps the ID of its source (a copy) moves the numbering past it.
    if (change.id > 0 && t != Table::Options) {
        // E.g. a copy inserts id 900 while the sequence stands at 40. setval moves the sequence to
        // 900, so the next new record gets 901, and greatest keeps it from going back. Options has
        // no sequence, so it is skipped.
        const QByteArray move = "SELECT setval('" + sequence + "', greatest($1::bigint, (SELECT last_value FROM " +
                                sequence + ")))";
        conn_->exec(move.constData(), {PgParam::integer(id)});
    }
    // The photo and the thumbnail are written in the record's own transaction. The announcement
    // comes last and goes out at commit.
    if (change.photo) writePhoto(id, *change.photo);
    if (change.thumbnail) writeThumbnail(id, *change.thumbnail);
    announce(t, id);
    tx.commit();
    deliverChanges();
    // A new row starts at version 1, the column's default.
    return {id, 1};
}

SavedRow ServerStore::updateRow(Table t, qint64 id, qint64 version, const RowChange& change) {
    PgTransaction tx(*conn_);
    // A thumbnail on its own does not count as a change to the record: the version and changed
    // number stay, and nothing is announced.
    const bool recordChanges = !change.values.empty() || change.photo;
    QByteArray sql;
    std::vector<PgParam> params{PgParam::integer(id)};
    if (recordChanges) {
        const SealedCells sealed = sealCells(t, id, {change.values.begin(), change.values.end()});
        QByteArrayList sets{"version = version + 1"};
        // Every picture update takes a new changed number, so a kept list sees the record as
        // changed since.
        if (t == Table::Pictures) sets << "changed = nextval('corvanta.picture_changes')";
        for (int i = 0; i < sealed.columns.size(); ++i)
            sets << sealed.columns[i] + " = $" + QByteArray::number(i + 3);
        // $1 is the id and $2 the expected version; the sealed values start at $3. If the version
        // moved at another desk, no row matches.
        sql = "UPDATE " + qualified(t) + " SET " + sets.join(", ") + " WHERE id = $1 AND version = $2 RETURNING version";
        params.push_back(PgParam::integer(version));
        for (PgParam& p : sealed.params())
            params.push_back(std::move(p));
        // The sealed bytes live in sealed until the statement has run.
        const PgResult r = conn_->exec(sql.constData(), params);
        if (r.rows() == 1) {
            // E.g. an expected version of 3 on a row at 3 updates the row to 4, and 4 is returned.
            version = r.int64(0, 0);
        } else {
            // When no row was updated, a removed record (NoCurrentRecord) is told apart from one
            // changed meanwhile (Conflict).
            const QByteArray exists = "SELECT version FROM " + qualified(t) + " WHERE id = $1";
            if (conn_->exec(exists.constData(), {PgParam::integer(id)}).rows() == 0)
                throw DbError(DbError::Kind::NoCurrentRecord,
                              QStringLiteral("The record was removed at another desk; the change was not saved."));
            throw DbError(DbError::Kind::Conflict,
                          QStringLiteral("The record was changed at another desk; the change was not saved."));
        }
    } else {
        // With nothing to change, the current version is returned without being compared to the
        // caller's.
        const QByteArray current = "SELECT version FROM " + qualified(t) + " WHERE id = $1";
        const PgResult r = conn_->exec(current.constData(), params);
        if (r.rows() == 0)
            throw DbError(DbError::Kind::NoCurrentRecord,
                          QStringLiteral("The record was removed at another desk; the change was not saved."));
        version = r.int64(0, 0);
    }
    if (change.photo) writePhoto(id, *change.photo);
    if (change.thumbnail) writeThumbnail(id, *change.thumbnail);
    if (recordChanges) announce(t, id);
    tx.commit();
    deliverChanges();
    return {id, version};
}

void ServerStore::deleteRow(Table t, qint64 id) {
    PgTransaction tx(*conn_);
    // The parts and the thumbnail go with the record (ON DELETE CASCADE).
    const QByteArray sql = "DELETE FROM " + qualified(t) + " WHERE id = $1 RETURNING id";
    // A removal mark is written only when a picture row was actually deleted. The announcement
    // goes out either way.
    if (conn_->exec(sql.constData(), {PgParam::integer(id)}).rows() == 1 && t == Table::Pictures)
        conn_->exec("INSERT INTO corvanta.removed_pictures (id) VALUES ($1)", {PgParam::integer(id)});
    announce(t, id);
    tx.commit();
    deliverChanges();
}

void ServerStore::writePhoto(qint64 id, const QByteArray& bytes) {
    conn_->exec("DELETE FROM corvanta.picture_parts WHERE id = $1", {PgParam::integer(id)});
    // Old parts are deleted first, so a shorter photo leaves none behind. The part count rounds
    // up: 2.5 parts' worth of bytes gives 3, and an empty photo writes no part.
    const int parts = int((bytes.size() + kPartSize - 1) / kPartSize);
    for (int part = 0; part < parts; ++part) {
        const qint64 at = part * kPartSize;
        // Each part's seal binds its number and the part count, so a part that is moved, swapped
        // or paired with a different count fails to open.
        const QByteArray sealed = cipher_.seal(QByteArrayView(bytes).sliced(at, std::min(kPartSize, bytes.size() - at)),
                                               {"picture_parts", "data", id, part, parts});
        conn_->exec("INSERT INTO corvanta.picture_parts (id, part, data) VALUES ($1, $2, $3)",
                    {PgParam::integer(id), PgParam::integer(part), PgParam::bytes(sealed)});
    }
}

void ServerStore::writeThumbnail(qint64 id, const Thumbnail& thumbnail) {
    // The plain value is the width and height as 32-bit little-endian numbers, then the JPEG
    // bytes. findThumbnail reads it back in the same layout.
    QByteArray plain(8, Qt::Uninitialized);
    qToLittleEndian<qint32>(thumbnail.width, plain.data());
    qToLittleEndian<qint32>(thumbnail.height, plain.data() + 4);
    plain += thumbnail.jpeg;
    const QByteArray sealed = cipher_.seal(plain, {"thumbnails", "data", id});
    // An upsert: a record has at most one thumbnail.
    conn_->exec("INSERT INTO corvanta.thumbnails (id, data) VALUES ($1, $2) ON CONFLICT (id) DO UPDATE SET data = "
                "EXCLUDED.data",
                {PgParam::integer(id), PgParam::bytes(sealed)});
}

qint64 ServerStore::partCount(qint64 id) {
    return conn_->exec("SELECT count(*) FROM corvanta.picture_parts WHERE id = $1", {PgParam::integer(id)})
        .int64(0, 0);
}

QByteArray ServerStore::openPart(QByteArrayView sealed, qint64 id, int part, int parts) const {
    std::optional<QByteArray> plain = cipher_.open(sealed, {"picture_parts", "data", id, part, parts});
    if (!plain) throw damagedRecord(Table::Pictures, id, QStringLiteral("part %1 of the picture").arg(part + 1));
    return std::move(*plain);
}

qint64 ServerStore::photoLength(qint64 id) {
    const PgResult r = conn_->exec(
        "SELECT count(*), coalesce(sum(length(data)), 0) FROM corvanta.picture_parts WHERE id = $1",
        {PgParam::integer(id)});
    deliverChanges();
    // Each part carries kOverhead bytes of sealing. E.g. 3 parts totalling L bytes hold L minus 3
    // times kOverhead bytes of photo.
    return r.int64(0, 1) - r.int64(0, 0) * ValueCipher::kOverhead;
}

QByteArray ServerStore::readPhoto(qint64 id, qint64 limit, PartReads reads) {
    // A limit of zero or less reads nothing.
    if (limit <= 0) return {};
    const int parts = int(partCount(id));
    // The number of parts needed to cover limit bytes, rounded up and capped at parts. E.g. a
    // limit of twice kPartSize plus 1 wants 3 parts, if there are that many.
    const int wanted = int(std::min<qint64>(parts, limit / kPartSize + (limit % kPartSize != 0)));
    QByteArray out;
    const auto append = [&](const PgResult& r, int row, int part) {
        // The row's part number must match the position being filled, and each part opens only at
        // its own place, so a gap or a swap shows as damage.
        if (r.int64(row, 0) != part) throw damagedRecord(Table::Pictures, id, QStringLiteral("the parts' numbering"));
        const QByteArray plain = openPart(r.bytes(row, 1), id, part, parts);
        // The last part wanted is cut off so that out never goes past limit.
        out.append(plain.constData(), std::min<qint64>(plain.size(), limit - out.size()));
    };
    if (reads == PartReads::Together) {
        const PgResult r = conn_->exec(
            "SELECT part, data FROM corvanta.picture_parts WHERE id = $1 AND part < $2 ORDER BY part",
            {PgParam::integer(id), PgParam::integer(wanted)});
        // Fewer rows than wanted means a part is missing.
        if (r.rows() != wanted) throw damagedRecord(Table::Pictures, id, QStringLiteral("the parts' numbering"));
        out.reserve(std::min<qint64>(limit, qint64(wanted) * kPartSize));
        for (int i = 0; i < wanted; ++i)
            append(r, i, i);
    } else {
        // Parts are fetched one statement each.
        for (int part = 0; part < wanted; ++part) {
            const PgResult r =
                conn_->exec("SELECT part, data FROM corvanta.picture_parts WHERE id = $1 AND part = $2",
                            {PgParam::integer(id), PgParam::integer(part)});
            // The record went meanwhile: what was read is all there is.
            if (r.rows() == 0) break;
            append(r, 0, part);
        }
    }
    deliverChanges();
    return out;
}

std::optional<StoredPicture> ServerStore::readPictureFacts(qint64 id) {
    const PgResult r = conn_->exec("SELECT photoxtent, photosize FROM corvanta.pictures WHERE id = $1",
                                   {PgParam::integer(id)});
    deliverChanges();
    if (r.rows() == 0) return std::nullopt;
    // Only these two fields are opened; the third member is left empty.
    return StoredPicture{openCell(r.bytes(0, 0), Table::Pictures, QStringLiteral("PhotoXtent"), id).toString(),
                         openCell(r.bytes(0, 1), Table::Pictures, QStringLiteral("PhotoSize"), id).toString(), {}};
}

std::optional<Thumbnail> ServerStore::findThumbnail(qint64 pictureId) {
    const PgResult r =
        conn_->exec("SELECT data FROM corvanta.thumbnails WHERE id = $1", {PgParam::integer(pictureId)});
    deliverChanges();
    if (r.rows() == 0) return std::nullopt;
    const std::optional<QByteArray> plain = cipher_.open(r.bytes(0, 0), {"thumbnails", "data", pictureId});
    // Fewer than 8 bytes cannot hold the width and the height.
    if (!plain || plain->size() < 8) throw damagedRecord(Table::Pictures, pictureId, QStringLiteral("the thumbnail"));
    return Thumbnail{qFromLittleEndian<qint32>(plain->constData()), qFromLittleEndian<qint32>(plain->constData() + 4),
                     plain->mid(8)};
}

void ServerStore::putThumbnails(const std::vector<StoredThumbnail>& thumbnails) {
    PgTransaction tx(*conn_);
    for (const StoredThumbnail& t : thumbnails)
        writeThumbnail(t.pictureId, t.thumbnail);
    tx.commit();
    deliverChanges();
}

std::shared_ptr<Store> ServerStore::openReader() const {
    // A second store on a new connection to the same address, with its own copy of the key.
    return open(PgConnection::open(conn_->address()), header_, key_.copy());
}

DamageReport ServerStore::checkForDamage() {
    DamageReport report;
    std::map<qint64, QString> damaged;
    const ValueCipher::Unlocked unlocked(cipher_);
    // try_emplace keeps the first name noted for a picture, which is the one taken from its cells.
    const auto note = [&](qint64 id, const QString& name) { damaged.try_emplace(id, name); };

    // Every record's every cell, and the pictures' names where they can be read.
    for (const Table t : {Table::Pictures, Table::Categories, Table::Options}) {
        const QStringList fields = sealedFields(t);
        const QByteArray sql = "SELECT id, " + columnList(fields) + " FROM " + qualified(t) + " ORDER BY id";
        const PgResult r = conn_->exec(sql.constData());
        const int nameCol = schema::nameOrdinal(t);
        for (int i = 0; i < r.rows(); ++i) {
            const qint64 id = r.int64(i, 0);
            QString name;
            QStringList failed;
            for (int c = 0; c < fields.size(); ++c) {
                // Every cell is opened, so a record lists all its failing fields, not only the
                // first. The name is taken from the cell at nameOrdinal when it opens.
                const auto value = cipher_.openCell(r.bytes(i, c + 1), place(t, fields[c], id));
                if (!value)
                    failed << fields[c];
                else if (schema::columnsOf(t).indexOf(fields[c]) == nameCol)
                    name = value->toString();
            }
            if (failed.isEmpty()) continue;
            // Pictures are collected by id into the picture list; records of other tables become
            // problem texts.
            if (t == Table::Pictures)
                note(id, name);
            else
                report.problems << QStringLiteral("%1 record %2: %3 fail their check")
                                       .arg(QLatin1String(sc::tableName(t)))
                                       .arg(id)
                                       .arg(failed.join(QStringLiteral(", ")));
        }
    }
    // Every picture's bytes and thumbnail.
    const PgResult ids = conn_->exec("SELECT id, photodescription FROM corvanta.pictures ORDER BY id");
    for (int i = 0; i < ids.rows(); ++i) {
        const qint64 id = ids.int64(i, 0);
        const std::optional<QVariant> name = cipher_.openCell(ids.bytes(i, 1), place(Table::Pictures,
                                                                                      QStringLiteral("PhotoDescription"), id));
        try {
            // With OneByOne, a part that vanished meanwhile ends the read without an error.
            // Damaged parts and thumbnails still throw Damaged, which is caught here; any other
            // kind of error stops the check.
            readPhoto(id, std::numeric_limits<qint64>::max(), PartReads::OneByOne);
            findThumbnail(id);
        } catch (const DbError& e) {
            if (e.kind() != DbError::Kind::Damaged) throw;
            note(id, name ? name->toString() : QString());
        }
    }
    // The map yields each picture once, in id order.
    for (const auto& [id, name] : damaged)
        report.pictures.push_back({id, name});
    return report;
}

ChangeWatch* ServerStore::watchChanges() {
    // Made on the first call; later calls return the same watch.
    if (!watch_) watch_ = std::make_unique<ChangeWatch>(*conn_);
    return watch_.get();
}

} // namespace db
