#include "schema.h"

#include "connection.h"
#include "db_error.h"
#include "db_log.h"
#include "name_fold.h"
#include "statement.h"

#include <QFile>
#include <sqlcipher/sqlite3.h>
#include <utility>
#include <vector>

namespace db::schema {

const std::vector<ColumnDef>& pictureColumns() {
    static const std::vector<ColumnDef> cols = {
        {"FirstName", 50},   {"LastName", 50},  {"Description", 255}, {"Category", 50},
        {"Location", 150},   {"PhotoDescription", 150}, {"PhotoXtent", 50}, {"PhotoSize", 200},
        {"Date", 50},        {"Notes", 0},      {"Phone", 150},       {"Email", 150},
        {"Address", 0},      {"City", 50},      {"State", 50},        {"DOB", 50},
        {"Zip", 50},         {"Height", 50},    {"Weight", 50},       {"MaritalSt", 50},
        {"Gender", 50},      {"IDUs", 150},     {"Company", 150},     {"WorkPhone", 150},
        {"Education", 150},
    };
    return cols;
}

const std::vector<ColumnDef>& optionColumns() {
    static const std::vector<ColumnDef> cols = {
        {"Options1", 200}, {"Options2", 200},  {"Options3", 200},  {"Options4", 200},
        {"Options5", 255}, {"Options6", 200},  {"Options7", 200},  {"Options8", 200},
        {"Options9", 200}, {"Options10", 200}, {"Options11", 200}, {"Options12", 200},
    };
    return cols;
}

const QStringList& defaultCategories() {
    static const QStringList names = {
        "Real Estate",          "Furniture",          "Personal",          "Cars",
        "Homes",                "Furniture - Living Room", "Furniture - Dining Room",
        "Furniture - BedRoom",  "Cars - American",    "Cars - German",     "Toys",
        "Personal - Family",    "Personal - Mother",  "Personal - Father", "Personal - Grandmother",
        "Personal - Sister",    "Personal - Brother", "Personal - Son",    "Personal - Daughter",
        "Personal - Wife",      "Personal - Husband", "Cars - European",   "Cars - Japanese",
    };
    return names;
}

int maxLength(const QString& table, const QString& column) {
    const auto find = [&](const std::vector<ColumnDef>& cols) {
        for (const auto& c : cols)
            if (column.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
                return c.maxLength;
        return 0;
    };
    if (table == QLatin1String("Pictures"))
        return find(pictureColumns());
    if (table == QLatin1String("Options"))
        return find(optionColumns());
    if (table == QLatin1String("Categories") && column == QLatin1String("Description"))
        return 150;
    return 0;
}

const char* tableName(RecordSource::Table table) {
    switch (table) {
    case RecordSource::Table::Pictures:
        return "Pictures";
    case RecordSource::Table::Categories:
        return "Categories";
    case RecordSource::Table::Options:
        return "Options";
    }
    return "";
}

const QStringList& columnsOf(RecordSource::Table table) {
    static const QStringList pictures = [] {
        QStringList names;
        for (const auto& c : pictureColumns())
            names << QLatin1String(c.name);
        return names << QStringLiteral("ID");
    }();
    static const QStringList categories{QStringLiteral("ID"), QStringLiteral("Description")};
    static const QStringList options = [] {
        QStringList names{QStringLiteral("ID")};
        for (const auto& c : optionColumns())
            names << QLatin1String(c.name);
        return names;
    }();
    switch (table) {
    case RecordSource::Table::Pictures:
        return pictures;
    case RecordSource::Table::Categories:
        return categories;
    case RecordSource::Table::Options:
        break;
    }
    return options;
}

int ordinalOf(RecordSource::Table table, const char* column) {
    return int(columnsOf(table).indexOf(QLatin1String(column)));
}

int nameOrdinal(RecordSource::Table table) {
    switch (table) {
    case RecordSource::Table::Pictures:
        return ordinalOf(table, "PhotoDescription");
    case RecordSource::Table::Categories:
        return ordinalOf(table, "Description");
    case RecordSource::Table::Options:
        break;
    }
    return -1;
}

namespace {

// A table whose names are unique without regard to case: the unique index is on a stored folded
// copy, so the file needs no collation of ours and any SQLCipher tool can read and check it.
struct NamedTable {
    const char* table;
    const char* nameColumn;
    const char* foldedColumn; // also the name of its unique index
    const char* earlierIndex; // the ASCII-only (NOCASE) unique index of earlier files
};

const NamedTable kNamedTables[] = {
    {"Pictures", "PhotoDescription", "PhotoDescriptionFolded", "PhotoDescription"},
    {"Categories", "Description", "DescriptionFolded", "Description"},
};

// Fills in the table's names: {table}, {name}, {folded}, {earlier}.
QString sql(const char* pattern, const NamedTable& t) {
    return QString::fromLatin1(pattern)
        .replace(QLatin1String("{table}"), QLatin1String(t.table))
        .replace(QLatin1String("{name}"), QLatin1String(t.nameColumn))
        .replace(QLatin1String("{folded}"), QLatin1String(t.foldedColumn))
        .replace(QLatin1String("{earlier}"), QLatin1String(t.earlierIndex));
}

bool hasColumn(Connection& conn, const char* table, const char* column) {
    Statement st(conn, QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(table)));
    while (st.step())
        if (st.text(1) == QLatin1String(column)) return true;
    return false;
}

bool hasSchemaEntry(Connection& conn, const char* type, const char* name) {
    Statement st(conn, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = ? AND name = ?"));
    st.bind(1, QString::fromLatin1(type));
    st.bind(2, QString::fromLatin1(name));
    return st.step();
}

// Small thumbnails of the pictures with the picture's natural size, deleted with the picture.
const char* const kCreatePictureThumbs =
    "CREATE TABLE IF NOT EXISTS PictureThumbs ("
    "ID INTEGER PRIMARY KEY REFERENCES Pictures (ID) ON DELETE CASCADE, "
    "Width INTEGER NOT NULL, Height INTEGER NOT NULL, Jpeg BLOB NOT NULL)";

// The folding rule the stored folded names follow, kept as the file's user version: 0 for case alone
// (earlier builds), 1 for case and composition (name_fold.h).
constexpr int kFoldRule = 1;

int foldRule(Connection& conn) {
    Statement st(conn, QStringLiteral("PRAGMA user_version"));
    return st.step() ? int(st.int64(0)) : 0;
}

bool isCurrent(Connection& conn) {
    if (foldRule(conn) != kFoldRule) return false;
    for (const NamedTable& t : kNamedTables)
        if (!hasSchemaEntry(conn, "index", t.foldedColumn)) return false;
    return hasSchemaEntry(conn, "table", "PictureThumbs");
}

// Fills the folded column by today's rule and keeps the names unique on it; where two names already
// fold alike, the table keeps the ASCII-only unique index on the names themselves (logged) until they
// differ. False in that case.
bool upgradeNames(Connection& conn, const NamedTable& t) {
    if (!hasColumn(conn, t.table, t.foldedColumn))
        Statement(conn, sql("ALTER TABLE {table} ADD COLUMN {folded} TEXT", t)).step();

    // Refilled at every try: an earlier build may have renamed records since the last one, or folded
    // them by an earlier rule.
    std::vector<std::pair<qint64, QString>> stale;
    {
        Statement read(conn, sql("SELECT ID, {name}, {folded} FROM {table}", t));
        while (read.step()) {
            const QString folded = foldedName(read.text(1));
            if (folded != read.text(2) || folded.isNull() != read.isNull(2))
                stale.emplace_back(read.int64(0), folded);
        }
    }
    if (!stale.empty() && hasSchemaEntry(conn, "index", t.foldedColumn)) {
        // Names folded anew may meet one another: the names' own index holds them apart meanwhile.
        Statement(conn, sql("CREATE UNIQUE INDEX IF NOT EXISTS {earlier} ON {table} ({name})", t)).step();
        Statement(conn, sql("DROP INDEX {folded}", t)).step();
    }
    Statement write(conn, sql("UPDATE {table} SET {folded} = ? WHERE ID = ?", t));
    for (const auto& [id, folded] : stale) {
        write.reset();
        write.bind(1, folded);
        write.bindInt64(2, id);
        write.step();
    }
    if (hasSchemaEntry(conn, "index", t.foldedColumn)) return true;

    qint64 n = 0;
    {
        Statement collisions(conn,
                             sql("SELECT count(*) FROM (SELECT 1 FROM {table} WHERE {folded} IS NOT NULL "
                                 "GROUP BY {folded} HAVING count(*) > 1)",
                                 t));
        collisions.step();
        n = collisions.int64(0);
    }
    if (n > 0) {
        qCWarning(lcDb).noquote()
            << QStringLiteral("%1: %2 names are held by more than one row once case and composition are "
                              "folded; the table keeps its ASCII-only unique index until they differ")
                   .arg(QLatin1String(t.table))
                   .arg(n);
        return false;
    }
    Statement(conn, sql("CREATE UNIQUE INDEX {folded} ON {table} ({folded})", t)).step();
    Statement(conn, sql("DROP INDEX IF EXISTS {earlier}", t)).step();
    return true;
}

void setFoldRule(Connection& conn) {
    Statement(conn, QStringLiteral("PRAGMA user_version = %1").arg(kFoldRule)).step();
}

// A text column whose size the database itself enforces.
QString textColumn(const ColumnDef& c, const char* collate = nullptr) {
    QString def = QStringLiteral("%1 TEXT").arg(QLatin1String(c.name));
    if (collate)
        def += QStringLiteral(" COLLATE %1").arg(QLatin1String(collate));
    if (c.maxLength > 0)
        def += QStringLiteral(" CHECK (length(%1) <= %2)").arg(QLatin1String(c.name)).arg(c.maxLength);
    return def;
}

} // namespace

const char* foldedNameColumn(const QString& table) {
    for (const NamedTable& t : kNamedTables)
        if (table == QLatin1String(t.table)) return t.foldedColumn;
    return nullptr;
}

void upgrade(Connection& conn) {
    if (isCurrent(conn)) return;
    Transaction tx(conn);
    bool unique = true;
    for (const NamedTable& t : kNamedTables)
        unique = upgradeNames(conn, t) && unique;
    conn.exec(kCreatePictureThumbs);
    // Until every table is unique on its folded names, the next opening tries again.
    if (unique) setFoldRule(conn);
    tx.commit();
}

void createEmptyDatabase(Connection& conn) {
    Transaction tx(conn);

    QStringList pictureDefs;
    for (const auto& c : pictureColumns()) {
        const bool nameColumn = QLatin1String(c.name) == QLatin1String("PhotoDescription");
        pictureDefs << textColumn(c, nameColumn ? "NOCASE" : nullptr);
    }
    pictureDefs << QStringLiteral("ID INTEGER PRIMARY KEY AUTOINCREMENT")
                << QStringLiteral("PhotoDescriptionFolded TEXT");
    Statement(conn, QStringLiteral("CREATE TABLE Pictures (%1)").arg(pictureDefs.join(", "))).step();
    conn.exec("CREATE UNIQUE INDEX PhotoDescriptionFolded ON Pictures (PhotoDescriptionFolded)");
    conn.exec("CREATE INDEX ID1 ON Pictures (IDUs)");
    conn.exec("CREATE INDEX Category ON Pictures (Category COLLATE NOCASE)");
    // The picture bytes, kept apart so listing and text edits never touch them.
    // Stored in parts: each part is written in one pass, so no page is encrypted twice and no
    // second copy of a whole picture is ever made.
    conn.exec("CREATE TABLE PictureData (ID INTEGER NOT NULL REFERENCES Pictures (ID) ON DELETE CASCADE, "
              "Part INTEGER NOT NULL DEFAULT 0, Photo BLOB, PRIMARY KEY (ID, Part))");
    conn.exec(kCreatePictureThumbs);

    conn.exec("CREATE TABLE Categories (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
              "Description TEXT COLLATE NOCASE CHECK (length(Description) <= 150), DescriptionFolded TEXT)");
    conn.exec("CREATE UNIQUE INDEX DescriptionFolded ON Categories (DescriptionFolded)");

    QStringList optionDefs{QStringLiteral("ID INTEGER PRIMARY KEY AUTOINCREMENT")};
    for (const auto& c : optionColumns())
        optionDefs << textColumn(c);
    Statement(conn, QStringLiteral("CREATE TABLE Options (%1)").arg(optionDefs.join(", "))).step();

    Statement addCategory(
        conn, QStringLiteral("INSERT INTO Categories (Description, DescriptionFolded) VALUES (?, ?)"));
    for (const auto& name : defaultCategories()) {
        addCategory.reset();
        addCategory.bind(1, name);
        addCategory.bind(2, foldedName(name));
        addCategory.step();
    }
    Statement addOption(conn, QStringLiteral("INSERT INTO Options (ID, Options1) VALUES (?, ?)"));
    for (int n = 1; n <= 10; ++n) {
        addOption.reset();
        addOption.bindInt64(1, n);
        addOption.bind(2, QString::number(n));
        addOption.step();
    }
    conn.exec("UPDATE Options SET Options3 = 'NoSort', Options4 = 'Compress', Options5 = '6650' WHERE ID = 1");
    setFoldRule(conn);
    tx.commit();
}

void writeNewDatabase(const QString& path, const DatabaseKey& key) {
    if (QFile::exists(path))
        throw DbError(DbError::Kind::Other, QStringLiteral("File already exists: %1").arg(path));
    try {
        auto conn = Connection::open(path, key, Connection::Mode::CreateNew);
        createEmptyDatabase(*conn);
    } catch (...) {
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-journal"));
        throw;
    }
}

} // namespace db::schema
