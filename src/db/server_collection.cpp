/*
 * Creates, reads and maintains a collection's tables on a PostgreSQL server, inside the corvanta
 * schema. The one-row collection table is the header: the format, a random 16-byte collection ID,
 * the password-wrapped key and a complete flag. readHeader checks that header before anything else
 * is used. createTables writes the whole layout and the header in one transaction. The record
 * tables hold one sealed bytea column for each record-set field except ID, named by lower-casing
 * the field. Picture writes and removals draw numbers from one sequence, so the changes since a
 * given number can be found.
 */
#include "server_collection.h"

#include "db_error.h"
#include "schema.h"

#include <QStringList>
#include <algorithm>
#include <sodium.h>

namespace db::server_collection {

namespace {

// The length of the collection ID. readHeader treats an ID of any other length as a damaged
// header.
constexpr int kIdBytes = 16;

// The server is named by its shown form, so no password gets into the message.
DbError headerDamaged(const PgConnection& conn, const QString& what) {
    return DbError(DbError::Kind::Damaged,
                   QStringLiteral("The collection at %1 is damaged: %2.").arg(conn.address().shown(), what));
}

// Each sealed field column is NOT NULL, so an insert must supply a sealed cell for every one of
// them.
QByteArray sealedColumn(const QByteArray& name) { return name + " bytea NOT NULL"; }

QByteArray createTable(const char* table, const QByteArrayList& columns) {
    return "CREATE TABLE corvanta." + QByteArray(table) + " (" + columns.join(", ") + ")";
}

// Follows the order of schema::columnsOf and skips ID, which the server keeps as a plain bigint
// key.
QByteArrayList sealedColumns(RecordSource::Table table) {
    QByteArrayList columns;
    for (const QString& c : schema::columnsOf(table))
        if (c != QLatin1String("ID")) columns << sealedColumn(columnName(c));
    return columns;
}

} // namespace

// Options reaches the return after the switch; so does any value outside the three cases.
const char* tableName(RecordSource::Table table) {
    switch (table) {
    case RecordSource::Table::Pictures:
        return "pictures";
    case RecordSource::Table::Categories:
        return "categories";
    case RecordSource::Table::Options:
        break;
    }
    return "options";
}

// E.g. "PhotoDescription" becomes photodescription, the spelling that the INCLUDE clause and the
// queries use.
QByteArray columnName(const QString& column) { return column.toLower().toLatin1(); }

// The collection table is the marker: if it exists in the corvanta schema, a collection is taken
// to exist, whatever else the schema holds.
bool exists(PgConnection& conn) {
    return conn.exec("SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = 'corvanta' AND tablename = 'collection'")
               .rows() > 0;
}

ServerHeader readHeader(PgConnection& conn, Unfinished unfinished) {
    if (!exists(conn))
        throw DbError(DbError::Kind::Other,
                      QStringLiteral("%1 holds no Corvanta collection.").arg(conn.address().shown()));
    // The table's primary key is a boolean that must be true, so it can hold at most one row. Any
    // count but one is reported as damage.
    const PgResult r = conn.exec("SELECT format, collection_id, key_passes, key_memory, key_salt, key_nonce, "
                                 "key_sealed, complete FROM corvanta.collection");
    if (r.rows() != 1)
        throw headerDamaged(conn, QStringLiteral("its header holds %1 rows").arg(r.rows()));
    ServerHeader header;
    header.format = int(r.int64(0, 0));
    // Checked before the key fields are validated, so a newer collection gets this message rather
    // than a damage report.
    if (header.format > kFormat)
        throw DbError(DbError::Kind::NewerFormat,
                      QStringLiteral("The collection at %1 was made by a newer version of Corvanta (format %2); "
                                     "this version reads format %3 and older. Nothing was changed.")
                          .arg(conn.address().shown())
                          .arg(header.format)
                          .arg(kFormat));
    header.collectionId = r.bytes(0, 1).toByteArray();
    WrappedKey& w = header.wrappedKey;
    w.cost = {quint64(r.int64(0, 2)), quint64(r.int64(0, 3))};
    const QByteArrayView salt = r.bytes(0, 4), nonce = r.bytes(0, 5);
    // Salt and nonce must be exactly as long as WrappedKey's fixed arrays before they are copied
    // into them.
    if (header.collectionId.size() != kIdBytes || salt.size() != qsizetype(w.salt.size()) ||
        nonce.size() != qsizetype(w.nonce.size()) || !w.cost.usable())
        throw headerDamaged(conn, QStringLiteral("its header cannot be read"));
    std::copy(salt.begin(), salt.end(), w.salt.begin());
    std::copy(nonce.begin(), nonce.end(), w.nonce.begin());
    w.sealed = r.bytes(0, 6).toByteArray();
    // Anything but a single nonzero byte reads as not complete.
    header.complete = r.bytes(0, 7).size() == 1 && r.bytes(0, 7)[0] != 0;
    // With Unfinished::Allowed the caller can open a copy that is still unfinished, in order to
    // finish it.
    if (!header.complete && unfinished == Unfinished::Refused)
        throw DbError(DbError::Kind::Other,
                      QStringLiteral("The collection at %1 is a copy that was not finished: run corvanta-copy again "
                                     "with the same source to finish it.")
                          .arg(conn.address().shown()));
    return header;
}

// The tables are made first. The header row then goes in with placeholder key fields, and
// storeWrappedKey fills them in before commit. wrap is called only once the random ID exists,
// because that ID is bound into the wrapped key.
ServerHeader createTables(PgConnection& conn, const std::function<WrappedKey(QByteArrayView)>& wrap, bool complete) {
    PgTransaction tx(conn);
    // Refused before any statement changes the database.
    if (exists(conn))
        throw DbError(DbError::Kind::Other,
                      QStringLiteral("%1 holds a Corvanta collection already; nothing was changed.")
                          .arg(conn.address().shown()));
    conn.exec("CREATE SCHEMA IF NOT EXISTS corvanta");
    conn.exec("CREATE TABLE corvanta.collection (single boolean PRIMARY KEY DEFAULT true CHECK (single), "
              "format integer NOT NULL, collection_id bytea NOT NULL, key_passes bigint NOT NULL, "
              "key_memory bigint NOT NULL, key_salt bytea NOT NULL, key_nonce bytea NOT NULL, "
              "key_sealed bytea NOT NULL, complete boolean NOT NULL)");
    // The name hashes keep names unique without the server ever seeing a name. The list's columns ride
    // in the key's index, so the list is read from it and not from the records' every sealed detail.
    // Every write of a picture record draws a number from one sequence, so that a desk can read what
    // changed since the list it keeps on the server (KeptNameList).
    conn.exec("CREATE SEQUENCE corvanta.picture_changes");
    // id is bigserial, so PostgreSQL makes the sequence corvanta.pictures_id_seq, which insertRow
    // draws from. Each inserted row takes the next picture_changes number in its changed column.
    // The primary key's index also carries photodescription and category, the two sealed columns a
    // list reads.
    conn.exec(createTable("pictures", QByteArrayList{"id bigserial", "version bigint NOT NULL DEFAULT 1",
                                                     "changed bigint NOT NULL DEFAULT nextval('corvanta.picture_changes')",
                                                     "name_hash bytea UNIQUE"} +
                                          sealedColumns(RecordSource::Table::Pictures) +
                                          QByteArrayList{"PRIMARY KEY (id) INCLUDE (photodescription, category)"}));
    conn.exec("CREATE INDEX pictures_changed ON corvanta.pictures (changed)");
    // Removals draw from the same sequence as picture writes, so one number orders both kinds of
    // change.
    conn.exec("CREATE TABLE corvanta.removed_pictures (id bigint NOT NULL, changed bigint NOT NULL DEFAULT "
              "nextval('corvanta.picture_changes'))");
    conn.exec("CREATE INDEX removed_pictures_changed ON corvanta.removed_pictures (changed)");
    // At most one row, for the same reason as the collection table.
    conn.exec("CREATE TABLE corvanta.kept_list (single boolean PRIMARY KEY DEFAULT true CHECK (single), "
              "through bigint NOT NULL, sealed bytea NOT NULL)");
    // A picture's bytes are stored as numbered parts. ON DELETE CASCADE removes the parts and the
    // thumbnail together with their record.
    conn.exec("CREATE TABLE corvanta.picture_parts (id bigint NOT NULL REFERENCES corvanta.pictures (id) ON "
              "DELETE CASCADE, part integer NOT NULL, data bytea NOT NULL, PRIMARY KEY (id, part))");
    conn.exec("CREATE TABLE corvanta.thumbnails (id bigint PRIMARY KEY REFERENCES corvanta.pictures (id) ON "
              "DELETE CASCADE, data bytea NOT NULL)");
    conn.exec(createTable("categories", QByteArrayList{"id bigserial PRIMARY KEY",
                                                       "version bigint NOT NULL DEFAULT 1", "name_hash bytea UNIQUE"} +
                                            sealedColumns(RecordSource::Table::Categories)));
    // Options ids come from the caller, not from a sequence.
    conn.exec(createTable("options", QByteArrayList{"id bigint PRIMARY KEY", "version bigint NOT NULL DEFAULT 1"} +
                                         sealedColumns(RecordSource::Table::Options)));
    // Sealed bytes do not compress: the server need not try.
    conn.exec("ALTER TABLE corvanta.picture_parts ALTER COLUMN data SET STORAGE EXTERNAL");
    conn.exec("ALTER TABLE corvanta.thumbnails ALTER COLUMN data SET STORAGE EXTERNAL");
    conn.exec("ALTER TABLE corvanta.kept_list ALTER COLUMN sealed SET STORAGE EXTERNAL");

    ServerHeader header;
    header.format = kFormat;
    header.collectionId = QByteArray(kIdBytes, Qt::Uninitialized);
    randombytes_buf(header.collectionId.data(), size_t(kIdBytes));
    header.wrappedKey = wrap(header.collectionId);
    header.complete = complete;
    // The placeholder key values satisfy NOT NULL until storeWrappedKey overwrites them, a
    // statement later and in the same transaction. complete is sent as text and cast by the
    // server.
    conn.exec("INSERT INTO corvanta.collection (format, collection_id, key_passes, key_memory, key_salt, key_nonce, "
              "key_sealed, complete) VALUES ($1, $2, 0, 0, '', '', '', $3)",
              {PgParam::integer(header.format), PgParam::bytes(header.collectionId),
               PgParam::text(complete ? QStringLiteral("true") : QStringLiteral("false"))});
    storeWrappedKey(conn, header.wrappedKey);
    tx.commit();
    return header;
}

// Acts on the header's one row.
void markComplete(PgConnection& conn) { conn.exec("UPDATE corvanta.collection SET complete = true"); }

// With no kept list, every removal mark goes. Otherwise only the marks numbered at or before the
// list's through go. E.g. with through 500, marks 480 and 500 are deleted and 501 stays.
void vacuum(PgConnection& conn) {
    // Marks of removals that no kept list needs any more: those it holds already, all when none is kept.
    conn.exec("DELETE FROM corvanta.removed_pictures WHERE NOT EXISTS (SELECT 1 FROM corvanta.kept_list) OR "
              "changed <= (SELECT through FROM corvanta.kept_list)");
    // PostgreSQL will not run VACUUM inside a transaction block, which is why the caller must call
    // this outside one.
    conn.exec("VACUUM (ANALYZE) corvanta.pictures, corvanta.picture_parts, corvanta.thumbnails, "
              "corvanta.categories, corvanta.options, corvanta.collection, corvanta.removed_pictures, corvanta.kept_list");
}

void storeWrappedKey(PgConnection& conn, const WrappedKey& w) {
    // Salt and nonce are fixed-size byte arrays, passed as views over their own storage.
    const auto view = [](const auto& array) {
        return QByteArrayView(reinterpret_cast<const char*>(array.data()), qsizetype(array.size()));
    };
    // No WHERE clause is needed: the collection table holds one row.
    conn.exec("UPDATE corvanta.collection SET key_passes = $1, key_memory = $2, key_salt = $3, key_nonce = $4, "
              "key_sealed = $5",
              {PgParam::integer(qint64(w.cost.passes)), PgParam::integer(qint64(w.cost.memoryBytes)),
               PgParam::bytes(view(w.salt)), PgParam::bytes(view(w.nonce)), PgParam::bytes(w.sealed)});
}

} // namespace db::server_collection
