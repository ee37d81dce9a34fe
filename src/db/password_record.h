#pragma once
// Options2 of the picture database's first Options row: the record of the owner's password (its
// hash; empty or Null when none is set).
#include <QVariant>

namespace db {

class Connection;

// Throws DbError; a std::runtime_error when the table has no rows.
QVariant readPasswordRecord(Connection& conn);
// schema: "main", or the fixed name of an attached copy. Throws DbError.
void writePasswordRecord(Connection& conn, const QVariant& value, const char* schema = "main");

} // namespace db
