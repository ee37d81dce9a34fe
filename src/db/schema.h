#pragma once
// The tables of a picture database (and of the settings database, which has the same design).
#include "record_source.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace db {

class Connection;
class DatabaseKey;

struct ColumnDef {
    const char* name;
    int maxLength; // 0: unlimited (memo)
};

namespace schema {

// Text columns of Pictures in stored order (the picture bytes live in their own table).
const std::vector<ColumnDef>& pictureColumns();
// Options1 .. Options12.
const std::vector<ColumnDef>& optionColumns();
// Default category names, in the order they are inserted.
const QStringList& defaultCategories();

int maxLength(const QString& table, const QString& column); // 0 when unlimited or unknown

// What a record set over a table sees: its name, its fields by ordinal, and the ordinal of its name
// field (-1 for Options, which has none).
const char* tableName(RecordSource::Table table);
const QStringList& columnsOf(RecordSource::Table table);
int nameOrdinal(RecordSource::Table table);
int ordinalOf(RecordSource::Table table, const char* column);

// The stored, case-folded copy of a table's name column that its unique index is on; nullptr for a
// table without names. Written with every name; never a field of a record set.
const char* foldedNameColumn(const QString& table);

// Creates the tables, indexes, default categories and Options rows 1..10 on an empty database.
void createEmptyDatabase(Connection& conn);

// Brings a file written by an earlier build up to the current design, in one transaction: folded
// name columns filled by today's folding rule (the file's user version names the rule they follow)
// and their unique indexes. Where an earlier file already holds two names that fold alike, that
// table keeps its ASCII-only unique index (logged) and is tried again at the next open.
void upgrade(Connection& conn);

// Writes a new empty database file at path, owner-only, encrypted with key. Throws DbError; refuses to
// overwrite, and leaves no file when it fails.
void writeNewDatabase(const QString& path, const DatabaseKey& key);

} // namespace schema
} // namespace db
