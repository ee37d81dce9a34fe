// What the record sets, the picture readers and the thumbnails rely on of a store, case by case over
// both kinds: the encrypted file and the server.
#include "support/db_failure.h"
#include "support/test_server.h"

#include "db/file_store.h"
#include "db/record_set.h"
#include "db/schema.h"
#include "db/server_store.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Kind = db::DbError::Kind;
using db::Table;

enum class StoreKind { File, Server };

// The bytes are fixed by seed and size, and a size of 0 gives an empty array. Because 29 is odd, i
// * 29 repeats every 256 bytes. The i / 1021 term breaks that repeat. For seed 0, byte 0 and byte
// 256 are both 0, but byte 1024 is 1, so reading the wrong part of a picture cannot pass as
// reading the right one.
QByteArray pictureBytes(int seed, qint64 size) {
    QByteArray b(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        b[i] = char((i * 29 + seed * 11 + i / 1021) & 0xff);
    return b;
}

// Looks up a column's position in the schema. RowChange::values and StoredRow::values are keyed by
// these positions.
int ordinal(Table t, const char* column) { return db::schema::ordinalOf(t, column); }

// Fixture run once for each StoreKind, as instantiated at the end of the file. SetUp gives every
// case a store of that kind. The cases count rows from nothing, so that store must hold no
// pictures yet.
class StoreCases : public ::testing::TestWithParam<StoreKind> {
  protected:
    void SetUp() override {
        if (GetParam() == StoreKind::Server) {
            REQUIRE_TEST_SERVER();
            server_ = std::make_unique<TestServerDatabase>();
            // Only the server kind needs server_. It is kept alive for as long as the collection's
            // store is used.
            store_ = server_->createCollection();
        } else {
            // The file kind writes a new database into the temporary directory, then opens it with
            // the same passphrase key.
            ASSERT_TRUE(dir_.isValid());
            const QString path = dir_.filePath(QStringLiteral("Corvanta.mdb"));
            const db::DatabaseKey key = db::DatabaseKey::passphrase(QStringLiteral("store test key"));
            db::schema::writeNewDatabase(path, key);
            store_ = db::FileStore::open(path, key);
        }
    }

    // Adds a picture with its bytes and, when given, its thumbnail; returns its ID.
    qint64 addPicture(const QString& name, const QByteArray& bytes, const db::Thumbnail* thumbnail = nullptr,
                      const QString& category = {}) {
        // photo and thumbnail point at the caller's objects, so those must outlive insertRow.
        db::RowChange change;
        change.values = {{ordinal(Table::Pictures, "PhotoDescription"), name},
                         {ordinal(Table::Pictures, "PhotoXtent"), QStringLiteral("JPG")},
                         {ordinal(Table::Pictures, "PhotoSize"), QString::number(bytes.size())}};
        // A default QString leaves Category unset, so listRows can report it as Null.
        if (!category.isNull()) change.values.emplace_back(ordinal(Table::Pictures, "Category"), category);
        change.photo = &bytes;
        change.thumbnail = thumbnail;
        return store_->insertRow(Table::Pictures, change).id;
    }

    // value() throws if the row is gone. Callers pass the result to updateRow as the version they
    // expect, or compare it to show that a refused update left the row untouched.
    qint64 versionOf(Table t, qint64 id) { return store_->readRow(t, id).value().version; }

    // Members are destroyed in reverse order. So store_ is closed before server_ goes and before
    // dir_ removes the database file.
    QTemporaryDir dir_;
    std::unique_ptr<TestServerDatabase> server_;
    std::shared_ptr<db::Store> store_;
};

// Every field keeps its text as given: Null apart from empty, apostrophes, every alphabet, the longest.
TEST_P(StoreCases, RecordsKeepEveryFieldAsGiven) {
    // Names come in position order, so the loop index doubles as the column's ordinal.
    const QStringList columns = db::schema::columnsOf(Table::Pictures);
    db::RowChange change;
    for (int i = 0; i < columns.size(); ++i) {
        // ID is left to the store to assign.
        if (columns[i] == QLatin1String("ID")) continue;
        // A column with a limit is filled exactly to it. Otherwise 3000 characters are used.
        const int limit = db::schema::maxLength(QStringLiteral("Pictures"), columns[i]);
        // The four texts cycle by column position (i % 4): quotes and apostrophes, an empty but
        // non-Null text, mixed alphabets, and the longest text. The empty one must read back as
        // empty, not Null.
        const QString texts[] = {QStringLiteral("O'Brien's \"%1\"").arg(columns[i]), QString(QLatin1String("")),
                                 QStringLiteral("Ωμέγα 日本 %1").arg(i), QString(limit > 0 ? limit : 3000, QChar(u'é'))};
        change.values.emplace_back(i, texts[i % 4]);
    }
    const qint64 id = store_->insertRow(Table::Pictures, change).id;
    const db::StoredRow row = store_->readRow(Table::Pictures, id).value();
    // The row read back holds every column, ID included.
    ASSERT_EQ(row.values.size(), size_t(columns.size()));
    for (const auto& [i, value] : change.values) {
        EXPECT_EQ(row.values[size_t(i)], value) << columns[i].toStdString();
        EXPECT_FALSE(row.values[size_t(i)].isNull()) << columns[i].toStdString();
    }
    EXPECT_EQ(row.values[size_t(ordinal(Table::Pictures, "ID"))].toLongLong(), id);

    // A change writes only what it names; an emptied field reads back as Null.
    db::RowChange edit;
    edit.values = {{ordinal(Table::Pictures, "Notes"), QVariant()}, {ordinal(Table::Pictures, "City"), "Zürich"}};
    // The update passes the version just read.
    store_->updateRow(Table::Pictures, id, row.version, edit);
    const db::StoredRow after = store_->readRow(Table::Pictures, id).value();
    EXPECT_TRUE(after.values[size_t(ordinal(Table::Pictures, "Notes"))].isNull());
    EXPECT_EQ(after.values[size_t(ordinal(Table::Pictures, "City"))], QStringLiteral("Zürich"));
    // Fields the edit does not name keep their earlier text.
    EXPECT_EQ(after.values[size_t(ordinal(Table::Pictures, "PhotoDescription"))],
              row.values[size_t(ordinal(Table::Pictures, "PhotoDescription"))]);
    // An ID past every assigned one reads as an empty optional.
    EXPECT_FALSE(store_->readRow(Table::Pictures, id + 1000));
}

// The list: IDs in order, names, and the category only when asked.
TEST_P(StoreCases, ListsRecordsInIdOrder) {
    // The first record gets the later name, so a list sorted by name would put it second. These
    // checks show the order is by ID.
    const qint64 a = addPicture(QStringLiteral("b second"), "x", nullptr, QStringLiteral("Cars"));
    const qint64 b = addPicture(QStringLiteral("a first"), "y");
    const std::vector<db::ListedRow> plain = store_->listRows(Table::Pictures, false);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0].id, a);
    EXPECT_EQ(plain[0].name, QStringLiteral("b second"));
    // Without the flag, the category stays Null even where one is stored.
    EXPECT_TRUE(plain[0].category.isNull());
    EXPECT_EQ(plain[1].id, b);
    const std::vector<db::ListedRow> withCategory = store_->listRows(Table::Pictures, true);
    EXPECT_EQ(withCategory[0].category, QStringLiteral("Cars"));
    EXPECT_TRUE(withCategory[1].category.isNull());

    // A new store already holds the default categories, listed in their own order.
    const std::vector<db::ListedRow> categories = store_->listRows(Table::Categories, false);
    ASSERT_EQ(categories.size(), size_t(db::schema::defaultCategories().size()));
    for (size_t i = 0; i < categories.size(); ++i)
        EXPECT_EQ(categories[i].name, db::schema::defaultCategories()[qsizetype(i)]);
    const std::vector<db::ListedRow> options = store_->listRows(Table::Options, false);
    // A new store also holds ten Options rows with IDs up to 10.
    ASSERT_EQ(options.size(), 10u);
    EXPECT_EQ(options.back().id, 10);
}

// Names are unique as the unique index compares them: case folded in every alphabet; Null is no name.
TEST_P(StoreCases, NamesAreUniqueWithoutRegardToCase) {
    addPicture(QStringLiteral("Ωμέγα Picture"), "1");
    const struct {
        const char* name;
        bool refused;
    } cases[] = {{"ωμέγα picture", true}, {"ΩΜΈΓΑ PICTURE", true}, {"Ωμέγα Picture 2", false}, {"Omega", false}};
    for (const auto& c : cases)
        EXPECT_EQ(dbFailure([&] { addPicture(QString::fromUtf8(c.name), "2"); }),
                  c.refused ? std::optional(Kind::DuplicateValue) : std::nullopt)
            << c.name;
    // Inserting an empty change twice leaves two Null names. These do not collide.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(dbFailure([&] { store_->insertRow(Table::Pictures, {}); }), std::nullopt) << "no name " << i;

    // A rename onto a name held already is refused and changes nothing.
    qint64 other = 0;
    // "Omega" was added by the last accepted case above.
    for (const db::ListedRow& row : store_->listRows(Table::Pictures, false))
        if (row.name == QLatin1String("Omega")) other = row.id;
    ASSERT_NE(other, 0);
    db::RowChange rename;
    rename.values = {{ordinal(Table::Pictures, "PhotoDescription"), QStringLiteral("ΩΜΈΓΑ picture")}};
    const qint64 before = versionOf(Table::Pictures, other);
    // The new name folds to the stored Greek name.
    EXPECT_EQ(dbFailure([&] { store_->updateRow(Table::Pictures, other, before, rename); }), Kind::DuplicateValue);
    // The version is unchanged, so the refused update wrote nothing.
    EXPECT_EQ(versionOf(Table::Pictures, other), before);
    EXPECT_EQ(store_->readRow(Table::Pictures, other)->values[size_t(ordinal(Table::Pictures, "PhotoDescription"))],
              QStringLiteral("Omega"));

    db::RowChange category;
    // This is refused, so the default categories hold this name in another case.
    category.values = {{ordinal(Table::Categories, "Description"), QStringLiteral("cars - JAPANESE")}};
    EXPECT_EQ(dbFailure([&] { store_->insertRow(Table::Categories, category); }), Kind::DuplicateValue);
}

// A picture's bytes come back whole and in part, together or part by part, at every size around the
// size of a stored part; replaced bytes replace them all.
TEST_P(StoreCases, PictureBytesComeBackByteForByte) {
    // The server's part size sets the sizes for both kinds.
    constexpr qint64 part = db::ServerStore::kPartSize;
    // The sizes are 0, one byte, either side of one part, and 3 * part + 5, which spans four parts
    // with 5 bytes in the last.
    for (const qint64 size : {qint64(0), qint64(1), part - 1, part, part + 1, 3 * part + 5}) {
        SCOPED_TRACE(size);
        // size % 97 gives each picture its own seed.
        const QByteArray bytes = pictureBytes(int(size % 97), size);
        const qint64 id = addPicture(QStringLiteral("size %1").arg(size), bytes);
        EXPECT_EQ(store_->photoLength(id), size);
        // A limit above the length returns just the stored bytes.
        EXPECT_EQ(store_->readPhoto(id, size + 10, db::PartReads::Together), bytes);
        EXPECT_EQ(store_->readPhoto(id, size, db::PartReads::OneByOne), bytes);
        // A limit of part + 3 ends 3 bytes into the second part. bytes.left(limit) is the whole
        // array whenever limit exceeds the size.
        for (const qint64 limit : {qint64(0), qint64(7), part + 3})
            EXPECT_EQ(store_->readPhoto(id, limit), bytes.left(limit)) << limit;
        const std::optional<db::StoredPicture> stored = store_->readStoredPicture(id);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->type, QStringLiteral("JPG"));
        EXPECT_EQ(stored->bytes, bytes);
    }
    // The highest ID is the 3 * part + 5 picture from the loop's last pass.
    const qint64 id = store_->listRows(Table::Pictures, false).back().id;
    const QByteArray shorter = pictureBytes(5, part / 2);
    db::RowChange replace;
    replace.photo = &shorter;
    store_->updateRow(Table::Pictures, id, versionOf(Table::Pictures, id), replace);
    // The limit is far above the old length, so only shorter coming back shows that no old tail
    // remains.
    EXPECT_EQ(store_->readPhoto(id, 10 * part), shorter);
    EXPECT_FALSE(store_->readPictureFacts(id + 1000));
}

// A thumbnail is stored with its picture, replaced, and goes with it; a batch for a picture that is
// gone is refused whole.
TEST_P(StoreCases, ThumbnailsGoWithTheirPictures) {
    // The thumbnail is 70000 bytes, larger than a typical small thumbnail.
    const db::Thumbnail first{4000, 3000, pictureBytes(1, 70000)};
    const qint64 a = addPicture(QStringLiteral("a"), "aa", &first);
    const qint64 b = addPicture(QStringLiteral("b"), "bb");
    ASSERT_TRUE(store_->findThumbnail(a));
    EXPECT_EQ(store_->findThumbnail(a)->jpeg, first.jpeg);
    EXPECT_EQ(store_->findThumbnail(a)->width, 4000);
    EXPECT_FALSE(store_->findThumbnail(b));

    // One batch replaces a's thumbnail and gives b its first. b's has an empty jpeg, which reads
    // back empty.
    store_->putThumbnails({{a, {30, 20, "smaller"}}, {b, {1, 2, {}}}});
    EXPECT_EQ(store_->findThumbnail(a)->jpeg, QByteArray("smaller"));
    EXPECT_EQ(store_->findThumbnail(b)->height, 2);
    EXPECT_TRUE(store_->findThumbnail(b)->jpeg.isEmpty());

    // b + 1000 names no picture, so the whole batch fails.
    EXPECT_NE(dbFailure([&] { store_->putThumbnails({{b, {9, 9, "new"}}, {b + 1000, {1, 1, "none"}}}); }),
              std::nullopt);
    // Width 1 is still b's earlier thumbnail, so the new entry for b was not kept either.
    EXPECT_EQ(store_->findThumbnail(b)->width, 1) << "all or none";

    store_->deleteRow(Table::Pictures, a);
    EXPECT_FALSE(store_->findThumbnail(a));
    EXPECT_FALSE(store_->readRow(Table::Pictures, a));
    // A deleted picture reports a length of 0, not a failure.
    EXPECT_EQ(store_->photoLength(a), 0);
    EXPECT_EQ(dbFailure([&] { store_->deleteRow(Table::Pictures, a); }), std::nullopt) << "gone already";
}

// A copy keeps its source's IDs, and later records are numbered past them.
TEST_P(StoreCases, RecordsMayKeepTheIdsTheyHadElsewhere) {
    db::RowChange kept;
    // A preset ID is kept as given.
    kept.id = 50;
    kept.values = {{ordinal(Table::Pictures, "PhotoDescription"), QStringLiteral("fifty")}};
    EXPECT_EQ(store_->insertRow(Table::Pictures, kept).id, 50);
    // The next assigned ID continues above the kept one.
    EXPECT_GT(addPicture(QStringLiteral("after"), "x"), 50);
    db::RowChange category;
    category.id = 7000;
    category.values = {{ordinal(Table::Categories, "Description"), QStringLiteral("Kept")}};
    EXPECT_EQ(store_->insertRow(Table::Categories, category).id, 7000);
}

// A reader on its own connection sees what was committed.
TEST_P(StoreCases, AReaderSeesWhatWasSaved) {
    const QByteArray bytes = pictureBytes(3, 2 * db::ServerStore::kPartSize + 17);
    const qint64 id = addPicture(QStringLiteral("shared"), bytes);
    // The reader is a separate Store from openReader. It reads the parts one by one.
    const std::shared_ptr<db::Store> reader = store_->openReader();
    EXPECT_EQ(reader->readPhoto(id, bytes.size(), db::PartReads::OneByOne), bytes);
    // The size comes back as the text written by addPicture.
    EXPECT_EQ(reader->readPictureFacts(id)->size, QString::number(bytes.size()));
}

// The record set over either store: positions, Find, edits saved on leaving, the picture with it.
TEST_P(StoreCases, RecordSetsWorkTheSameOverIt) {
    // With true, the set reads in name order without regard to case: apple, Mango, Zebra.
    // Positions count from 1.
    db::RecordSet rs(store_, db::RecordSource::pictures(true));
    for (const char* name : {"Zebra", "apple", "Mango"}) {
        // Each pass adds a record, names it, gives it a chunk of bytes and a thumbnail, then saves
        // with update.
        rs.addNew();
        rs.setValue(QStringLiteral("PhotoDescription"), QString::fromLatin1(name));
        rs.appendChunk(QByteArray(name));
        rs.setThumbnail({1, 1, QByteArray(name)});
        rs.update();
    }
    db::RecordSet sorted(store_, db::RecordSource::pictures(true));
    ASSERT_EQ(sorted.recordCount(), 3);
    EXPECT_EQ(sorted.nameAt(1), QStringLiteral("apple"));
    EXPECT_EQ(sorted.nameAt(3), QStringLiteral("Zebra"));
    // "ANG" matches "Mango" without regard to case and makes it the current record.
    ASSERT_TRUE(sorted.find(db::Criterion::nameContains(QStringLiteral("ANG"))));
    EXPECT_EQ(sorted.getChunk(100), QByteArray("Mango"));
    EXPECT_EQ(store_->findThumbnail(sorted.currentId())->jpeg, QByteArray("Mango"));
    // This setValue starts an edit. moveFirst saves it, so isEditing is false afterwards.
    sorted.setValue(QStringLiteral("Notes"), QStringLiteral("ripe"));
    sorted.moveFirst();
    EXPECT_FALSE(sorted.isEditing());
    sorted.moveLast();
    // Last then previous lands back on Mango, the middle of three.
    sorted.movePrevious();
    EXPECT_EQ(sorted.value(QStringLiteral("Notes")).toString(), QStringLiteral("ripe"));
    sorted.deleteCurrent();
    // A new set over the same store sees the delete.
    EXPECT_EQ(db::RecordSet(store_, db::RecordSource::pictures(false)).recordCount(), 2);
}

// The name generator suffixes each case with File or Server.
INSTANTIATE_TEST_SUITE_P(Stores, StoreCases, ::testing::Values(StoreKind::File, StoreKind::Server),
                         [](const auto& p) { return p.param == StoreKind::File ? "File" : "Server"; });

} // namespace
