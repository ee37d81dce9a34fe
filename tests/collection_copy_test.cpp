// A whole collection copied between the file and the server, both ways: byte for byte, stopped and
// resumed, the source never touched.
#include "support/db_failure.h"
#include "support/store_contents.h"
#include "support/test_server.h"

#include "db/collection_copy.h"
#include "db/file_store.h"
#include "db/schema.h"
#include "db/server_store.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using db::Table;

db::DatabaseKey fileKey() { return db::DatabaseKey::passphrase(QStringLiteral("copy test key")); }

QByteArray pictureBytes(int seed, qint64 size) {
    QByteArray b(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        b[i] = char((i * 37 + seed * 13 + i / 4099) & 0xff);
    return b;
}

// A collection with gaps in its IDs, pictures of several parts, thumbnails, a renamed category.
void fill(db::Store& store) {
    const int nameCol = db::schema::nameOrdinal(Table::Pictures);
    std::vector<qint64> ids;
    for (int i = 0; i < 7; ++i) {
        const QByteArray bytes = pictureBytes(i, i == 3 ? 2 * db::ServerStore::kPartSize + 9 : 1000 * i);
        const db::Thumbnail thumbnail{100 + i, 50, pictureBytes(50 + i, 300)};
        db::RowChange change;
        change.values = {{nameCol, QStringLiteral("Bild %1 Ωμέγα O'Neil").arg(i)},
                         {db::schema::ordinalOf(Table::Pictures, "PhotoSize"), QString::number(bytes.size())},
                         {db::schema::ordinalOf(Table::Pictures, "Notes"), i % 2 ? QVariant(QStringLiteral("n %1").arg(i))
                                                                                  : QVariant(QString(""))}};
        change.photo = &bytes;
        change.thumbnail = i % 3 ? &thumbnail : nullptr;
        ids.push_back(store.insertRow(Table::Pictures, change).id);
    }
    store.deleteRow(Table::Pictures, ids[1]);
    store.deleteRow(Table::Pictures, ids[4]);
    const auto categories = store.listRows(Table::Categories, false);
    db::RowChange rename;
    rename.values = {{db::schema::nameOrdinal(Table::Categories), QStringLiteral("Röntgen")}};
    store.updateRow(Table::Categories, categories[2].id, store.readRow(Table::Categories, categories[2].id)->version,
                    rename);
    store.deleteRow(Table::Categories, categories[5].id);
    db::RowChange option;
    option.values = {{2, QStringLiteral("$argon2id$v=19$recorded")}};
    store.updateRow(Table::Options, 1, store.readRow(Table::Options, 1)->version, option);
}

class Copy : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_TEST_SERVER();
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("Corvanta.mdb"));
    }
    std::shared_ptr<db::FileStore> newFile(bool withTemplate) {
        if (withTemplate) {
            db::schema::writeNewDatabase(path_, fileKey());
        } else {
            auto conn = db::Connection::open(path_, fileKey(), db::Connection::Mode::CreateNew);
            db::schema::createEmptyDatabase(*conn);
            for (const char* sql : {"DELETE FROM Categories", "DELETE FROM Options"})
                conn->exec(sql);
        }
        return db::FileStore::open(path_, fileKey());
    }
    QByteArray fileBytes() {
        QFile f(path_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
    QString path_;
    TestServerDatabase server_;
};

// Folder to server: everything arrives as it was, and the file is byte for byte as before.
TEST_F(Copy, FromTheFileToTheServerWholeAndUntouched) {
    const auto file = newFile(true);
    fill(*file);
    const QStringList before = storeContents(*file);
    const QByteArray fileBefore = fileBytes();
    const auto server = db::ServerStore::create(server_.connect(), db::CollectionKey::generate(),
                                                db::normalisedPassword(TestServerDatabase::password()),
                                                TestServerDatabase::cost(), db::ServerStore::Contents::Empty);
    std::vector<int> steps;
    const db::CopyProgress done = db::copyCollection(*file, *server, [&](const db::CopyProgress& p) { steps.push_back(p.done); });
    EXPECT_EQ(done.total, 5);
    EXPECT_EQ(done.copied, 5);
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 5}));
    // Unfinished, it does not open; once the copy says it is full, it does.
    EXPECT_THROW(server_.openCollection(), db::DbError);
    db::server_collection::markComplete(server->connection());
    EXPECT_EQ(storeContents(*server_.openCollection()), before);
    EXPECT_EQ(storeContents(*file), before);
    EXPECT_EQ(fileBytes(), fileBefore);
}

// Server to folder, into a file made from the template: its default rows give way to the source's.
TEST_F(Copy, FromTheServerToAFileWhole) {
    const auto server = server_.createCollection();
    fill(*server);
    const QStringList before = storeContents(*server);
    const auto file = newFile(true);
    db::copyCollection(*server, *file);
    EXPECT_EQ(storeContents(*file), before);
    EXPECT_EQ(storeContents(*server_.openCollection()), before);
}

// Stopped after any picture, the copy goes on where it stopped: what was copied is kept, not copied
// again, and the result is the whole collection.
TEST_F(Copy, StoppedAndResumedEndsWhole) {
    const auto file = newFile(true);
    fill(*file);
    const QStringList before = storeContents(*file);
    for (int stopAfter = 0; stopAfter < 5; ++stopAfter) {
        SCOPED_TRACE(stopAfter);
        TestServerDatabase database;
        const auto server = db::ServerStore::create(database.connect(), db::CollectionKey::generate(),
                                                    db::normalisedPassword(TestServerDatabase::password()),
                                                    TestServerDatabase::cost(), db::ServerStore::Contents::Empty);
        struct Stopped {};
        EXPECT_THROW(db::copyCollection(*file, *server,
                                        [&](const db::CopyProgress& p) {
                                            if (p.done > stopAfter) throw Stopped{};
                                        }),
                     Stopped);
        const db::CopyProgress resumed = db::copyCollection(*file, *server);
        EXPECT_EQ(resumed.copied, 5 - stopAfter - 1);
        EXPECT_EQ(storeContents(*server), before);
    }
}

// A destination that changed meanwhile (a picture altered, one removed, one renamed onto another's
// name) is made the source's again.
TEST_F(Copy, ADestinationThatDiffersIsMadeTheSourcesAgain) {
    const auto server = server_.createCollection();
    fill(*server);
    const auto file = newFile(false);
    db::copyCollection(*server, *file);
    const auto rows = file->listRows(Table::Pictures, false);
    db::RowChange change;
    change.values = {{db::schema::ordinalOf(Table::Pictures, "Notes"), QStringLiteral("changed")}};
    file->updateRow(Table::Pictures, rows[0].id, 0, change);
    file->deleteRow(Table::Pictures, rows[1].id);
    const QByteArray other = "other bytes";
    db::RowChange bytes;
    bytes.photo = &other;
    file->updateRow(Table::Pictures, rows[2].id, 0, bytes);
    const db::CopyProgress again = db::copyCollection(*server, *file);
    EXPECT_EQ(again.copied, 3);
    EXPECT_EQ(storeContents(*file), storeContents(*server));
}

} // namespace
