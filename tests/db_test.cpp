// The encrypted database files, their schema and the record sets over them.
#include "support/test_pictures.h"
#include "support/db_failure.h"
#include "support/test_program.h"

#include "db/connection.h"
#include "db/damage_check.h"
#include "db/data_control.h"
#include "db/database_files.h"
#include "db/db_error.h"
#include "db/file_store.h"
#include "db/key_file.h"
#include "db/keys.h"
#include "db/picture_bytes.h"
#include "db/schema.h"
#include "db/settings_database.h"
#include "db/statement.h"
#include "db/thumbnail_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <sqlcipher/sqlite3.h>
#include <thread>

namespace {

using Kind = db::DbError::Kind;

// A record set's store over a file opened here.
std::shared_ptr<db::Store> over(std::shared_ptr<db::Connection> conn) { return db::FileStore::over(std::move(conn), {}); }

// One text column as the schema must hold it: the table it belongs to, its column name and the
// most characters the database accepts in it. kTextColumns lists every such column, and ColumnSize
// runs one test for each entry.
struct Column {
    const char* table;
    const char* name;
    // A size of 0 makes ColumnSize store 100000 characters and skip the one-too-many check, since
    // a memo has no limit to exceed.
    int size; // characters; 0 for a memo
};

// Every text column, as the files must hold them; the picture bytes have their own table.
const std::vector<Column> kTextColumns = {
    {"Pictures", "FirstName", 50},    {"Pictures", "LastName", 50},
    {"Pictures", "Description", 255}, {"Pictures", "Category", 50},
    {"Pictures", "Location", 150},    {"Pictures", "PhotoDescription", 150},
    {"Pictures", "PhotoXtent", 50},   {"Pictures", "PhotoSize", 200},
    {"Pictures", "Date", 50},         {"Pictures", "Notes", 0},
    {"Pictures", "Phone", 150},       {"Pictures", "Email", 150},
    {"Pictures", "Address", 0},       {"Pictures", "City", 50},
    {"Pictures", "State", 50},        {"Pictures", "DOB", 50},
    {"Pictures", "Zip", 50},          {"Pictures", "Height", 50},
    {"Pictures", "Weight", 50},       {"Pictures", "MaritalSt", 50},
    {"Pictures", "Gender", 50},       {"Pictures", "IDUs", 150},
    {"Pictures", "Company", 150},     {"Pictures", "WorkPhone", 150},
    {"Pictures", "Education", 150},   {"Categories", "Description", 150},
    {"Options", "Options1", 200},     {"Options", "Options2", 200},
    {"Options", "Options3", 200},     {"Options", "Options4", 200},
    {"Options", "Options5", 255},     {"Options", "Options6", 200},
    {"Options", "Options7", 200},     {"Options", "Options8", 200},
    {"Options", "Options9", 200},     {"Options", "Options10", 200},
    {"Options", "Options11", 200},    {"Options", "Options12", 200},
};

// The 23 default categories in ID order, as TemplateRows expects them in both a new picture
// database and the template. The earlier build's file holds these followed by its two extra
// categories. DefaultCategoriesInOrder checks the sorted order against
// db::schema::defaultCategories() instead.
const QStringList kDefaultCategories = {
    "Real Estate",
    "Furniture",
    "Personal",
    "Cars",
    "Homes",
    "Furniture - Living Room",
    "Furniture - Dining Room",
    "Furniture - BedRoom",
    "Cars - American",
    "Cars - German",
    "Toys",
    "Personal - Family",
    "Personal - Mother",
    "Personal - Father",
    "Personal - Grandmother",
    "Personal - Sister",
    "Personal - Brother",
    "Personal - Son",
    "Personal - Daughter",
    "Personal - Wife",
    "Personal - Husband",
    "Cars - European",
    "Cars - Japanese",
};

QStringList tableColumns(db::Connection& conn, const QString& table) {
    db::Statement st(conn, QStringLiteral("PRAGMA table_info(%1)").arg(table));
    QStringList names;
    while (st.step())
        names << st.text(1);
    return names;
}

// Names of the unique indexes made by the schema (not those SQLite makes for a primary key).
QStringList uniqueIndexes(db::Connection& conn) {
    // Only indexes made by a CREATE UNIQUE statement match. SQLite's automatic indexes for primary
    // keys have a null sql column, and LIKE on null never matches. Ordering by name makes the
    // result comparable with a fixed list.
    db::Statement st(conn, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND sql LIKE "
                                          "'CREATE UNIQUE%' ORDER BY name"));
    QStringList names;
    while (st.step())
        names << st.text(0);
    return names;
}

// Runs sql with id bound to its first parameter and returns the first column of the first row. A
// query without a row yields the text "<no row>", so a wrong ID fails visibly instead of comparing
// equal to an empty value.
QVariant cell(db::Connection& conn, const QString& sql, qint64 id) {
    db::Statement st(conn, sql);
    st.bindInt64(1, id);
    return st.step() ? st.value(0) : QVariant(QStringLiteral("<no row>"));
}

// Opens a new connection on each call, so the value read is what the file holds, not an edit a
// record set still keeps pending; the Records tests use this to tell saved from unsaved.
QString pictureText(const TestProgram& program, qint64 id, const char* column) {
    auto conn = program.openPictureFile();
    return cell(*conn, QStringLiteral("SELECT %1 FROM Pictures WHERE ID = ?").arg(QLatin1String(column)), id)
        .toString();
}

// Positions are 1-based, as absolutePosition is, so the loop runs from 1 to recordCount inclusive;
// nameAt reads by position on a const set.
QStringList namesOf(const db::RecordSet& rs) {
    QStringList out;
    for (int p = 1; p <= rs.recordCount(); ++p)
        out << rs.nameAt(p);
    return out;
}

// Every name matching c, found forward from the first record the way the list's search does.
QStringList findAll(db::RecordSet& rs, const db::Criterion& c) {
    // Names are collected in the order find reaches them, which is the set's record order.
    QStringList out;
    // Starts at the first record because find searches forward from the current record, including
    // it.
    rs.moveFirst();
    while (rs.find(c)) {
        out << rs.value(QStringLiteral("PhotoDescription")).toString();
        // Steps past the hit so the next find starts after it; without this, find would return the
        // same record forever.
        rs.moveNext();
    }
    // A find that finds nothing is expected to leave the set past its end.
    EXPECT_TRUE(rs.eof());
    return out;
}

// Whole contents of the file, or an empty array when it cannot be opened, so a removed file
// compares unequal to any earlier non-empty contents.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes text as the folder's key settings file, truncating any earlier one. ASSERT_TRUE in a void
// helper only returns from the helper, so the calling test carries on after a failure here.
void writeIni(const QString& folder, const QByteArray& text) {
    QFile f(db::files::keySettingsPath(folder));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// True when opening path under key throws no DbError; dbFailure yields no value exactly when the
// call succeeded.
bool opensWith(const QString& path, const db::DatabaseKey& key) {
    return !dbFailure([&] { db::Connection::open(path, key); }).has_value();
}

// Convenience form for a plain passphrase, wrapped as a DatabaseKey before opening.
bool opensWith(const QString& path, const QString& passphrase) {
    return opensWith(path, db::DatabaseKey::passphrase(passphrase));
}

} // namespace

// ---------------------------------------------------------------- schema and template

TEST(Schema, TablesHoldEveryColumnInStoredOrder) {
    TestProgram program;
    auto conn = program.openPictureFile();
    // Options starts with ID because its key column comes first, while in Pictures the ID comes
    // after the text columns.
    QStringList pictures, options{"ID"};
    // kTextColumns lists the text columns in stored order, so filtering it by table gives each
    // table's expected text columns in sequence.
    for (const Column& c : kTextColumns) {
        if (QLatin1String(c.table) == QLatin1String("Pictures"))
            pictures << c.name;
        else if (QLatin1String(c.table) == QLatin1String("Options"))
            options << c.name;
    }
    // In Pictures, ID and the folded name follow all the text columns, so they are appended after
    // the loop.
    pictures << "ID"
             << "PhotoDescriptionFolded";
    EXPECT_EQ(tableColumns(*conn, "Pictures"), pictures);
    // A picture's bytes live in PictureData, keyed by ID and Part, so one picture can span several
    // rows.
    EXPECT_EQ(tableColumns(*conn, "PictureData"), (QStringList{"ID", "Part", "Photo"}));
    EXPECT_EQ(tableColumns(*conn, "PictureThumbs"), (QStringList{"ID", "Width", "Height", "Jpeg"}));
    // Categories keeps a folded copy of its name beside the name, as Pictures does for
    // PhotoDescription; the unique indexes are on these folded columns.
    EXPECT_EQ(tableColumns(*conn, "Categories"), (QStringList{"ID", "Description", "DescriptionFolded"}));
    EXPECT_EQ(tableColumns(*conn, "Options"), options);
}

TEST(Schema, DefaultCategoriesInOrder) {
    TestProgram program;
    db::RecordSet rs(over(program.openPictureFile()), db::RecordSource::categories());
    // A new picture database holds exactly the 23 default categories.
    ASSERT_EQ(rs.recordCount(), 23);
    // The expected order is the default list sorted by locale-aware comparison of lower-cased
    // names, the order the categories record set must present.
    QStringList sorted = db::schema::defaultCategories();
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return QString::localeAwareCompare(a.toLower(), b.toLower()) < 0;
    });
    for (int p = 1; p <= rs.recordCount(); ++p)
        EXPECT_EQ(rs.nameAt(p), sorted[p - 1]);
}

TEST(Schema, WrongKeyIsTyped) {
    TestProgram program;
    // Opening under a wrong passphrase must throw a DbError of kind WrongKeyOrNotDatabase;
    // reaching FAIL means the open succeeded.
    try {
        db::Connection::open(program.path("Corvanta.mdb"), db::DatabaseKey::passphrase("not-the-key"));
        FAIL() << "opened with a wrong key";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.kind(), db::DbError::Kind::WrongKeyOrNotDatabase);
    }
}

// A new picture database and the template carry the same rows: the categories in ID order and
// Options rows 1..10, row 1 with the three setting defaults, every other cell empty.
class TemplateRows : public ::testing::TestWithParam<bool> {};

TEST_P(TemplateRows, CategoriesAndOptionsRows) {
    TestProgram program;
    std::shared_ptr<db::Connection> conn;
    // Parameter true reads the template bytes written to a file; false reads the picture database
    // TestProgram made.
    if (GetParam()) {
        const QString path = program.path("template.mdb");
        ASSERT_TRUE(testpics::writeFile(path, databaseTemplate()));
        // The template is encrypted under the built-in settings key, not the built-in picture key,
        // so only the settings key opens it.
        EXPECT_FALSE(opensWith(path, db::OlderKeys::builtInPictureKey()));
        conn = db::Connection::open(path, db::DatabaseKey::passphrase(db::OlderKeys::builtInSettingsKey()));
    } else {
        conn = program.openPictureFile();
    }
    QStringList categories;
    db::Statement st(*conn, QStringLiteral("SELECT Description FROM Categories ORDER BY ID"));
    while (st.step())
        categories << st.text(0);
    // Reading the Categories table directly in ID order checks the stored order, independent of
    // any order a record set imposes.
    EXPECT_EQ(categories, kDefaultCategories);

    // The Options rows are read through a record set, so ordinals count from the first column: 0
    // is ID and 1 is Options1.
    db::RecordSet options(over(conn), db::RecordSource::options());
    // Both kinds of file hold exactly ten Options rows.
    ASSERT_EQ(options.recordCount(), 10);
    // Rows are visited by absolute position 1 to 10. Each row's ID equals its position and
    // Options1 holds that number as text, so row 3 reads ID 3 and Options1 "3".
    for (int row = 1; row <= 10; ++row) {
        options.setAbsolutePosition(row);
        EXPECT_EQ(options.value(0).toLongLong(), row);
        EXPECT_EQ(options.value(1).toString(), QString::number(row));
        // Ordinals 2 to 12 are Options2 to Options12. Only row 1's Options3, Options4 and Options5
        // hold default values; every other cell must be an empty QVariant.
        for (int ordinal = 2; ordinal <= 12; ++ordinal) {
            QVariant expected;
            if (row == 1 && ordinal == 3)
                expected = QStringLiteral("NoSort");
            else if (row == 1 && ordinal == 4)
                expected = QStringLiteral("Compress");
            else if (row == 1 && ordinal == 5)
                expected = QStringLiteral("6650");
            EXPECT_EQ(options.value(ordinal), expected) << "row " << row << " Options" << ordinal;
        }
    }
    db::RecordSet pictures(over(conn), db::RecordSource::pictures(false));
    // Neither file holds any picture.
    EXPECT_EQ(pictures.recordCount(), 0);
    // Both files carry unique indexes on the folded names only, not on the raw names.
    EXPECT_EQ(uniqueIndexes(*conn), (QStringList{"DescriptionFolded", "PhotoDescriptionFolded"}));
}

// Names the two instances after their parameter, so a failure report says which file was read.
INSTANTIATE_TEST_SUITE_P(Files, TemplateRows, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "Template" : "NewPictureDatabase"; });

// The database itself enforces every text size, counted in characters, not bytes.
class ColumnSize : public ::testing::TestWithParam<Column> {
  protected:
    // One TestProgram serves every column's test, so the database is made only once. The runs do
    // not clash: each adds its own record with a distinct name, or edits a different column of
    // Options row 2.
    static void SetUpTestSuite() { program_ = new TestProgram; }
    // Frees the shared program after the last test of the suite and clears the pointer.
    static void TearDownTestSuite() {
        delete program_;
        program_ = nullptr;
    }
    // Created in SetUpTestSuite and deleted in TearDownTestSuite; valid only while the suite runs.
    static TestProgram* program_;
};
TestProgram* ColumnSize::program_ = nullptr;

TEST_P(ColumnSize, LongestAcceptedOneMoreRefused) {
    const Column c = GetParam();
    const QString table = QLatin1String(c.table);
    const QString column = QLatin1String(c.name);
    // Chooses the record source for the column's table; any table not named Pictures or Categories
    // is Options.
    const auto source = table == "Pictures"     ? db::RecordSource::pictures(false)
                        : table == "Categories" ? db::RecordSource::categories()
                                                : db::RecordSource::options();
    db::RecordSet rs(over(program_->openPictureFile()), source);
    // Options has a fixed set of rows, so the test edits row 2 instead of adding one.
    if (table == "Options") {
        rs.setAbsolutePosition(2);
    } else {
        rs.addNew();
        // A new picture needs a unique name. The column's own name serves, except when
        // PhotoDescription itself is the column under test, where the test value is the name.
        if (column != "PhotoDescription" && table == "Pictures")
            rs.setValue(QStringLiteral("PhotoDescription"), column);
    }
    // 'é' takes two bytes: a byte count would refuse the longest value.
    const int longest = c.size > 0 ? c.size : 100000;
    // For size 50 this is 49 'é' and one 'z': 50 characters but 99 bytes in UTF-8, so a limit
    // counted in bytes would refuse it.
    const QString fits = QString(longest - 1, QChar(0xe9)) + QChar(u'z');
    rs.setValue(column, fits);
    rs.update();
    // The ID of the saved record, used to read the cell back through another connection.
    const qint64 id = rs.currentId();
    auto conn = program_->openPictureFile();
    // Reads through a separate connection, so the check sees what the file stores, not the record
    // set's copy.
    EXPECT_EQ(cell(*conn, QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(column, table), id).toString(),
              fits);
    // actualSize of a text cell counts characters, so it equals longest, not the byte length.
    EXPECT_EQ(rs.actualSize(column), longest);
    if (c.size == 0) return;
    // One character more than the limit must make update fail with ValueTooLong.
    rs.setValue(column, fits + QChar(u'!'));
    EXPECT_EQ(dbFailure([&] { rs.update(); }), Kind::ValueTooLong);
    // cancelUpdate drops the refused edit, and the record shows its saved value again.
    rs.cancelUpdate();
    EXPECT_EQ(rs.value(column).toString(), fits);
}

// Test names join table and column, e.g. Pictures_FirstName; both parts are plain identifiers,
// which GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(AllTextColumns, ColumnSize, ::testing::ValuesIn(kTextColumns),
                         [](const auto& p) { return std::string(p.param.table) + "_" + p.param.name; });

TEST(Schema, NamesAndCategoriesAreUniqueWithoutRegardToCase) {
    TestProgram program;
    // Only the second picture's ID is kept, because the test later renames that record.
    program.addPicture("Sunset", "x", "JPG");
    const qint64 other = program.addPicture("Harbour", "y", "JPG");
    db::RecordSet pictures(over(program.openPictureFile()), db::RecordSource::pictures(false));
    pictures.addNew();
    // SUNSET differs from the stored Sunset only in case, so adding it is refused as a duplicate.
    pictures.setValue(QStringLiteral("PhotoDescription"), "SUNSET");
    EXPECT_EQ(dbFailure([&] { pictures.update(); }), Kind::DuplicateValue);
    pictures.cancelUpdate();
    // Renaming another record to a case variant of an existing name is refused the same way.
    ASSERT_TRUE(pictures.find(db::Criterion::idEquals(other)));
    pictures.setValue(QStringLiteral("PhotoDescription"), "sunSET");
    EXPECT_EQ(dbFailure([&] { pictures.update(); }), Kind::DuplicateValue);
    pictures.cancelUpdate();
    // The ID1 index on IDUs allows duplicates.
    pictures.setValue(QStringLiteral("IDUs"), "A-1");
    pictures.update();
    // A second record with the same IDUs value saves without error.
    pictures.addNew();
    pictures.setValue(QStringLiteral("PhotoDescription"), "Sunrise");
    pictures.setValue(QStringLiteral("IDUs"), "A-1");
    EXPECT_EQ(dbFailure([&] { pictures.update(); }), std::nullopt);

    db::RecordSet categories(over(program.openPictureFile()), db::RecordSource::categories());
    categories.addNew();
    // cARS matches the default category Cars when case is ignored.
    categories.setValue(QStringLiteral("Description"), "cARS");
    EXPECT_EQ(dbFailure([&] { categories.update(); }), Kind::DuplicateValue);
    categories.cancelUpdate();
    // The refused category was not added; the set still holds the 23 defaults.
    EXPECT_EQ(categories.recordCount(), 23);
}

// Names match as Unicode case folding and composition decide, in every alphabet: the unique
// indexes, Find and the category filter agree.
TEST(Schema, NamesFoldInEveryAlphabet) {
    // Each row stores a name, then tries another spelling; alike says whether the two must count
    // as one name in both tables.
    const struct {
        const char* stored;
        const char* tried;
        bool alike;
    } rows[] = {
        {"Sunset", "sUNSET", true},
        {"Ωμέγα", "ΩΜΈΓΑ", true},
        {"ὁδός", "ὉΔΌΣ", true}, // final sigma folds like any sigma
        {"Москва", "МОСКВА", true},
        {"Ёлка", "ёЛКА", true},
        {"Fußweg", "FUẞWEG", true},   // capital sharp s folds to ß
        {"Straße", "STRASSE", false}, // ß is not ss under simple folding
        {"犬", "犬", true},
        {"貓", "猫", false}, // CJK has no case: unchanged
        {"Ünïcødé Ωμέγα 猫", "ünïcødé ωμέγα 猫", true},
        {"Ελληνικά", "Ελληνικα", false}, // accents are not case
        // However its characters were composed, a name is the same name.
        {"Café", "Cafe\u0301", true},           // one é, or e and a combining accent
        {"cafe\u0301 noir", "CAFÉ NOIR", true}, // both ways round, in either case
        {"Ångström", "A\u030Angstro\u0308m", true},
        {"\u212B", "å", true},                  // the Ångström sign is the letter Å
        {"\u2126 meter", "ω METER", true},      // the ohm sign is the letter Ω
        {"ye\u0323\u0301s", "ye\u0301\u0323s", true}, // combining marks in either order
        {"\uFB01sh", "fish", false},            // a ligature is another character, not another composition
    };
    // Pictures and categories share one connection, so every check sees the other set's saved
    // records.
    TestProgram program;
    auto conn = program.openPictureFile();
    db::RecordSet pictures(over(conn), db::RecordSource::pictures(false));
    db::RecordSet categories(over(conn), db::RecordSource::categories());
    // Adds a record with field set to name, and for a picture also uses the name as its category
    // so the category filter can find it. It returns the failure kind, or none. A refused record
    // is cancelled before rethrowing, so the set is not left editing and the next add starts
    // clean.
    const auto add = [](db::RecordSet& rs, const char* field, const QString& name) {
        return dbFailure([&] {
            rs.addNew();
            rs.setValue(QLatin1String(field), name);
            if (field == QLatin1String("PhotoDescription")) rs.setValue(QStringLiteral("Category"), name);
            try {
                rs.update();
            } catch (const db::DbError&) {
                rs.cancelUpdate();
                throw;
            }
        });
    };
    for (const auto& r : rows) {
        const QString stored = QString::fromUtf8(r.stored), tried = QString::fromUtf8(r.tried);
        SCOPED_TRACE(r.stored);
        // The other spelling must be refused as a duplicate when alike, and accepted otherwise.
        const std::optional<Kind> refused = r.alike ? std::optional(Kind::DuplicateValue) : std::nullopt;
        // The stored spelling is expected to be new to both tables, so it must save.
        EXPECT_EQ(add(pictures, "PhotoDescription", stored), std::nullopt);
        EXPECT_EQ(add(categories, "Description", stored), std::nullopt);
        // Find and the filter see the stored record under the other spelling exactly when alike.
        pictures.moveFirst();
        // A find counts only if it stops on the stored record itself, not on a record from an
        // earlier row.
        EXPECT_EQ(pictures.find(db::Criterion::nameEquals(tried)) &&
                      pictures.value(QStringLiteral("PhotoDescription")).toString() == stored,
                  r.alike);
        // A pictures source filtered by the other spelling as category lists exactly the stored
        // record when alike, and nothing otherwise.
        EXPECT_EQ(namesOf(db::RecordSet(over(conn), db::RecordSource::pictures(false, tried))),
                  r.alike ? QStringList{stored} : QStringList{});
        pictures.moveFirst();
        // A contains search with the other spelling finds the stored name exactly when the two
        // fold alike.
        EXPECT_EQ(pictures.find(db::Criterion::nameContains(tried)), r.alike);
        // Adding the other spelling is refused exactly when alike, in both tables; unlike
        // spellings are saved and become names of their own.
        EXPECT_EQ(add(pictures, "PhotoDescription", tried), refused);
        EXPECT_EQ(add(categories, "Description", tried), refused);
    }
    // A rename writes the folded name too.
    pictures.moveFirst();
    pictures.setValue(QStringLiteral("PhotoDescription"), "Σίσυφος");
    pictures.update();
    EXPECT_EQ(add(pictures, "PhotoDescription", "ΣΊΣΥΦΟΣ"), Kind::DuplicateValue);
    // sunset is free again because the record that held Sunset was renamed.
    EXPECT_EQ(add(pictures, "PhotoDescription", "sunset"), std::nullopt);
    pictures.moveFirst();
    // A capitalised part of the new name finds the renamed record through its folded name.
    EXPECT_TRUE(pictures.find(db::Criterion::nameContains("ΣΥΦ")));
    EXPECT_EQ(pictures.value(QStringLiteral("PhotoDescription")).toString(), "Σίσυφος");
}

// Quotes and wildcard characters are plain characters: stored, found and filtered exactly.
TEST(Schema, AwkwardNamesAreStoredAndFoundLiterally) {
    TestProgram program;
    const QStringList names = {"O'Brien's dog", "say \"cheese\"", "100% sure",  "a_b",  "axb",  "star*",
                               "start",         "Ελληνικά νησιά", "日本の写真", "Łódź", "[x]-?"};
    // Each name is also its own category, and its bytes are its UTF-8 text.
    for (const QString& n : names)
        program.addPicture(n, n.toUtf8(), "JPG", n);

    db::RecordSet rs(over(program.openPictureFile()), db::RecordSource::pictures(false));
    // The unsorted set lists the names in the order they were added.
    ASSERT_EQ(namesOf(rs), names);
    for (const QString& n : names) {
        // Each name is found only by an exact match of itself, even when it holds wildcard
        // characters.
        EXPECT_EQ(findAll(rs, db::Criterion::nameEquals(n)), QStringList{n});
        // Filtering by category finds only the record whose category is that exact text.
        db::RecordSet filtered(over(program.openPictureFile()), db::RecordSource::pictures(false, n));
        EXPECT_EQ(namesOf(filtered), QStringList{n});
        EXPECT_EQ(filtered.value(QStringLiteral("Category")).toString(), n);
    }
    // Each criterion and the names it must find, in record order. Quotes, %, _, *, ? and brackets
    // are literal, so "STAR" finds star* and start, while an exact "star" finds neither and "a%b"
    // matches nothing.
    const struct {
        db::Criterion criterion;
        QStringList found;
    } finds[] = {
        {db::Criterion::nameContains("'"), {"O'Brien's dog"}},
        {db::Criterion::nameContains("\""), {"say \"cheese\""}},
        {db::Criterion::nameContains("%"), {"100% sure"}},
        {db::Criterion::nameContains("_"), {"a_b"}},
        {db::Criterion::nameContains("*"), {"star*"}},
        {db::Criterion::nameContains("[x]"), {"[x]-?"}},
        {db::Criterion::nameContains("?"), {"[x]-?"}},
        {db::Criterion::nameContains("ΝΗΣΙΆ"), {"Ελληνικά νησιά"}},
        {db::Criterion::nameContains("写真"), {"日本の写真"}},
        {db::Criterion::nameContains("łÓDŹ"), {"Łódź"}},
        {db::Criterion::nameContains("STAR"), {"star*", "start"}},
        {db::Criterion::nameEquals("A_B"), {"a_b"}},
        {db::Criterion::nameEquals("a%b"), {}},
        {db::Criterion::nameEquals("star"), {}},
    };
    for (const auto& f : finds)
        EXPECT_EQ(findAll(rs, f.criterion), f.found) << f.criterion.text.toStdString();

    db::RecordSet categories(over(program.openPictureFile()), db::RecordSource::categories());
    categories.addNew();
    // Quotes and a percent sign in a category name are stored as typed.
    categories.setValue(QStringLiteral("Description"), "Kids' \"Toys\" 100%");
    categories.update();
    categories.moveFirst();
    // An exact find on a category ignores case and takes the quotes literally.
    ASSERT_TRUE(categories.find(db::Criterion::nameEquals("kids' \"toys\" 100%")));
    EXPECT_EQ(categories.value(QStringLiteral("Description")).toString(), "Kids' \"Toys\" 100%");
    categories.deleteCurrent();
    // Deleting the added category leaves only the 23 defaults.
    EXPECT_EQ(db::RecordSet(over(program.openPictureFile()), db::RecordSource::categories()).recordCount(), 23);
}

// A new collection gets a random key of its own in an open key file: private files in a private
// folder, no older key opens it (not even one Corvanta.ini names), and no two collections share a key.
TEST(Schema, NewDatabaseProgramMakesACollectionWithItsOwnKeyAndNeverOverwrites) {
    QTemporaryDir first, second;
    // Runs the new-database program on folder and returns its exit code, or -100 when it did not
    // exit normally, so a crash is never taken for success.
    const auto run = [](const QString& folder) {
        QProcess p;
        p.start(QStringLiteral(NEWDB_PATH), {folder});
        EXPECT_TRUE(p.waitForFinished(60000));
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -100;
    };
    // The first folder starts readable and searchable by group and others (0755); the program is
    // expected to narrow it to 0700.
    ASSERT_TRUE(QFile::setPermissions(first.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                        QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                        QFile::ExeOther));
    // The second folder's key settings file names a picture key, which the new collection must not
    // use.
    writeIni(second.path(), "[Database]\nPictureKey=chosen key\n");
    std::vector<db::CollectionKey> keys;
    for (const QString& folder : {first.path(), second.path()}) {
        ASSERT_EQ(run(folder), 0);
        const QString database = db::files::pictureDatabasePath(folder);
        const std::optional<db::KeyFile> file = db::KeyFile::read(folder);
        ASSERT_TRUE(file.has_value());
        // The key file the program writes opens without a password.
        EXPECT_FALSE(file->needsPassword());
        keys.push_back(*file->unlock());
        // The collection's own key opens its picture database.
        EXPECT_TRUE(opensWith(database, keys.back().databaseKeys().picture));
        // Neither the built-in picture key nor the key named in the settings file opens it.
        for (const QString& older : {db::OlderKeys::builtInPictureKey(), QStringLiteral("chosen key")})
            EXPECT_FALSE(opensWith(database, older));
        EXPECT_EQ(fileMode(folder), 0700) << folder.toStdString();
        // Both the database and the key file are readable and writable by the owner only.
        for (const QString& path : {database, db::files::keyFilePath(folder)})
            EXPECT_EQ(fileMode(path), 0600) << path.toStdString();
    }
    // Two new collections never share a key.
    EXPECT_FALSE(keys[0].bytes() == keys[1].bytes());

    // A second run finds the files and leaves them alone, whatever they hold; so does a key file alone.
    const QString database = db::files::pictureDatabasePath(first.path());
    // A second run over existing files must fail and leave the database and key file byte for byte
    // as they were.
    const QByteArray before = fileBytes(database);
    const QByteArray keyBefore = fileBytes(db::files::keyFilePath(first.path()));
    EXPECT_NE(run(first.path()), 0);
    EXPECT_EQ(fileBytes(database), before);
    // With only the key file left, the program still refuses and makes no new database beside it.
    ASSERT_TRUE(QFile::remove(database));
    EXPECT_NE(run(first.path()), 0);
    EXPECT_FALSE(QFile::exists(database));
    EXPECT_EQ(fileBytes(db::files::keyFilePath(first.path())), keyBefore);
}

// ---------------------------------------------------------------- file format

namespace {

// tests/fixtures/earlier_build.mdb was written under the test picture key by the build that set
// only the page size and the key-derivation iterations. Its pictures hold
// testpics::seededBytes(seed, size).

struct EarlierRecord {
    // seed and size regenerate the expected picture bytes with testpics::seededBytes; size 0 means
    // the record holds no bytes.
    qint64 id;
    QString name, xtent, category, notes;
    int seed, size;
};

// The five records in the fixture, by ID. Records 2 and 3 differ only by case, so adding folded
// names on opening finds a clash between them.
const std::vector<EarlierRecord> kEarlierRecords = {
    {1, "Harbour at dawn", "JPG", "Homes", "first light", 1, 5000},
    {2, "Ünïcødé Ωμέγα 猫", "PNG", "Ωμέγα", {}, 2, 1234},
    {3, "ünïcødé ωμέγα 猫", "GIF", {}, "folds like the one before", 3, 77},
    {4, "O'Brien's dog", "BMP", "Cars", "no bytes", 4, 0},
    {5, "Straße", "TIF", "ωμέγα", "Notes\nover two lines", 5, 100000},
};
// The fixture's categories after the 23 defaults, again differing only by case.
const QStringList kEarlierExtraCategories = {"Ωμέγα", "ωμέγα"};
// The exact text the fixture holds in Options2, compared as text only.
const QString kEarlierPasswordHash =
    "$argon2id$v=19$m=65536,t=2,p=1$w2DE1OBM8Z4SiWNVDzTuUw$SfjZhrv5BRiYDm7l02XjAqHJstrEdD1Qwc76/7+WXKk";

// A copy of the earlier build's file in dir, as Corvanta.mdb.
QString copyEarlierFile(const QString& dir) {
    // The file is placed where the picture database belongs in dir, so TestProgram and the check
    // tool find it there.
    const QString path = db::files::pictureDatabasePath(dir);
    // QFile::copy does not overwrite, so any file already there is removed first.
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(QStringLiteral(FIXTURES_DIR "/earlier_build.mdb"), path));
    // Owner read and write only, so a writable connection can open the copy whatever the fixture
    // file's own permissions are.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

// Every record, picture byte, category and the password cell of the earlier build's file.
void expectEarlierContent(const std::shared_ptr<db::Connection>& conn) {
    db::RecordSet rs(over(conn), db::RecordSource::pictures(false));
    ASSERT_EQ(rs.recordCount(), int(kEarlierRecords.size()));
    for (const EarlierRecord& r : kEarlierRecords) {
        // Starts from the first record each time because find searches forward only.
        rs.moveFirst();
        ASSERT_TRUE(rs.find(db::Criterion::idEquals(r.id))) << r.id;
        EXPECT_EQ(rs.value(QStringLiteral("PhotoDescription")).toString(), r.name);
        EXPECT_EQ(rs.value(QStringLiteral("PhotoXtent")).toString(), r.xtent);
        // PhotoSize holds the byte count as text.
        EXPECT_EQ(rs.value(QStringLiteral("PhotoSize")).toString(), QString::number(r.size));
        EXPECT_EQ(rs.value(QStringLiteral("Date")).toString(), "3/14/26");
        EXPECT_EQ(rs.value(QStringLiteral("Category")).toString(), r.category);
        EXPECT_EQ(rs.value(QStringLiteral("Notes")).toString(), r.notes);
        EXPECT_EQ(rs.actualSize(QStringLiteral("Photo")), r.size);
        // Asks for ten bytes more than stored, so a correct read returns exactly size bytes and
        // stored extra bytes would show.
        EXPECT_EQ(rs.getChunk(r.size + 10), testpics::seededBytes(r.seed, r.size)) << r.id;
    }
    QStringList categories;
    db::Statement st(*conn, QStringLiteral("SELECT Description FROM Categories ORDER BY ID"));
    while (st.step())
        categories << st.text(0);
    // The Categories table holds the defaults followed by the two extras, in ID order.
    EXPECT_EQ(categories, kDefaultCategories + kEarlierExtraCategories);
    db::RecordSet options(over(conn), db::RecordSource::options());
    ASSERT_EQ(options.recordCount(), 10);
    // Options2 of the first row holds the stored text unchanged.
    EXPECT_EQ(options.value(2).toString(), kEarlierPasswordHash);
}

// Opens path with SQLCipher's own defaults plus the two settings the earlier build set: what that
// build (and a plain SQLCipher 3 tool given those two pragmas) reads.
// The key the earlier build's file was written under (Corvanta.ini named it).
db::DatabaseKey earlierKey() { return db::DatabaseKey::passphrase(TestProgram::olderPictureKey()); }

// Opens read-only through the raw SQLCipher API, sets the key and only the two settings, and
// succeeds only if reading sqlite_master works, because SQLCipher checks the key on the first
// read, not at sqlite3_key.
bool opensWithEarlierSettings(const QString& path, const db::DatabaseKey& key) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // Closes the handle on every return, including when sqlite3_open_v2 failed but still returned
    // a handle.
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> owner(raw, &sqlite3_close);
    if (rc != SQLITE_OK) return false;
    {
        // The block limits the key's Read to the sqlite3_key call.
        const db::GuardedBytes::Read k(key.text());
        sqlite3_key(raw, k.chars(), int(k.size()));
    }
    // The page size and iteration count must be set after the key and before the first read; with
    // a wrong key or other settings, the final SELECT fails.
    return sqlite3_exec(raw, "PRAGMA cipher_page_size = 65536", nullptr, nullptr, nullptr) == SQLITE_OK &&
           sqlite3_exec(raw, "PRAGMA kdf_iter = 64000", nullptr, nullptr, nullptr) == SQLITE_OK &&
           sqlite3_exec(raw, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

TEST(FileFormat, EarlierBuildsFileReadsByteForByte) {
    QTemporaryDir dir;
    // Opens the fixture under the older key and checks every record, byte, category and the
    // Options2 cell.
    expectEarlierContent(db::Connection::open(copyEarlierFile(dir.path()), earlierKey()));
}

// The pinned settings change nothing the earlier build reads: a new file opens with its settings.
TEST(FileFormat, NewFileOpensWithTheEarlierSettings) {
    TestProgram program;
    // Adding a picture makes the file hold data written with the current settings.
    program.addPicture("one", "bytes", "JPG");
    const QString path = db::files::pictureDatabasePath(program.folder());
    EXPECT_TRUE(opensWithEarlierSettings(path, TestProgram::pictureKey()));
    // A wrong passphrase must fail under the same settings, so the success above is due to the
    // key.
    EXPECT_FALSE(opensWithEarlierSettings(path, db::DatabaseKey::passphrase("another key")));
}

namespace {

// Messages of the database layer's log while an instance lives.
class DbLogCapture {
  public:
    // Points the static captured_ at this instance's list, then installs a handler that keeps
    // messages of the database layer's logging category. The handler is a captureless lambda, as
    // QtMessageHandler requires, so it reaches the list only through that static.
    DbLogCapture() {
        captured_ = &messages_;
        previous_ =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
                // Messages of other categories are dropped, not passed on, while a capture lives.
                if (context.category && QLatin1String(context.category) == QLatin1String("corvanta.db"))
                    captured_->append(text);
            });
    }
    // Reinstalls the handler that was active before and clears the static pointer.
    ~DbLogCapture() {
        qInstallMessageHandler(previous_);
        captured_ = nullptr;
    }
    const QStringList& messages() const { return messages_; }

  private:
    QStringList messages_;
    // The handler qInstallMessageHandler returned, restored by the destructor.
    QtMessageHandler previous_ = nullptr;
    // Static because the handler cannot capture this; instances must not overlap, since each
    // destructor clears the one pointer.
    static inline QStringList* captured_ = nullptr;
};

// Text of the single cell sql selects for id.
QString folded(db::Connection& conn, const char* sql, qint64 id) {
    return cell(conn, QString::fromLatin1(sql), id).toString();
}

} // namespace

// The earlier build's file holds names that fold alike in both tables: it still opens, with every
// record, each table keeps its ASCII-only index, and the folded names are filled. Once the user
// removes one of each pair, the next opening moves uniqueness onto the folded names.
TEST(FileFormat, EarlierFileGetsFoldedNamesWhenOpened) {
    QTemporaryDir dir;
    const QString path = copyEarlierFile(dir.path());
    {
        // The capture is scoped to the first opening, so its messages are counted apart from the
        // second opening's.
        DbLogCapture log;
        auto conn = db::Connection::open(path, earlierKey());
        expectEarlierContent(conn);
        // Because names clash once folded, the unique indexes stay on the raw names.
        EXPECT_EQ(uniqueIndexes(*conn), (QStringList{"Description", "PhotoDescription"}));
        // Straße folds to straße: simple case folding keeps ß.
        EXPECT_EQ(folded(*conn, "SELECT PhotoDescriptionFolded FROM Pictures WHERE ID = ?", 5), "straße");
        EXPECT_EQ(folded(*conn, "SELECT PhotoDescriptionFolded FROM Pictures WHERE ID = ?", 2),
                  "ünïcødé ωμέγα 猫");
        // Category 24, the first extra after the 23 defaults, gets its folded name filled.
        EXPECT_EQ(folded(*conn, "SELECT DescriptionFolded FROM Categories WHERE ID = ?", 24), "ωμέγα");
        // Exactly one message per table, each starting with the table's name and a count of 1.
        ASSERT_EQ(log.messages().size(), 2) << log.messages().join('\n').toStdString();
        EXPECT_TRUE(log.messages()[0].startsWith("Pictures: 1 names"));
        EXPECT_TRUE(log.messages()[1].startsWith("Categories: 1 names"));

        db::RecordSet pictures(over(conn), db::RecordSource::pictures(false));
        // Deleting record 3 ends the clash in Pictures.
        ASSERT_TRUE(pictures.find(db::Criterion::idEquals(3)));
        pictures.deleteCurrent();
        db::RecordSet categories(over(conn), db::RecordSource::categories());
        // The first find stops on one of the two alike categories; moving past it and finding
        // again reaches the other, which is deleted.
        ASSERT_TRUE(categories.find(db::Criterion::nameEquals("ωμέγα")));
        categories.moveNext();
        ASSERT_TRUE(categories.find(db::Criterion::nameEquals("ωμέγα")));
        categories.deleteCurrent();
    }
    // A second opening of the same file.
    DbLogCapture log;
    auto conn = db::Connection::open(path, earlierKey());
    // No clash remains, so nothing is logged.
    EXPECT_TRUE(log.messages().isEmpty());
    // Uniqueness has moved onto the folded columns.
    EXPECT_EQ(uniqueIndexes(*conn), (QStringList{"DescriptionFolded", "PhotoDescriptionFolded"}));
    db::RecordSet pictures(over(conn), db::RecordSource::pictures(false));
    // Five records minus the one deleted.
    EXPECT_EQ(pictures.recordCount(), 4);
    pictures.addNew();
    // The folded index now refuses a case variant of record 2's name.
    pictures.setValue(QStringLiteral("PhotoDescription"), "ÜNÏCØDÉ ΩΜΈΓΑ 猫");
    EXPECT_EQ(dbFailure([&] { pictures.update(); }), Kind::DuplicateValue);
    pictures.cancelUpdate();
    db::RecordSet categories(over(conn), db::RecordSource::categories());
    categories.addNew();
    categories.setValue(QStringLiteral("Description"), "ΩΜΈΓΑ");
    EXPECT_EQ(dbFailure([&] { categories.update(); }), Kind::DuplicateValue);
}

namespace {

// A file as the build before composition folding wrote it: its folded names folded by case alone,
// unique on them, and user version 0.
QString writeCaseOnlyFile(const QString& folder, const QStringList& pictures, const QStringList& categories) {
    // Makes a current new database, then inserts names whose folded column is filled by
    // QString::toCaseFolded, which folds case but does not normalise composition, and finally sets
    // user_version 0.
    const QString path = folder + QStringLiteral("/Corvanta.mdb");
    db::schema::writeNewDatabase(path, TestProgram::pictureKey());
    auto conn = db::Connection::open(path, TestProgram::pictureKey());
    // PhotoXtent and PhotoSize get fixed values; the other columns keep their defaults.
    db::Statement picture(*conn, QStringLiteral("INSERT INTO Pictures (PhotoDescription, PhotoDescriptionFolded, "
                                                "PhotoXtent, PhotoSize) VALUES (?, ?, 'JPG', '1')"));
    for (const QString& name : pictures) {
        // Resetting lets the one prepared statement run again for the next name.
        picture.reset();
        picture.bind(1, name);
        picture.bind(2, name.toCaseFolded());
        picture.step();
    }
    db::Statement category(*conn,
                           QStringLiteral("INSERT INTO Categories (Description, DescriptionFolded) VALUES (?, ?)"));
    for (const QString& name : categories) {
        category.reset();
        category.bind(1, name);
        category.bind(2, name.toCaseFolded());
        category.step();
    }
    // user_version 0 marks the file as one whose names are folded by case alone.
    conn->exec("PRAGMA user_version = 0");
    return path;
}

qint64 userVersion(db::Connection& conn) {
    db::Statement st(conn, QStringLiteral("PRAGMA user_version"));
    return st.step() ? st.int64(0) : -1;
}

} // namespace

// A file whose names were folded by case alone gets them folded again when opened: a name typed in
// another composition is then refused as the duplicate it is.
TEST(FileFormat, CaseOnlyFoldedFileIsFoldedAgainWhenOpened) {
    QTemporaryDir dir;
    // cafe with a combining acute keeps its two code points under case-only folding; so does the
    // category's combining grave.
    const QString path = writeCaseOnlyFile(dir.path(), {QStringLiteral("cafe\u0301")}, {QStringLiteral("Cre\u0300me")});
    auto conn = db::Connection::open(path, TestProgram::pictureKey());
    // Opening refolds the names and raises user_version to 1.
    EXPECT_EQ(userVersion(*conn), 1);
    // Uniqueness sits on the folded columns.
    EXPECT_EQ(uniqueIndexes(*conn), (QStringList{"DescriptionFolded", "PhotoDescriptionFolded"}));
    // The refolded name is the composed form.
    EXPECT_EQ(folded(*conn, "SELECT PhotoDescriptionFolded FROM Pictures WHERE ID = ?", 1), QStringLiteral("café"));
    db::RecordSet pictures(over(conn), db::RecordSource::pictures(false));
    ASSERT_EQ(pictures.recordCount(), 1);
    pictures.addNew();
    // CAFÉ with a single É now collides with cafe followed by a combining accent.
    pictures.setValue(QStringLiteral("PhotoDescription"), QStringLiteral("CAFÉ"));
    EXPECT_EQ(dbFailure([&] { pictures.update(); }), Kind::DuplicateValue);
    db::RecordSet categories(over(conn), db::RecordSource::categories());
    categories.addNew();
    // A category typed with a single è collides with the stored one built from a combining grave.
    categories.setValue(QStringLiteral("Description"), QStringLiteral("crème"));
    EXPECT_EQ(dbFailure([&] { categories.update(); }), Kind::DuplicateValue);
}

// A file that already holds two names alike but for their composition opens with both: each table
// keeps its names apart on the ASCII-only index, says so, and is tried again at the next opening,
// which moves uniqueness back onto the folded names once the user has removed one of each pair.
TEST(FileFormat, CaseOnlyFoldedFileWithNamesNowAlikeKeepsThemAll) {
    QTemporaryDir dir;
    // Each table gets a pair of names alike only in their composition.
    const QString path = writeCaseOnlyFile(dir.path(), {QStringLiteral("Café"), QStringLiteral("cafe\u0301")},
                                           {QStringLiteral("Crème"), QStringLiteral("cre\u0300me")});
    {
        DbLogCapture log;
        auto conn = db::Connection::open(path, TestProgram::pictureKey());
        ASSERT_EQ(log.messages().size(), 2) << log.messages().join('\n').toStdString();
        EXPECT_TRUE(log.messages()[0].startsWith("Pictures: 1 names"));
        EXPECT_TRUE(log.messages()[1].startsWith("Categories: 1 names"));
        // user_version stays 0, so the next opening tries again.
        EXPECT_EQ(userVersion(*conn), 0);
        // Uniqueness stays on the raw-name indexes, because the folded names now clash.
        EXPECT_EQ(uniqueIndexes(*conn), (QStringList{"Description", "PhotoDescription"}));
        // Both pictures are stored with the same folded name.
        for (qint64 id : {1, 2})
            EXPECT_EQ(folded(*conn, "SELECT PhotoDescriptionFolded FROM Pictures WHERE ID = ?", id),
                      QStringLiteral("café"));
        db::RecordSet pictures(over(conn), db::RecordSource::pictures(false));
        // Both names are kept and listed as stored.
        EXPECT_EQ(namesOf(pictures), (QStringList{QStringLiteral("Café"), QStringLiteral("cafe\u0301")}));
        // Deleting ID 2 removes one picture of the pair.
        ASSERT_TRUE(pictures.find(db::Criterion::idEquals(2)));
        pictures.deleteCurrent();
        db::RecordSet categories(over(conn), db::RecordSource::categories());
        // Finds one category of the pair through its folded form and deletes it, leaving the
        // other.
        ASSERT_TRUE(categories.find(db::Criterion::nameEquals(QStringLiteral("crème"))));
        categories.deleteCurrent();
    }
    DbLogCapture log;
    auto conn = db::Connection::open(path, TestProgram::pictureKey());
    EXPECT_TRUE(log.messages().isEmpty());
    // With no clash left, the opening raises user_version to 1.
    EXPECT_EQ(userVersion(*conn), 1);
    EXPECT_EQ(uniqueIndexes(*conn), (QStringList{"DescriptionFolded", "PhotoDescriptionFolded"}));
    db::RecordSet pictures(over(conn), db::RecordSource::pictures(false));
    pictures.addNew();
    // A name composed the other way is now refused as a duplicate.
    pictures.setValue(QStringLiteral("PhotoDescription"), QStringLiteral("CAFE\u0301"));
    EXPECT_EQ(dbFailure([&] { pictures.update(); }), Kind::DuplicateValue);
}

TEST(FileFormat, EarlierFileGetsTheThumbnailTableWhenOpened) {
    QTemporaryDir dir;
    const QString path = copyEarlierFile(dir.path());
    // A read-only opening does not add the thumbnail table, so it is still absent.
    EXPECT_TRUE(
        tableColumns(*db::Connection::open(path, earlierKey(), db::Connection::Mode::ReadOnly),
                     "PictureThumbs")
            .isEmpty());
    // A writable opening adds the table, so a thumbnail can be put at once.
    auto conn = db::Connection::open(path, earlierKey());
    db::ThumbnailStore thumbs(conn);
    thumbs.put(5, {4000, 3000, "jpeg bytes"});
    const auto found = thumbs.find(5);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->jpeg, QByteArray("jpeg bytes"));
    // Adding the table left every earlier record, byte and category intact.
    expectEarlierContent(conn);
}

// ---------------------------------------------------------------- thumbnails

TEST(Thumbnails, PutFindReplaceRemove) {
    TestProgram program;
    const qint64 a = program.addPicture("a", "x", "JPG");
    const qint64 b = program.addPicture("b", "y", "JPG");
    db::ThumbnailStore thumbs(program.openPictureFile());
    // A picture starts without a thumbnail.
    EXPECT_FALSE(thumbs.find(a));
    const QByteArray jpeg = testpics::seededBytes(9, 70000); // more than a page
    thumbs.put(a, {6000, 4000, jpeg});
    // A thumbnail with empty bytes is allowed and reads back empty.
    thumbs.put(b, {1, 2, {}});
    const struct {
        qint64 id;
        int width, height;
        QByteArray bytes;
    } rows[] = {{a, 6000, 4000, jpeg}, {b, 1, 2, {}}};
    for (const auto& r : rows) {
        // A new store over a new connection each time, so the values come from the file.
        const auto found = db::ThumbnailStore(program.openPictureFile()).find(r.id);
        ASSERT_TRUE(found) << r.id;
        EXPECT_EQ(found->width, r.width);
        EXPECT_EQ(found->height, r.height);
        EXPECT_EQ(found->jpeg, r.bytes);
    }
    // A second put on the same ID replaces its size and bytes.
    thumbs.put(a, {30, 20, "smaller"});
    EXPECT_EQ(thumbs.find(a)->jpeg, QByteArray("smaller"));
    EXPECT_EQ(thumbs.find(a)->width, 30);
    thumbs.remove(a);
    EXPECT_FALSE(thumbs.find(a));
    // Removing one thumbnail leaves the others.
    EXPECT_TRUE(thumbs.find(b));
    // A thumbnail for an ID with no picture is refused with some DbError and leaves nothing
    // behind.
    EXPECT_NE(dbFailure([&] { thumbs.put(999, {1, 1, "no such picture"}); }), std::nullopt);
    EXPECT_FALSE(thumbs.find(999));
}

TEST(Thumbnails, GoWithTheirPicture) {
    TestProgram program;
    const qint64 a = program.addPicture("a", "x", "JPG");
    const qint64 b = program.addPicture("b", "y", "JPG");
    const qint64 c = program.addPicture("c", "z", "JPG");
    auto conn = program.openPictureFile();
    db::ThumbnailStore thumbs(conn);
    for (const qint64 id : {a, b, c})
        thumbs.put(id, {10, 10, "t"});

    db::RecordSet rs(over(conn), db::RecordSource::pictures(false));
    ASSERT_TRUE(rs.find(db::Criterion::idEquals(a)));
    // Deleting through a record set removes the thumbnail.
    rs.deleteCurrent();
    // Deleting with plain SQL, bypassing the record set, removes b's thumbnail as well, so the
    // link is kept by the database itself.
    db::Statement(*conn, QStringLiteral("DELETE FROM Pictures WHERE PhotoDescription = 'b'")).step();
    EXPECT_FALSE(thumbs.find(a));
    EXPECT_FALSE(thumbs.find(b));
    EXPECT_TRUE(thumbs.find(c));
    // A new picture never finds a thumbnail of a deleted one.
    EXPECT_FALSE(thumbs.find(program.addPicture("d", "w", "JPG")));
}

// ---------------------------------------------------------------- locks

// A write waits for an outside reader's read transaction to end instead of failing at once.
TEST(Locks, WriteWaitsForAReaderToFinish) {
    TestProgram program;
    program.addPicture("first", "x", "JPG");
    // A second connection plays the outside reader.
    auto reader = program.openPictureFile();
    // BEGIN alone takes no lock; the SELECT inside it takes the shared lock the write must wait
    // for.
    reader->exec("BEGIN");
    db::Statement(*reader, QStringLiteral("SELECT count(*) FROM Pictures")).step();

    // A writer that waits holds the file's pending lock, which refuses any new reader: that is how
    // the outside reader knows the write is waiting, and then it ends its read.
    std::atomic<bool> writeDone = false, sawWaitingWriter = false;
    // The outside thread opens its own raw read-only handle, so its reads show whether a writer is
    // already waiting.
    std::thread outside([&] {
        sqlite3* probe = nullptr;
        sqlite3_open_v2(QFile::encodeName(db::files::pictureDatabasePath(program.folder())).constData(),
                        &probe, SQLITE_OPEN_READONLY, nullptr);
        {
            const db::GuardedBytes::Read key(TestProgram::pictureKey().text());
            sqlite3_key(probe, key.chars(), int(key.size()));
        }
        // The same page size and iteration count the files use, so the probe reads the file with
        // the right settings.
        sqlite3_exec(probe, "PRAGMA cipher_page_size = 65536; PRAGMA kdf_iter = 64000", nullptr, nullptr,
                     nullptr);
        // Polls until the write is done or a read returns SQLITE_BUSY, which happens once the
        // waiting writer holds the pending lock.
        while (!writeDone && !sawWaitingWriter) {
            if (sqlite3_exec(probe, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) ==
                SQLITE_BUSY)
                sawWaitingWriter = true;
            else
                std::this_thread::yield();
        }
        // Only then does it end the reader's transaction, releasing the shared lock so the waiting
        // write can finish.
        sqlite3_close(probe);
        reader->exec("COMMIT");
    });
    // The write must succeed after waiting, not fail while the reader holds its lock.
    const auto error = dbFailure([&] { program.addPicture("second", "y", "JPG"); });
    // Stops the polling in case the write finished without the probe ever seeing BUSY.
    writeDone = true;
    outside.join();
    EXPECT_EQ(error, std::nullopt);
    EXPECT_TRUE(sawWaitingWriter);
    // Both pictures were saved.
    EXPECT_EQ(db::RecordSet(over(program.openPictureFile()), db::RecordSource::pictures(false)).recordCount(), 2);
}

// ---------------------------------------------------------------- damage

namespace {

// XORs the byte at offset with 0x55; any nonzero XOR changes the byte, so the page's content no
// longer matches what was written.
void flipByte(const QString& path, qint64 offset) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(offset));
    char c = 0;
    ASSERT_TRUE(f.getChar(&c));
    // Seeks back because getChar moved the position past the byte.
    ASSERT_TRUE(f.seek(offset));
    ASSERT_TRUE(f.putChar(char(c ^ 0x55)));
}

// Root page number of the named table, read from sqlite_master; 0 when there is no such table.
qint64 rootPage(const TestProgram& program, const char* name) {
    auto conn = program.openPictureFile();
    db::Statement st(*conn, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"));
    st.bind(1, QString::fromLatin1(name));
    return st.step() ? st.int64(0) : 0;
}

// A picture database with an intact picture, then a picture of several pages; one page is then
// flipped. The second picture's pages are the last ones of the file.
struct DamagedFile {
    TestProgram program;
    QByteArray intactBytes = testpics::seededBytes(1, 3000);
    // Five cipher pages plus 123 bytes, so the picture needs more than five pages of bytes.
    QByteArray damagedBytes = testpics::seededBytes(2, 5 * db::Connection::kCipherPageSize + 123);
    qint64 intact = 0, damaged = 0;
    // File size in whole pages just before and after adding the damaged picture; the pages from
    // pagesBefore + 1 to pagesAfter hold its bytes.
    qint64 pagesBefore = 0, pagesAfter = 0;

    DamagedFile() {
        intact = program.addPicture("intact", intactBytes, "JPG");
        // Integer division gives whole pages.
        pagesBefore = QFileInfo(path()).size() / db::Connection::kCipherPageSize;
        damaged = program.addPicture("damaged", damagedBytes, "JPG");
        pagesAfter = QFileInfo(path()).size() / db::Connection::kCipherPageSize;
    }
    QString path() const { return db::files::pictureDatabasePath(program.folder()); }
    // Flips a byte inside page (1-based) of the file.
    void flipPage(qint64 page) const {
        // Page n starts at (n - 1) * kCipherPageSize; the byte 1000 further in is flipped, so for
        // page 3 that is 2 * kCipherPageSize + 1000.
        flipByte(path(), (page - 1) * db::Connection::kCipherPageSize + 1000);
    }
};

// Reads a picture's whole bytes: actualSize gives the stored byte count and getChunk reads that
// many from the start.
QByteArray bytesOf(db::RecordSet& rs, qint64 id) {
    rs.moveFirst();
    // Starts from the first record because find only searches forward.
    EXPECT_TRUE(rs.find(db::Criterion::idEquals(id)));
    return rs.getChunk(rs.actualSize(QStringLiteral("Photo")));
}

} // namespace

TEST(Damage, AFlippedPageIsReportedAsDamageNotAsOtherBytes) {
    const struct {
        const char* what;
        std::function<qint64(const DamagedFile&)> page;
        bool picturesListed; // the picture list itself still reads
    } rows[] = {
        {"the last page of a picture", [](const DamagedFile& f) { return f.pagesAfter; }, true},
        {"the first page of a picture", [](const DamagedFile& f) { return f.pagesBefore + 1; }, true},
        {"a middle page of a picture", [](const DamagedFile& f) { return f.pagesBefore + 3; }, true},
        {"the picture list's table", [](const DamagedFile& f) { return rootPage(f.program, "Pictures"); },
         false},
    };
    // Each row gets a new file, so every case damages exactly one page.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        DamagedFile file;
        // The damaged picture must span at least five pages, so first, middle and last are
        // different pages.
        ASSERT_GT(file.pagesAfter - file.pagesBefore, 4);
        file.flipPage(r.page(file));
        auto conn = file.program.openPictureFile();
        // With the Pictures table's root page damaged, opening the record set itself fails.
        if (!r.picturesListed) {
            EXPECT_EQ(dbFailure([&] { db::RecordSet(over(conn), db::RecordSource::pictures(false)); }),
                      Kind::Damaged);
            continue;
        }
        db::RecordSet rs(over(conn), db::RecordSource::pictures(false));
        // A damaged page in the picture's bytes is reported as Damaged, never read as other bytes.
        EXPECT_EQ(dbFailure([&] { bytesOf(rs, file.damaged); }), Kind::Damaged);
        // The connection stays usable, and an intact picture reads as before.
        EXPECT_EQ(bytesOf(rs, file.intact), file.intactBytes);
        // Reading the damaged picture again still reports Damaged.
        EXPECT_EQ(dbFailure([&] { bytesOf(rs, file.damaged); }), Kind::Damaged);
    }
}

// The file's first page damaged under an open connection: not a wrong key, the file is damaged.
TEST(Damage, FirstPageDamagedAfterOpening) {
    DamagedFile file;
    // The record set is opened before the damage, so its connection has already read page 1.
    auto conn = file.program.openPictureFile();
    db::RecordSet rs(over(conn), db::RecordSource::pictures(false));
    // Inside the bytes that tell a connection its cached pages are stale, so page 1 is read again.
    flipByte(file.path(), 30);
    // A new record set on the open connection reads page 1 again and reports damage.
    EXPECT_EQ(dbFailure([&] { db::RecordSet(over(conn), db::RecordSource::pictures(false)); }), Kind::Damaged);
    // The record set opened before the damage now fails too, even for the intact picture.
    EXPECT_EQ(dbFailure([&] { bytesOf(rs, file.intact); }), Kind::Damaged);
    // A new connection cannot read page 1 at all, so it fails as a wrong key would.
    EXPECT_EQ(dbFailure([&] { file.program.openPictureFile(); }), Kind::WrongKeyOrNotDatabase);
}

TEST(Damage, IntactFileReadsEveryPicture) {
    DamagedFile file;
    db::RecordSet rs(over(file.program.openPictureFile()), db::RecordSource::pictures(false));
    // Without a flip, both pictures read back exactly as written.
    EXPECT_EQ(bytesOf(rs, file.damaged), file.damagedBytes);
    EXPECT_EQ(bytesOf(rs, file.intact), file.intactBytes);
}

namespace {

// A finished run of the check tool: exit code, standard output and standard error.
struct ToolRun {
    int exitCode;
    QString out, err;
};

// Runs the check tool with args, waits up to two minutes, and returns its exit code (-100 if it
// did not exit normally) with its output decoded in the local 8-bit encoding.
ToolRun runCheck(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(CHECK_PATH), args);
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -100,
            QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}


} // namespace

TEST(CheckTool, ListsDamagedPicturesAndNeverWrites) {
    const struct {
        const char* what;
        std::function<qint64(const DamagedFile&)> page; // 0: nothing flipped
        int exitCode;
        // Whether the output must name the damaged picture's ID, and the intact picture's ID.
        bool damagedListed, intactListed;
    } rows[] = {
        {"intact", [](const DamagedFile&) { return qint64(0); }, 0, false, false},
        {"last page of a picture", [](const DamagedFile& f) { return f.pagesAfter; }, 1, true, false},
        {"middle page of a picture", [](const DamagedFile& f) { return f.pagesBefore + 2; }, 1, true, false},
        // Every picture's details live in that table: none of them reads.
        {"the picture list's table", [](const DamagedFile& f) { return rootPage(f.program, "Pictures"); }, 1,
         true, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        DamagedFile file;
        // 0 leaves the file intact; otherwise that page is flipped.
        if (const qint64 page = r.page(file)) file.flipPage(page);
        // Taken after any flip, so the comparison at the end shows whether the tool wrote to the
        // file.
        const QByteArray before = fileBytes(file.path());
        const ToolRun run = runCheck({file.program.folder()});
        // Exit code 0 for a clean file, 1 when damage was found.
        EXPECT_EQ(run.exitCode, r.exitCode) << run.out.toStdString() << run.err.toStdString();
        EXPECT_EQ(run.out.contains(QStringLiteral("ID %1").arg(file.damaged)), r.damagedListed)
            << run.out.toStdString();
        EXPECT_EQ(run.out.contains(QStringLiteral("ID %1").arg(file.intact)), r.intactListed)
            << run.out.toStdString();
        // When only the damaged picture is listed, its line also carries its name in quotes.
        if (r.damagedListed && !r.intactListed) {
            EXPECT_TRUE(run.out.contains(QStringLiteral("ID %1 \"damaged\"").arg(file.damaged)));
        }
        EXPECT_EQ(fileBytes(file.path()), before);
    }
}

// A file of an earlier build is checked as it is: not brought up to date, and clean.
TEST(CheckTool, EarlierFileIsCheckedAsItIs) {
    // A program set up with the older keys, matching the key the fixture was written under.
    TestProgram program(false, TestProgram::Keys::Older);
    // Replaces the program's database with the earlier build's file.
    const QString path = copyEarlierFile(program.folder());
    const QByteArray before = fileBytes(path);
    const ToolRun run = runCheck({program.folder()});
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    // Checking did not bring the file up to date or change it in any way.
    EXPECT_EQ(fileBytes(path), before);
}

TEST(CheckTool, UsageAndOpenErrorsSayWhy) {
    TestProgram missing(false);
    TestProgram wrongKey(true, TestProgram::Keys::Older);
    // Names a picture key the file was not written under, so the tool's error points at the key
    // settings file.
    writeIni(wrongKey.folder(), "[Database]\nPictureKey=not the key\n");
    TestProgram otherCollectionsKey;
    // Writes a key file with a newly generated key that did not make this collection's database.
    db::KeyFile::withOpenKey(db::CollectionKey::generate()).write(otherCollectionsKey.folder());
    const struct {
        QStringList args;
        const char* says;
    } rows[] = {
        {{}, "usage"},
        {{"a", "b"}, "usage"},
        {{missing.folder()}, "does not exist"},
        {{missing.path("no such folder")}, "is not a folder"},
        {{wrongKey.folder()}, "Corvanta.ini"},
        {{otherCollectionsKey.folder()}, "another collection"},
    };
    for (const auto& r : rows) {
        const ToolRun run = runCheck(r.args);
        // Usage and open errors end with exit code 2, and standard error says why.
        EXPECT_EQ(run.exitCode, 2) << r.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(r.says))) << run.err.toStdString();
    }
}

// A lock another program holds for longer than a connection waits is busy, never damage: for the
// picture reads, the damage check and corvanta-check alike; once it is released all reads again.
TEST(Locks, ALockHeldTooLongIsBusyNotDamage) {
    DamagedFile file;
    // A read-only store reading the picture file.
    auto reader = db::FileStore::open(file.path(), TestProgram::pictureKey(), db::Connection::Mode::ReadOnly);
    auto holder = file.program.openPictureFile();
    // BEGIN EXCLUSIVE takes the exclusive lock at once, so other connections cannot read until it
    // ends.
    holder->exec("BEGIN EXCLUSIVE");
    // A read blocked past the connection's wait reports Busy, not Damaged.
    EXPECT_EQ(dbFailure([&] { reader->readStoredPicture(file.damaged); }), Kind::Busy);
    EXPECT_EQ(dbFailure([&] { reader->checkForDamage(); }), Kind::Busy);
    const ToolRun run = runCheck({file.program.folder()});
    // The tool exits with 2, as for an open error, and must not report anything as damaged.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_FALSE(run.out.contains(QStringLiteral("damaged"))) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("in use by another program"))) << run.err.toStdString();

    // Once the lock is released, the same store reads the picture and finds no damage.
    holder->exec("ROLLBACK");
    EXPECT_EQ(reader->readStoredPicture(file.damaged)->bytes, file.damagedBytes);
    EXPECT_TRUE(reader->checkForDamage().clean());
}

// ---------------------------------------------------------------- keys

TEST(Keys, OlderKeysFromIniWhenNamedBuiltInOtherwise) {
    const QString picture = db::OlderKeys::builtInPictureKey();
    const QString settings = db::OlderKeys::builtInSettingsKey();
    ASSERT_FALSE(picture.isEmpty());
    ASSERT_NE(picture, settings);
    // A repeated call returns the same built-in key.
    EXPECT_EQ(db::OlderKeys::builtInPictureKey(), picture);
    // Each row is an optional settings file and the two keys expected from it: a missing file, an
    // empty entry or an entry in another section falls back to the built-in key.
    const struct {
        std::optional<QByteArray> ini;
        QString picture;
        QString settings;
    } rows[] = {
        {std::nullopt, picture, settings},
        {"[Database]\nPictureKey=p1\nSettingsKey=s1\n", "p1", "s1"},
        {"[Database]\nSettingsKey=s2\n", picture, "s2"},
        {"[Database]\nPictureKey=p3\n", "p3", settings},
        {"[Database]\nPictureKey=\nSettingsKey=\n", picture, settings},
        {"[Other]\nPictureKey=p4\n", picture, settings},
        {"[Database]\nPictureKey=\"quoted key; with = signs\"\n", "quoted key; with = signs", settings},
        // Unquoted commas: the key is still the one named, never the built-in one.
        {"[Database]\nPictureKey=a,b,c\n", "a,b,c", settings},
    };
    for (const auto& r : rows) {
        QTemporaryDir dir;
        // No settings file is written when the row has none.
        if (r.ini) writeIni(dir.path(), *r.ini);
        const db::DatabaseKeys keys = db::OlderKeys::load(dir.path());
        // Keys are compared through their text.
        EXPECT_TRUE(keys.picture.text() == db::DatabaseKey::passphrase(r.picture).text())
            << (r.ini ? r.ini->constData() : "no ini");
        EXPECT_TRUE(keys.settings.text() == db::DatabaseKey::passphrase(r.settings).text())
            << (r.ini ? r.ini->constData() : "no ini");
        // Keys from the settings file and the built-in ones are passphrases, never raw keys.
        EXPECT_FALSE(keys.picture.isRaw());
    }
}

TEST(Keys, SettingsDatabaseIsTheTemplateUnderItsKey) {
    QTemporaryDir dir;
    const QByteArray bytes = databaseTemplate();
    ASSERT_FALSE(bytes.isEmpty());
    const db::DatabaseKey builtInKey = db::DatabaseKey::passphrase(db::OlderKeys::builtInSettingsKey());
    const QString builtIn = dir.filePath("builtin.mdb");
    // Under the built-in key, the template is written exactly as its bytes are.
    EXPECT_TRUE(db::writeSettingsDatabaseIfMissing(builtIn, bytes, builtInKey));
    EXPECT_EQ(fileBytes(builtIn), bytes);

    // A passphrase and a raw key, the test program's settings key copied.
    const struct {
        const char* name;
        db::DatabaseKey key;
    } keys[] = {{"passphrase.mdb", db::DatabaseKey::passphrase("my settings key")},
                {"raw.mdb", TestProgram::settingsKey().copy()}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        const QString rekeyed = dir.filePath(k.name);
        EXPECT_TRUE(db::writeSettingsDatabaseIfMissing(rekeyed, bytes, k.key));
        // Under another key the file opens with that key and no longer with the built-in one.
        EXPECT_TRUE(opensWith(rekeyed, k.key));
        EXPECT_FALSE(opensWith(rekeyed, builtInKey));
        EXPECT_EQ(fileMode(rekeyed), 0600);
        // The rekeyed file keeps the template's ten Options rows and their defaults.
        db::RecordSet options(over(db::Connection::open(rekeyed, k.key)), db::RecordSource::options());
        EXPECT_EQ(options.recordCount(), 10);
        EXPECT_EQ(options.value(5).toString(), "6650");
        // No .new file is left beside the written file.
        EXPECT_FALSE(QFile::exists(rekeyed + ".new"));
    }

    // An existing file is never written over.
    ASSERT_TRUE(testpics::writeFile(dir.filePath("kept.mdb"), "mine"));
    // An existing file is left alone and the call returns false.
    EXPECT_FALSE(db::writeSettingsDatabaseIfMissing(dir.filePath("kept.mdb"), bytes, db::DatabaseKey::passphrase("other")));
    EXPECT_EQ(fileBytes(dir.filePath("kept.mdb")), QByteArray("mine"));
}

// ---------------------------------------------------------------- record sets

namespace {

// Four pictures named in mixed case and not in sorted order; each picture's bytes are its name's
// UTF-8 text.
class Records : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const QString& n : names_)
            ids_ << program_.addPicture(n, n.toUtf8(), "JPG");
    }
    // A new record set over a new connection on each call, unsorted by default, so positions
    // follow ids_.
    db::RecordSet open(bool sorted = false) {
        return db::RecordSet(over(program_.openPictureFile()), db::RecordSource::pictures(sorted));
    }
    // What the file stores for id, read through its own connection.
    QString stored(qint64 id, const char* column) const { return pictureText(program_, id, column); }

    TestProgram program_;
    // The insertion order is what positions 1 to 4 of the unsorted set show.
    const QStringList names_{"delta", "Alpha", "charlie", "bravo"};
    QList<qint64> ids_;
};

} // namespace

TEST(RecordSetEmpty, NoRecordIsCurrent) {
    TestProgram program;
    db::RecordSet rs(over(program.openPictureFile()), db::RecordSource::pictures(false));
    EXPECT_EQ(rs.recordCount(), 0);
    // With no records the position is 0 or less; the exact value is not fixed.
    EXPECT_LE(rs.absolutePosition(), 0);
    EXPECT_TRUE(rs.eof());
    EXPECT_TRUE(rs.bof());
    rs.moveFirst();
    // Moves on an empty set fail nothing and leave no record current.
    rs.moveLast();
    EXPECT_LE(rs.absolutePosition(), 0);
    EXPECT_FALSE(rs.find(db::Criterion::nameContains("a")));
    // Reading, writing or deleting needs a current record, and each fails with NoCurrentRecord.
    EXPECT_EQ(dbFailure([&] { rs.value(QStringLiteral("Notes")); }), Kind::NoCurrentRecord);
    EXPECT_EQ(dbFailure([&] { rs.getChunk(10); }), Kind::NoCurrentRecord);
    EXPECT_EQ(dbFailure([&] { rs.setValue(QStringLiteral("Notes"), "x"); }), Kind::NoCurrentRecord);
    EXPECT_EQ(dbFailure([&] { rs.deleteCurrent(); }), Kind::NoCurrentRecord);
}

TEST_F(Records, PositionsAndMovesAtBothEnds) {
    db::RecordSet rs = open();
    ASSERT_EQ(rs.recordCount(), 4);
    constexpr int kOff = 0; // any position of 0 or less
    const struct {
        const char* step;
        std::function<void(db::RecordSet&)> op;
        int position;
        bool bof, eof;
    } script[] = {
        {"opened", [](auto&) {}, 1, false, false},
        {"previous from first", [](auto& r) { r.movePrevious(); }, kOff, true, false},
        {"previous at BOF", [](auto& r) { r.movePrevious(); }, kOff, true, false},
        {"next from BOF", [](auto& r) { r.moveNext(); }, 1, false, false},
        {"last", [](auto& r) { r.moveLast(); }, 4, false, false},
        {"next from last", [](auto& r) { r.moveNext(); }, kOff, false, true},
        {"next at EOF", [](auto& r) { r.moveNext(); }, kOff, false, true},
        {"previous from EOF", [](auto& r) { r.movePrevious(); }, 4, false, false},
        {"first", [](auto& r) { r.moveFirst(); }, 1, false, false},
        {"set 3", [](auto& r) { r.setAbsolutePosition(3); }, 3, false, false},
        {"set 0", [](auto& r) { r.setAbsolutePosition(0); }, kOff, true, false},
        {"set 5", [](auto& r) { r.setAbsolutePosition(5); }, kOff, false, true},
        {"set 2", [](auto& r) { r.setAbsolutePosition(2); }, 2, false, false},
    };
    // Steps run in order on one set, each from where the previous left it. A positive position
    // checks the name and ID found there; otherwise no record may be current. Setting position 5
    // of 4 records lands past the end, and 0 before the start.
    for (const auto& s : script) {
        s.op(rs);
        if (s.position > 0) {
            EXPECT_EQ(rs.absolutePosition(), s.position) << s.step;
            EXPECT_EQ(rs.value(QStringLiteral("PhotoDescription")).toString(), names_[s.position - 1])
                << s.step;
            EXPECT_EQ(rs.currentId(), ids_[s.position - 1]) << s.step;
        } else {
            EXPECT_LE(rs.absolutePosition(), 0) << s.step;
            EXPECT_FALSE(rs.hasCurrent()) << s.step;
        }
        EXPECT_EQ(rs.bof(), s.bof) << s.step;
        EXPECT_EQ(rs.eof(), s.eof) << s.step;
    }
}

TEST(RecordSetFind, ForwardFromTheCurrentRecordIncludingIt) {
    TestProgram program;
    const QStringList names = {"apple pie", "banana", "Pineapple", "grape", "APPLE"};
    QList<qint64> ids;
    for (const QString& n : names)
        ids << program.addPicture(n, "x", "JPG");
    db::RecordSet rs(over(program.openPictureFile()), db::RecordSource::pictures(false));
    // nameContains ignores case, so the matches are apple pie, Pineapple and APPLE at positions 1,
    // 3 and 5.
    const auto apple = db::Criterion::nameContains("apple");
    const struct {
        const char* step;
        std::function<bool(db::RecordSet&)> op;
        bool found;
        int position; // 0: past the end
    } script[] = {
        {"on a match", [&](auto& r) { return r.find(apple); }, true, 1},
        {"after next",
         [&](auto& r) {
             r.moveNext();
             return r.find(apple);
         },
         true, 3},
        {"after next again",
         [&](auto& r) {
             r.moveNext();
             return r.find(apple);
         },
         true, 5},
        {"past the last match",
         [&](auto& r) {
             r.moveNext();
             return r.find(apple);
         },
         false, 0},
        {"again at EOF", [&](auto& r) { return r.find(apple); }, false, 0},
        {"from first again",
         [&](auto& r) {
             r.moveFirst();
             return r.find(apple);
         },
         true, 1},
        {"equals, other case", [&](auto& r) { return r.find(db::Criterion::nameEquals("GRAPE")); }, true, 4},
        {"equals behind", [&](auto& r) { return r.find(db::Criterion::nameEquals("banana")); }, false, 0},
        {"id",
         [&](auto& r) {
             r.moveFirst();
             return r.find(db::Criterion::idEquals(ids[1]));
         },
         true, 2},
        {"no such id",
         [&](auto& r) {
             r.moveFirst();
             return r.find(db::Criterion::idEquals(999));
         },
         false, 0},
    };
    // Steps share one set. Finding banana from position 4 fails because banana, at 2, lies behind
    // the search's start.
    for (const auto& s : script) {
        EXPECT_EQ(s.op(rs), s.found) << s.step;
        if (s.position > 0) {
            EXPECT_EQ(rs.absolutePosition(), s.position) << s.step;
        } else {
            EXPECT_TRUE(rs.eof()) << s.step;
            EXPECT_LE(rs.absolutePosition(), 0) << s.step;
        }
    }
}

TEST_F(Records, PendingEditsAreSavedWhenAnotherRecordBecomesCurrent) {
    const struct {
        const char* step;
        std::function<void(db::RecordSet&)> op;
    } leaves[] = {
        {"next", [](auto& r) { r.moveNext(); }},
        {"previous", [](auto& r) { r.movePrevious(); }},
        {"first", [](auto& r) { r.moveFirst(); }},
        {"last", [](auto& r) { r.moveLast(); }},
        {"position", [](auto& r) { r.setAbsolutePosition(4); }},
        {"find", [](auto& r) { r.find(db::Criterion::nameEquals("bravo")); }},
        {"add new", [](auto& r) { r.addNew(); }},
    };
    for (const auto& l : leaves) {
        db::RecordSet rs = open();
        rs.setAbsolutePosition(2);
        // Each step gets its own note, so a note saved by an earlier step cannot pass for this
        // one.
        const QString note = QStringLiteral("note before %1").arg(QLatin1String(l.step));
        rs.setValue(QStringLiteral("Notes"), note);
        EXPECT_EQ(rs.value(QStringLiteral("Notes")).toString(), note) << l.step;
        // The edit is visible in the set, but the file does not hold it yet.
        EXPECT_NE(stored(ids_[1], "Notes"), note) << l.step << ": saved too early";
        // Making another record current saves the pending edit.
        l.op(rs);
        EXPECT_EQ(stored(ids_[1], "Notes"), note) << l.step;
        // Adding a new record leaves the set editing it, so it is cancelled and never saved.
        if (rs.isEditing()) rs.cancelUpdate();
    }
}

TEST_F(Records, RefusedUpdateKeepsTheEditsPendingUntilCancelled) {
    db::RecordSet rs = open();
    rs.setAbsolutePosition(3);
    rs.setValue(QStringLiteral("Notes"), "kept");
    // ALPHA collides with Alpha.
    rs.setValue(QStringLiteral("PhotoDescription"), "ALPHA");
    EXPECT_EQ(dbFailure([&] { rs.update(); }), Kind::DuplicateValue);
    EXPECT_TRUE(rs.isEditing());
    EXPECT_EQ(rs.value(QStringLiteral("PhotoDescription")).toString(), "ALPHA");
    // Leaving the record tries to save again; the record stays current.
    EXPECT_EQ(dbFailure([&] { rs.moveNext(); }), Kind::DuplicateValue);
    EXPECT_EQ(rs.absolutePosition(), 3);
    // Neither the name nor the note reached the file: a refused update saves none of its fields.
    EXPECT_EQ(stored(ids_[2], "PhotoDescription"), "charlie");
    EXPECT_EQ(stored(ids_[2], "Notes"), QString()) << "half of a refused update was saved";

    // With the name fixed, the same pending edit, note included, saves.
    rs.setValue(QStringLiteral("PhotoDescription"), "charlie two");
    rs.update();
    EXPECT_EQ(stored(ids_[2], "PhotoDescription"), "charlie two");
    EXPECT_EQ(stored(ids_[2], "Notes"), "kept");
    // The set's list shows the new name at once.
    EXPECT_EQ(rs.nameAt(3), "charlie two");

    rs.setValue(QStringLiteral("Notes"), "dropped");
    rs.cancelUpdate();
    EXPECT_FALSE(rs.isEditing());
    // Cancelling drops only the unsaved note; the saved one remains.
    EXPECT_EQ(rs.value(QStringLiteral("Notes")).toString(), "kept");
    rs.moveNext();
    EXPECT_EQ(stored(ids_[2], "Notes"), "kept");

    // A refused new record: nothing added, the set unchanged; cancelling returns to where it was.
    rs.setAbsolutePosition(2);
    // Delta collides with delta.
    rs.addNew();
    rs.setValue(QStringLiteral("PhotoDescription"), "Delta");
    EXPECT_EQ(dbFailure([&] { rs.update(); }), Kind::DuplicateValue);
    // A refused new record is not counted.
    EXPECT_EQ(rs.recordCount(), 4);
    rs.cancelUpdate();
    // Cancelling the refused add returns to position 2, where the add started.
    EXPECT_EQ(rs.absolutePosition(), 2);
    EXPECT_EQ(open().recordCount(), 4);
}

TEST_F(Records, AddNewAppendsAtTheEndEvenWhenSorted) {
    db::RecordSet rs = open(true);
    // Sorted, the names follow case-blind order.
    ASSERT_EQ(namesOf(rs), (QStringList{"Alpha", "bravo", "charlie", "delta"}));
    rs.setAbsolutePosition(2);
    rs.addNew();
    EXPECT_TRUE(rs.isEditing());
    rs.setValue(QStringLiteral("PhotoDescription"), "aardvark");
    // Bytes appended to the new record are saved with it.
    rs.appendChunk("new bytes");
    rs.update();
    EXPECT_EQ(rs.recordCount(), 5);
    // Though its name sorts first, the new record is at position 5 until the set is reopened.
    EXPECT_EQ(rs.absolutePosition(), 5);
    EXPECT_EQ(rs.nameAt(5), "aardvark");
    EXPECT_EQ(rs.getChunk(100), QByteArray("new bytes"));
    const qint64 id = rs.currentId();
    EXPECT_GT(id, ids_.last());
    EXPECT_EQ(stored(id, "PhotoDescription"), "aardvark");
    // A new sorted set puts aardvark first.
    EXPECT_EQ(open(true).nameAt(1), "aardvark");

    // A move while adding saves the new record; the move starts from it.
    rs.addNew();
    rs.setValue(QStringLiteral("PhotoDescription"), "echo");
    // movePrevious saves echo at position 6 and steps back to aardvark at 5.
    rs.movePrevious();
    EXPECT_EQ(rs.recordCount(), 6);
    EXPECT_EQ(rs.nameAt(rs.absolutePosition()), "aardvark");
    rs.addNew();
    rs.setValue(QStringLiteral("PhotoDescription"), "foxtrot");
    // moveNext from the saved foxtrot, now the last record, goes past the end.
    rs.moveNext();
    EXPECT_TRUE(rs.eof());
    rs.movePrevious();
    EXPECT_EQ(rs.value(QStringLiteral("PhotoDescription")).toString(), "foxtrot");
    rs.addNew();
    rs.setValue(QStringLiteral("PhotoDescription"), "golf");
    // moveLast saves golf and lands on it.
    rs.moveLast();
    EXPECT_EQ(rs.value(QStringLiteral("PhotoDescription")).toString(), "golf");
    // Eight pictures: the four originals plus aardvark, echo, foxtrot and golf.
    EXPECT_EQ(open().recordCount(), 8);
}

TEST_F(Records, DeleteRemovesTheRecordAndItsBytes) {
    db::RecordSet rs = open();
    // Position 2 is Alpha.
    rs.setAbsolutePosition(2);
    rs.deleteCurrent();
    EXPECT_EQ(rs.recordCount(), 3);
    auto conn = program_.openPictureFile();
    EXPECT_EQ(cell(*conn, "SELECT count(*) FROM Pictures WHERE ID = ?", ids_[1]).toLongLong(), 0);
    // The picture's bytes were deleted with its record.
    EXPECT_EQ(cell(*conn, "SELECT count(*) FROM PictureData WHERE ID = ?", ids_[1]).toLongLong(), 0);
    EXPECT_EQ(namesOf(open()), (QStringList{"delta", "charlie", "bravo"}));
    rs.moveLast();
    // Deleting the last record leaves no record current rather than moving to the one before it.
    rs.deleteCurrent();
    EXPECT_EQ(rs.recordCount(), 2);
    EXPECT_LE(rs.absolutePosition(), 0);
    EXPECT_EQ(namesOf(open()), (QStringList{"delta", "charlie"}));
    rs.moveFirst();
    // The first record's bytes are its name.
    EXPECT_EQ(rs.getChunk(100), QByteArray("delta"));
}

TEST(RecordSetBytes, GetChunkReadsTheFirstBytes) {
    TestProgram program;
    // A little over 3 MiB, with a pattern that does not repeat every 256 bytes.
    QByteArray big(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 7 + i / 1000) & 0xff);
    const qint64 empty = program.addPicture("empty", {}, "JPG");
    const qint64 small = program.addPicture("small", "0123456789", "JPG");
    const qint64 large = program.addPicture("large", big, "JPG");
    // Its PictureData row is removed below, so unlike empty it has no bytes row at all.
    const qint64 none = program.addPicture("no bytes", "gone", "JPG");
    {
        auto conn = program.openPictureFile();
        db::Statement st(*conn, "DELETE FROM PictureData WHERE ID = ?");
        st.bindInt64(1, none);
        st.step();
    }
    db::RecordSet rs(over(program.openPictureFile()), db::RecordSource::pictures(false));
    // getChunk(n) returns the first min(n, size) bytes: small with n 4 gives 0123, and with 1000
    // all ten bytes; n 0, empty bytes or a missing bytes row give nothing.
    const struct {
        qint64 id;
        qint64 n;
        QByteArray expected;
    } rows[] = {
        {small, 4, "0123"},
        {small, 10, "0123456789"},
        {small, 1000, "0123456789"},
        {small, 0, {}},
        {empty, 10, {}},
        {none, 10, {}},
        {large, big.size(), big},
        {large, 1024 * 1024 + 1, big.left(1024 * 1024 + 1)},
        {large, big.size() + 5, big},
    };
    for (const auto& r : rows) {
        ASSERT_TRUE(rs.find(db::Criterion::idEquals(r.id)));
        EXPECT_EQ(rs.getChunk(r.n), r.expected) << "id " << r.id << " n " << r.n;
        // Back to the first record, because find only searches forward.
        rs.moveFirst();
    }
    const struct {
        qint64 id;
        qint64 size;
    } sizes[] = {{empty, 0}, {none, 0}, {small, 10}, {large, big.size()}};
    for (const auto& s : sizes) {
        ASSERT_TRUE(rs.find(db::Criterion::idEquals(s.id)));
        EXPECT_EQ(rs.actualSize(QStringLiteral("Photo")), s.size) << "id " << s.id;
        rs.moveFirst();
    }

    // Text cells: characters, and 0 for empty and Null.
    ASSERT_TRUE(rs.find(db::Criterion::idEquals(small)));
    // A null text cell counts as 0.
    EXPECT_EQ(rs.actualSize(QStringLiteral("Notes")), 0);
    rs.setValue(QStringLiteral("Notes"), "");
    rs.setValue(QStringLiteral("City"), "Zürich");
    rs.update();
    EXPECT_EQ(rs.actualSize(QStringLiteral("Notes")), 0);
    // Zürich counts 6 characters although it is 7 bytes in UTF-8.
    EXPECT_EQ(rs.actualSize(QStringLiteral("City")), 6);

    // Appending to stored bytes keeps them in front; until saved, the record reads what it holds now.
    rs.appendChunk("ABC");
    rs.appendChunk("DEF");
    // Pending appends follow the stored ten bytes, so 12 bytes read 0123456789AB and the size is
    // 16 before saving.
    EXPECT_EQ(rs.getChunk(12), QByteArray("0123456789AB"));
    EXPECT_EQ(rs.actualSize(QStringLiteral("Photo")), 16);
    rs.update();
    EXPECT_EQ(rs.getChunk(100), QByteArray("0123456789ABCDEF"));
    EXPECT_EQ(rs.actualSize(QStringLiteral("Photo")), 16);

    rs.addNew();
    // A new record starts with no bytes.
    EXPECT_EQ(rs.actualSize(QStringLiteral("Photo")), 0);
    EXPECT_EQ(rs.getChunk(10), QByteArray());
    rs.appendChunk("xyz");
    EXPECT_EQ(rs.actualSize(QStringLiteral("Photo")), 3);
    EXPECT_EQ(rs.getChunk(2), QByteArray("xy"));
    // Cancelling discards the new record and its appended bytes.
    rs.cancelUpdate();
}

TEST(RecordSetOrder, SortedByTheUsersCollationWithoutRegardToCase) {
    // The default locale, restored at the end so later tests are not affected.
    const QLocale saved;
    const QStringList plain = {"banana", "Zebra", "apple pie", "Cherry", "Apple", "fig", "10", "9"};
    // In the C locale, digits come before letters and 10 before 9 as text, and case is ignored, so
    // Apple comes before apple pie.
    const QStringList plainSorted = {"10", "9", "Apple", "apple pie", "banana", "Cherry", "fig", "Zebra"};
    const struct {
        QLocale locale;
        QStringList inserted;
        QStringList sorted;
    } rows[] = {
        {QLocale::c(), plain, plainSorted},
        {QLocale(QLocale::English, QLocale::UnitedStates),
         plain + QStringList{"éclair", "eagle"},
         {"10", "9", "Apple", "apple pie", "banana", "Cherry", "eagle", "éclair", "fig", "Zebra"}},
    };
    for (const auto& r : rows) {
        // Sets the default locale whose collation the sorted set is expected to follow.
        QLocale::setDefault(r.locale);
        TestProgram program;
        for (const QString& n : r.inserted)
            program.addPicture(n, "x", "JPG");
        EXPECT_EQ(namesOf(db::RecordSet(over(program.openPictureFile()), db::RecordSource::pictures(true))), r.sorted)
            << r.locale.name().toStdString();
        // The unsorted set keeps the order in which the pictures were added.
        EXPECT_EQ(namesOf(db::RecordSet(over(program.openPictureFile()), db::RecordSource::pictures(false))),
                  r.inserted);
    }
    // Restores the locale saved at the start.
    QLocale::setDefault(saved);
}

TEST(RecordSetFilter, CategoryComparedWithoutRegardToCase) {
    TestProgram program;
    program.addPicture("one", "x", "JPG", "Cars");
    program.addPicture("two", "x", "JPG", "cars");
    program.addPicture("three", "x", "JPG", "Cars - German");
    program.addPicture("four", "x", "JPG");
    program.addPicture("five", "x", "JPG", "CARS");
    program.addPicture("six", "x", "JPG", " Cars");
    // cARS matches Cars, cars and CARS but not Cars - German or " Cars": the whole category is
    // compared, ignoring only case.
    EXPECT_EQ(namesOf(db::RecordSet(over(program.openPictureFile()), db::RecordSource::pictures(false, "cARS"))),
              (QStringList{"one", "two", "five"}));
    // The sorted set orders the three matches by picture name: five, one, two.
    EXPECT_EQ(namesOf(db::RecordSet(over(program.openPictureFile()), db::RecordSource::pictures(true, "Cars"))),
              (QStringList{"five", "one", "two"}));
    // A category no picture has gives an empty set.
    EXPECT_EQ(db::RecordSet(over(program.openPictureFile()), db::RecordSource::pictures(false, "Toys")).recordCount(),
              0);
}
