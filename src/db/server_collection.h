#pragma once
// A collection's tables on a PostgreSQL server, in their own schema: the format they were made in,
// the collection key wrapped by the owner's password, and the records, every value sealed.
#include "password_wrap.h"
#include "pg_connection.h"
#include "record_source.h"

#include <QByteArray>
#include <functional>

namespace db {

struct ServerHeader {
    int format = 0;
    QByteArray collectionId; // random; bound into every sealed value and into the wrapped key
    WrappedKey wrappedKey;   // the collection key sealed with the owner's password
    bool complete = true;    // false while corvanta-copy is still filling it
};

namespace server_collection {

// The format this program writes; a collection of a higher one is refused.
constexpr int kFormat = 1;

// The server's names of a table and of a column of the record sets (fixed texts of the code).
const char* tableName(RecordSource::Table table);
QByteArray columnName(const QString& column);

enum class Unfinished { Refused, Allowed };
// Reads what the collection at conn says of itself. Throws DbError: Other when the database holds
// no collection or (unless allowed) an unfinished copy, NewerFormat when a newer program made it,
// ConnectionLost.
ServerHeader readHeader(PgConnection& conn, Unfinished unfinished = Unfinished::Refused);
bool exists(PgConnection& conn);

// Creates the empty tables and the header, in the caller's transaction. Throws DbError (Other)
// when the database holds a collection already.
// wrap seals the collection key for the header's new identity.
// complete: false for a copy still to be filled; it does not open until markComplete().
ServerHeader createTables(PgConnection& conn, const std::function<WrappedKey(QByteArrayView collectionId)>& wrap,
                          bool complete);
// A copy that has filled the collection: from now on it opens.
void markComplete(PgConnection& conn);

// The server's own compaction of the collection's tables (VACUUM, with fresh statistics): space of
// removed pictures is reused, and other desks go on working meanwhile. Outside any transaction.
void vacuum(PgConnection& conn);

// Replaces the wrapped key (the password changed), in the caller's transaction.
void storeWrappedKey(PgConnection& conn, const WrappedKey& wrappedKey);

} // namespace server_collection
} // namespace db
