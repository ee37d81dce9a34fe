#pragma once
// The tables of a picture database (and of the settings database, which has the same design).
#include <QString>
#include <QStringList>
#include <vector>

namespace db {

class Connection;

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

// Creates the tables, indexes, default categories and Options rows 1..10 on an empty database.
void createEmptyDatabase(Connection& conn);

// Writes a new empty database file at path, encrypted with key. Throws DbError; refuses to overwrite.
void writeNewDatabase(const QString& path, const QString& key);

} // namespace schema
} // namespace db
