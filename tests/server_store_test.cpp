// The collection on a server: several desks at once, values sealed before they leave, damage refused,
// a server that goes away and comes back, and addresses and logins that do not serve.
#include "support/db_failure.h"
#include "support/test_server.h"

#include "db/pg_connection.h"
#include "db/record_set.h"
#include "db/schema.h"
#include "db/server_store.h"

#include <QDirIterator>
#include <QFile>
#include <QCryptographicHash>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

using Kind = db::DbError::Kind;
using db::Table;

int ordinal(const char* column) { return db::schema::ordinalOf(Table::Pictures, column); }

qint64 addPicture(db::Store& store, const QString& name, const QByteArray& bytes,
                  const db::Thumbnail* thumbnail = nullptr, const QString& notes = {}) {
    db::RowChange change;
    change.values = {{ordinal("PhotoDescription"), name},
                     {ordinal("PhotoXtent"), QStringLiteral("JPG")},
                     {ordinal("PhotoSize"), QString::number(bytes.size())},
                     {ordinal("Notes"), notes.isNull() ? QVariant() : QVariant(notes)}};
    change.photo = &bytes;
    change.thumbnail = thumbnail;
    return store.insertRow(Table::Pictures, change).id;
}

db::RowChange notes(const QString& text) {
    db::RowChange change;
    change.values = {{ordinal("Notes"), text}};
    return change;
}

QString notesOf(db::Store& store, qint64 id) {
    return store.readRow(Table::Pictures, id).value().values[size_t(ordinal("Notes"))].toString();
}

// Two desks on one collection: a save made on an older version of the record is refused, whatever
// the other desk did, and nothing of it is written.
TEST(ServerDesks, ASaveOverAnotherDesksChangeIsRefused) {
    REQUIRE_TEST_SERVER();
    TestServerDatabase database;
    const auto first = database.createCollection();
    const auto second = database.openCollection();
    const qint64 id = addPicture(*first, QStringLiteral("shared"), "x");
    const qint64 read = first->readRow(Table::Pictures, id)->version;

    const qint64 saved = second->updateRow(Table::Pictures, id, read, notes(QStringLiteral("second desk"))).version;
    EXPECT_GT(saved, read);
    EXPECT_EQ(dbFailure([&] { first->updateRow(Table::Pictures, id, read, notes(QStringLiteral("first desk"))); }),
              Kind::Conflict);
    EXPECT_EQ(notesOf(*first, id), QStringLiteral("second desk"));
    const QByteArray bytes("new bytes");
    db::RowChange photo;
    photo.photo = &bytes;
    EXPECT_EQ(dbFailure([&] { first->updateRow(Table::Pictures, id, read, photo); }), Kind::Conflict);
    EXPECT_EQ(first->readPhoto(id, 100), QByteArray("x"));
    // Read again, the first desk's save goes through.
    EXPECT_GT(first->updateRow(Table::Pictures, id, saved, notes(QStringLiteral("first desk"))).version, saved);
    EXPECT_EQ(notesOf(*second, id), QStringLiteral("first desk"));

    second->deleteRow(Table::Pictures, id);
    EXPECT_EQ(dbFailure([&] { first->updateRow(Table::Pictures, id, saved + 1, notes(QStringLiteral("gone"))); }),
              Kind::NoCurrentRecord);
    EXPECT_FALSE(first->readRow(Table::Pictures, id));
}

// A record set whose save meets another desk's change keeps the edits; taken out, they leave the
// other desk's values showing, and set again they are saved over them.
TEST(ServerDesks, ARefusedEditIsKeptAndOfferedAgain) {
    REQUIRE_TEST_SERVER();
    TestServerDatabase database;
    const auto first = database.createCollection();
    const auto second = database.openCollection();
    const qint64 id = addPicture(*first, QStringLiteral("shared"), "x", nullptr, QStringLiteral("before"));

    db::RecordSet rs(first, db::RecordSource::pictures(false));
    rs.setValue(QStringLiteral("Notes"), QStringLiteral("mine"));
    rs.setValue(QStringLiteral("City"), QStringLiteral("Bern"));
    const qint64 version = second->readRow(Table::Pictures, id)->version;
    second->updateRow(Table::Pictures, id, version, notes(QStringLiteral("theirs")));

    EXPECT_EQ(dbFailure([&] { rs.update(); }), Kind::Conflict);
    EXPECT_TRUE(rs.isEditing());
    EXPECT_EQ(dbFailure([&] { rs.moveNext(); }), Kind::Conflict) << "a move does not drop the edits";
    EXPECT_EQ(rs.absolutePosition(), 1);
    const std::map<int, QVariant> mine = rs.takeEdits();
    EXPECT_FALSE(rs.isEditing());
    EXPECT_EQ(rs.value(QStringLiteral("Notes")).toString(), QStringLiteral("theirs"));
    EXPECT_TRUE(rs.value(QStringLiteral("City")).isNull());
    ASSERT_EQ(mine.size(), 2u);
    for (const auto& [field, value] : mine)
        rs.setValue(field, value);
    rs.update();
    EXPECT_EQ(notesOf(*second, id), QStringLiteral("mine"));
}

// What other desks add, change and remove is announced; a desk does not hear its own changes.
TEST(ServerDesks, ChangesOfOtherDesksAreAnnounced) {
    REQUIRE_TEST_SERVER();
    TestServerDatabase database;
    const auto mine = database.createCollection();
    const auto other = database.openCollection();
    db::ChangeWatch& watch = *mine->watchChanges();
    QSignalSpy heard(&watch, &db::ChangeWatch::changed);
    const auto wait = [&](qsizetype count) { return QTest::qWaitFor([&] { return heard.size() >= count; }, 5000); };

    addPicture(*mine, QStringLiteral("my own"), "m");
    const qint64 id = addPicture(*other, QStringLiteral("theirs"), "t");
    ASSERT_TRUE(wait(1));
    other->updateRow(Table::Pictures, id, other->readRow(Table::Pictures, id)->version, notes(QStringLiteral("n")));
    other->deleteRow(Table::Pictures, id);
    db::RowChange category;
    category.values = {{db::schema::nameOrdinal(Table::Categories), QStringLiteral("New")}};
    const qint64 categoryId = other->insertRow(Table::Categories, category).id;
    ASSERT_TRUE(wait(4));
    QTest::qWait(200);
    ASSERT_EQ(heard.size(), 4) << "my own change is not announced to me";
    const std::pair<Table, qint64> expected[] = {
        {Table::Pictures, id}, {Table::Pictures, id}, {Table::Pictures, id}, {Table::Categories, categoryId}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(heard[i][0].value<db::RecordSource::Table>(), expected[i].first) << i;
        EXPECT_EQ(heard[i][1].toLongLong(), expected[i].second) << i;
    }
}

// The server keeps sealed bytes only: a picture's bytes, its name and a detail are found neither in
// the server's files nor in a dump of the database; a value kept in the clear beside them is.
TEST(ServerSealing, PicturesNamesAndDetailsAreFoundNowhereOnTheServer) {
    REQUIRE_TEST_SERVER();
    TestCluster cluster;
    ASSERT_TRUE(cluster.started());
    TestServerDatabase database(cluster.adminUrl());
    const auto store = database.createCollection();
    const QByteArray pictureMarker = "PICTURE-BYTES-7f3a9c21-" + QByteArray(5000, 'p');
    const QString nameMarker = QStringLiteral("Röntgen Knie links 8d41b");
    const QString detailMarker = QStringLiteral("Allergie Penicillin 52e6c");
    const db::Thumbnail thumbnail{10, 10, "THUMBNAIL-61c2e"};
    addPicture(*store, nameMarker, pictureMarker, &thumbnail, detailMarker);
    // A control: the same scan finds a value the server holds in the clear.
    const QByteArray control = "CLEAR-CONTROL-0b7e4";
    store->connection().exec("CREATE TABLE public.control (t text)");
    store->connection().exec("INSERT INTO public.control VALUES ($1)", {db::PgParam::text(QString::fromLatin1(control))});
    db::PgConnection::open(db::ServerAddress::parse(cluster.adminUrl()))->exec("CHECKPOINT");

    const QList<QByteArray> secrets = {pictureMarker.left(40), nameMarker.toUtf8(), detailMarker.toUtf8(),
                                       "THUMBNAIL-61c2e"};
    std::map<QByteArray, int> found;
    qint64 scanned = 0;
    for (QDirIterator it(cluster.dataFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = f.readAll();
        scanned += bytes.size();
        for (const QByteArray& s : secrets + QList<QByteArray>{control})
            if (bytes.contains(s)) ++found[s];
    }
    EXPECT_GT(scanned, 1000000);
    EXPECT_GT(found[control], 0) << "the scan finds what is kept in the clear";
    for (const QByteArray& s : secrets)
        EXPECT_EQ(found[s], 0) << s.toStdString();

    QProcess dump;
    dump.start(postgresProgram(QStringLiteral("pg_dump")), {QStringLiteral("--dbname=") + database.url()});
    ASSERT_TRUE(dump.waitForFinished(60000));
    ASSERT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
    const QByteArray dumped = dump.readAllStandardOutput();
    EXPECT_TRUE(dumped.contains(control));
    EXPECT_TRUE(dumped.contains("corvanta.pictures"));
    for (const QByteArray& s : secrets)
        EXPECT_FALSE(dumped.contains(s)) << s.toStdString();
    // bytea is dumped as hex: the picture's bytes are not there in that form either.
    EXPECT_FALSE(dumped.contains(pictureMarker.left(40).toHex()));
}

// Someone with access to the database moves sealed values between places: every read refuses them as
// damage, the list leaves out a record whose name is not its own, and the damage check lists it.
TEST(ServerSealing, AValueMovedToAnotherPlaceIsRefused) {
    REQUIRE_TEST_SERVER();
    const struct {
        const char* what;
        const char* sql; // $1: the record damaged, $2: the record its value came from
        bool listed;     // the record still shows in the list
    } moves[] = {
        {"name from another record",
         "UPDATE corvanta.pictures SET photodescription = (SELECT photodescription FROM corvanta.pictures WHERE id "
         "= $2) WHERE id = $1",
         false},
        {"detail from another record",
         "UPDATE corvanta.pictures SET notes = (SELECT notes FROM corvanta.pictures WHERE id = $2) WHERE id = $1",
         true},
        {"detail from another field", "UPDATE corvanta.pictures SET notes = city WHERE id = $1 AND $2 > 0", true},
        {"a part from another picture",
         "UPDATE corvanta.picture_parts SET data = (SELECT data FROM corvanta.picture_parts WHERE id = $2 AND part = "
         "0) WHERE id = $1 AND part = 0",
         true},
        {"parts swapped",
         "UPDATE corvanta.picture_parts p SET data = q.data FROM corvanta.picture_parts q WHERE p.id = $1 AND q.id = "
         "$1 AND p.part < 2 AND q.part = 1 - p.part AND $2 > 0",
         true},
        {"last part removed",
         "DELETE FROM corvanta.picture_parts WHERE id = $1 AND part = 1 AND $2 > 0", true},
        {"thumbnail of another picture",
         "UPDATE corvanta.thumbnails SET data = (SELECT data FROM corvanta.thumbnails WHERE id = $2) WHERE id = $1",
         true},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.what);
        TestServerDatabase database;
        const auto store = database.createCollection();
        const QByteArray bytes(int(1.5 * db::ServerStore::kPartSize), 'b');
        const db::Thumbnail thumbnail{1, 1, "t"};
        const qint64 source = addPicture(*store, QStringLiteral("source"), bytes, &thumbnail, QStringLiteral("n1"));
        const qint64 damaged = addPicture(*store, QStringLiteral("damaged"), bytes, &thumbnail, QStringLiteral("n2"));
        store->connection().exec(m.sql, {db::PgParam::integer(damaged), db::PgParam::integer(source)});

        const auto again = database.openCollection();
        const auto failure = [&]() -> std::optional<Kind> {
            for (auto read : std::initializer_list<std::function<void()>>{
                     [&] { again->readRow(Table::Pictures, damaged); }, [&] { again->readPhoto(damaged, bytes.size()); },
                     [&] { again->readPhoto(damaged, bytes.size(), db::PartReads::OneByOne); },
                     [&] { again->findThumbnail(damaged); }})
                if (auto k = dbFailure(read)) return k;
            return std::nullopt;
        }();
        EXPECT_EQ(failure, Kind::Damaged);
        std::set<qint64> listed;
        for (const db::ListedRow& row : again->listRows(Table::Pictures, true))
            listed.insert(row.id);
        EXPECT_EQ(listed.count(damaged) == 1, m.listed);
        EXPECT_EQ(listed.count(source), 1u);
        EXPECT_EQ(again->readPhoto(source, bytes.size()), bytes) << "the other record is untouched";

        const db::DamageReport report = again->checkForDamage();
        ASSERT_EQ(report.pictures.size(), 1u);
        EXPECT_EQ(report.pictures[0].id, damaged);
        EXPECT_EQ(report.pictures[0].name, m.listed ? QStringLiteral("damaged") : QString());
    }
}

void addNumbered(db::Store& store, int count, const QString& prefix) {
    db::PgTransaction tx(static_cast<db::ServerStore&>(store).connection());
    for (int i = 0; i < count; ++i) {
        db::RowChange change;
        change.values = {{ordinal("PhotoDescription"), QStringLiteral("%1 %2").arg(prefix).arg(i)},
                         {ordinal("Category"), QStringLiteral("Kategorie %1").arg(i % 7)}};
        store.insertRow(Table::Pictures, change);
    }
    tx.commit();
}

// A long list (opened by two threads) comes whole and in order, less a record whose name is not its
// own: read record by record, and from the list kept on the server when the record changed since.
TEST(ServerSealing, ALongListComesWholeAndInOrder) {
    REQUIRE_TEST_SERVER();
    TestServerDatabase database;
    const auto store = database.createCollection();
    constexpr int kCount = 2600;
    addNumbered(*store, kCount, QStringLiteral("Bild"));
    const std::vector<db::ListedRow> whole = store->listRows(Table::Pictures, true);
    ASSERT_EQ(whole.size(), size_t(kCount));
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(whole[size_t(i)].name, QStringLiteral("Bild %1").arg(i));
        EXPECT_EQ(whole[size_t(i)].category, QStringLiteral("Kategorie %1").arg(i % 7));
    }
    const qint64 moved = whole[kCount - 10].id;
    for (const char* kept : {"UPDATE corvanta.pictures SET changed = nextval('corvanta.picture_changes') WHERE id = $1",
                             "DELETE FROM corvanta.kept_list WHERE $1 > 0"}) {
        SCOPED_TRACE(kept);
        store->connection().exec("UPDATE corvanta.pictures SET category = (SELECT category FROM corvanta.pictures "
                                 "WHERE id = $2) WHERE id = $1",
                                 {db::PgParam::integer(moved), db::PgParam::integer(whole[3].id)});
        store->connection().exec(kept, {db::PgParam::integer(moved)});
        const auto again = database.openCollection();
        const std::vector<db::ListedRow> less = again->listRows(Table::Pictures, true);
        ASSERT_EQ(less.size(), size_t(kCount - 1));
        EXPECT_EQ(again->unreadableRowsListed(), 1);
        EXPECT_TRUE(std::none_of(less.begin(), less.end(), [&](const db::ListedRow& r) { return r.id == moved; }));
    }
}

// The list kept on the server follows what every desk does after it was kept, and one that was
// altered or replaced by an older one is read past: the list is always the collection's own.
TEST(ServerSealing, TheKeptListFollowsEveryDesk) {
    REQUIRE_TEST_SERVER();
    TestServerDatabase database;
    const auto first = database.createCollection();
    addNumbered(*first, 2100, QStringLiteral("Bild"));
    const auto truth = [&] {
        std::map<qint64, QString> names;
        for (const db::ListedRow& row : first->listRows(Table::Pictures, true))
            names[row.id] = row.name + QLatin1Char('/') + row.category;
        return names;
    };
    const auto keptThrough = [&] {
        const db::PgResult r = first->connection().exec("SELECT through FROM corvanta.kept_list");
        return r.rows() == 1 ? r.int64(0, 0) : -1;
    };
    std::map<qint64, QString> expected = truth();
    ASSERT_EQ(expected.size(), 2100u);
    const qint64 firstList = keptThrough();
    ASSERT_GT(firstList, 0) << "a list this long is kept";
    const QByteArray firstSealed = first->connection().exec("SELECT sealed FROM corvanta.kept_list").bytes(0, 0).toByteArray();

    // Another desk adds, renames, recategorises and removes; one record goes and comes back with its ID.
    const auto second = database.openCollection();
    const qint64 added = addPicture(*second, QStringLiteral("neu"), "n");
    expected[added] = QStringLiteral("neu/");
    const qint64 renamed = expected.begin()->first, recategorised = std::next(expected.begin(), 5)->first;
    second->updateRow(Table::Pictures, renamed, 1, {{{ordinal("PhotoDescription"), QStringLiteral("umbenannt")}}});
    expected[renamed] = QStringLiteral("umbenannt/Kategorie 0");
    second->updateRow(Table::Pictures, recategorised, 1, {{{ordinal("Category"), QVariant()}}});
    expected[recategorised] = QStringLiteral("Bild 5/");
    const qint64 removed = std::next(expected.begin(), 9)->first, returned = std::next(expected.begin(), 10)->first;
    second->deleteRow(Table::Pictures, removed);
    expected.erase(removed);
    second->deleteRow(Table::Pictures, returned);
    db::RowChange back;
    back.id = returned;
    back.values = {{ordinal("PhotoDescription"), QStringLiteral("zurück")}};
    second->insertRow(Table::Pictures, back);
    expected[returned] = QStringLiteral("zurück/");

    EXPECT_EQ(truth(), expected);
    EXPECT_EQ(keptThrough(), firstList) << "a few changes are read on top of the kept list";

    const struct {
        const char* what;
        const char* sql;
    } tamperings[] = {
        {"the list altered", "UPDATE corvanta.kept_list SET sealed = set_byte(sealed, 40, get_byte(sealed, 40) # 1)"},
        {"its number lowered", "UPDATE corvanta.kept_list SET through = through - 1"},
        {"an older list put back", "UPDATE corvanta.kept_list SET sealed = $1"},
    };
    for (const auto& t : tamperings) {
        SCOPED_TRACE(t.what);
        first->connection().exec(t.sql, std::string_view(t.sql).find("$1") != std::string_view::npos
                                            ? std::vector<db::PgParam>{db::PgParam::bytes(firstSealed)}
                                            : std::vector<db::PgParam>{});
        EXPECT_EQ(truth(), expected);
        EXPECT_GT(keptThrough(), firstList) << "a list that fails its check is kept anew";
    }
}

// What opens a collection: only its own password (in any normal form), only a format this program
// knows, only a database that holds one; a second collection is never made over the first.
TEST(ServerHeader, OnlyTheOwnersPasswordAndAKnownFormatOpen) {
    REQUIRE_TEST_SERVER();
    TestServerDatabase database;
    database.createCollection();
    auto conn = database.connect();
    const db::ServerHeader header = db::server_collection::readHeader(*conn);
    EXPECT_FALSE(db::ServerStore::unlock(header, db::normalisedPassword(QStringLiteral("wrong"))));
    EXPECT_FALSE(db::ServerStore::unlock(header, db::normalisedPassword(TestServerDatabase::password().toUpper())));
    EXPECT_TRUE(db::ServerStore::unlock(header, db::normalisedPassword(TestServerDatabase::password())));
    // The wrapped key names its collection: another collection's header does not open with it.
    TestServerDatabase other;
    other.createCollection();
    db::ServerHeader foreign = db::server_collection::readHeader(*other.connect());
    foreign.wrappedKey = header.wrappedKey;
    EXPECT_FALSE(db::ServerStore::unlock(foreign, db::normalisedPassword(TestServerDatabase::password())));

    EXPECT_EQ(dbFailure([&] { database.createCollection(); }), Kind::Other);
    EXPECT_EQ(db::server_collection::readHeader(*conn).collectionId, header.collectionId);

    conn->exec("UPDATE corvanta.collection SET format = format + 1");
    try {
        db::server_collection::readHeader(*conn);
        FAIL() << "a newer format was read";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.kind(), Kind::NewerFormat);
        EXPECT_TRUE(e.description().contains(QStringLiteral("newer version"))) << e.description().toStdString();
    }
    TestServerDatabase empty;
    try {
        db::server_collection::readHeader(*empty.connect());
        FAIL() << "an empty database was read";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.kind(), Kind::Other);
        EXPECT_TRUE(e.description().contains(QStringLiteral("holds no Corvanta collection")));
    }
}

// Compaction on a server is its own VACUUM of the collection's tables: the space of removed pictures
// is free again, and every remaining record reads as before.
TEST(ServerHeader, CompactionIsTheServersVacuum) {
    REQUIRE_TEST_SERVER();
    TestServerDatabase database;
    const auto store = database.createCollection();
    const QByteArray bytes(4 * db::ServerStore::kPartSize, 'v');
    std::vector<qint64> ids;
    for (int i = 0; i < 6; ++i)
        ids.push_back(addPicture(*store, QStringLiteral("p%1").arg(i), bytes));
    for (int i = 0; i < 5; ++i)
        store->deleteRow(Table::Pictures, ids[size_t(i)]);
    const auto deadRows = [&] {
        return store->connection()
            .exec("SELECT n_dead_tup FROM pg_stat_user_tables WHERE schemaname = 'corvanta' AND relname = 'pictures'")
            .int64(0, 0);
    };
    db::server_collection::vacuum(store->connection());
    EXPECT_EQ(store->connection()
                  .exec("SELECT count(*) FROM pg_stat_user_tables WHERE schemaname = 'corvanta' AND last_vacuum IS "
                        "NOT NULL")
                  .int64(0, 0),
              store->connection().exec("SELECT count(*) FROM pg_tables WHERE schemaname = 'corvanta'").int64(0, 0))
        << "every table of the collection";
    EXPECT_EQ(deadRows(), 0);
    EXPECT_EQ(store->connection().exec("SELECT count(*) FROM corvanta.removed_pictures").int64(0, 0), 0)
        << "no list is kept that needs the removals";
    EXPECT_EQ(store->readPhoto(ids.back(), bytes.size()), bytes);
}

// A password of another normal form is the same password.
TEST(ServerHeader, PasswordsInEitherNormalFormOpen) {
    REQUIRE_TEST_SERVER();
    TestServerDatabase database;
    const QString composed = QStringLiteral("Cl\u00e9 \u00e0 Z\u00fcrich");
    const QString decomposed = composed.normalized(QString::NormalizationForm_D);
    ASSERT_NE(composed, decomposed);
    db::ServerStore::create(database.connect(), db::CollectionKey::generate(), db::normalisedPassword(decomposed),
                            TestServerDatabase::cost(), db::ServerStore::Contents::Template);
    const db::ServerHeader header = db::server_collection::readHeader(*database.connect());
    EXPECT_TRUE(db::ServerStore::unlock(header, db::normalisedPassword(composed)));
}

// A server that is not this machine is reached over TLS with its certificate checked unless the
// address says otherwise; an address is shown without its password.
TEST(ServerAddresses, NonLocalServersNeedVerifiedTls) {
    const struct {
        const char* url;
        const char* sslmode; // what is handed to libpq; "" for none (libpq's default)
        bool local;
    } cases[] = {
        {"postgresql://db.example.org/pictures", "verify-full", false},
        {"postgresql://db.example.org/pictures?sslmode=require", "require", false},
        {"postgresql://localhost/pictures", "", true},
        {"postgresql://127.0.0.1:5433/pictures", "", true},
        {"postgresql://[::1]/pictures", "", true},
        {"postgresql:///pictures?host=/run/postgresql", "", true},
        {"postgresql://localhost,db.example.org/pictures", "verify-full", false},
        {"postgresql://localhost/pictures?hostaddr=192.0.2.7", "verify-full", false},
    };
    for (const auto& c : cases) {
        const db::ServerAddress a = db::ServerAddress::parse(QString::fromLatin1(c.url));
        QByteArray sslmode;
        for (const auto& [k, v] : a.options())
            if (k == "sslmode") sslmode = v;
        EXPECT_EQ(sslmode, QByteArray(c.sslmode)) << c.url;
        EXPECT_EQ(a.isLocal(), c.local) << c.url;
    }
    const db::ServerAddress secret =
        db::ServerAddress::parse(QStringLiteral("postgresql://anna:s3cr%40t@db.example.org:6543/pictures"));
    EXPECT_EQ(secret.shown(), QStringLiteral("pictures on db.example.org:6543 as anna"));
    EXPECT_EQ(secret.localName(), QStringLiteral("pictures@db.example.org-6543"));
    for (const char* bad : {"not a url", "pictures", "postgresql://host/db?nosuchoption=1", "http://host/db"})
        EXPECT_EQ(dbFailure([&] { db::ServerAddress::parse(QString::fromLatin1(bad)); }), Kind::Other) << bad;
}

// A server that cannot be reached, or that refuses the login, says so; neither is taken for the other.
TEST(ServerAddresses, UnreachableAndRefusingServersSaySo) {
    REQUIRE_TEST_SERVER();
    TestServerDatabase database;
    QUrl refusedUser(database.url());
    QUrlQuery query(refusedUser);
    query.removeQueryItem(QStringLiteral("user"));
    query.addQueryItem(QStringLiteral("user"), QStringLiteral("nobody_here"));
    refusedUser.setQuery(query);
    QUrl missingDatabase(database.url());
    missingDatabase.setPath(QStringLiteral("/no_such_database"));
    const struct {
        QString url;
        Kind kind;
        const char* words;
    } cases[] = {
        {QStringLiteral("postgresql://127.0.0.1:1/pictures?connect_timeout=5"), Kind::ConnectionLost, "cannot be reached"},
        {refusedUser.toString(), Kind::Other, "refused the connection"},
        {missingDatabase.toString(), Kind::Other, "refused the connection"},
    };
    for (const auto& c : cases) {
        try {
            db::PgConnection::open(db::ServerAddress::parse(c.url));
            ADD_FAILURE() << "connected to " << c.url.toStdString();
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.url.toStdString() << ": " << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(QLatin1String(c.words))) << e.description().toStdString();
        }
    }
}

// The server restarts in the middle of a session: the change under way is lost whole and said so; the
// desk connects again by itself and carries on, and its watch tells of both.
TEST(ServerOutage, ARestartLosesTheChangeUnderWayAndNothingElse) {
    REQUIRE_TEST_SERVER();
    TestCluster cluster;
    ASSERT_TRUE(cluster.started());
    TestServerDatabase database(cluster.adminUrl());
    const auto store = database.createCollection();
    const qint64 kept = addPicture(*store, QStringLiteral("kept"), "k");
    db::ChangeWatch& watch = *store->watchChanges();
    QSignalSpy lost(&watch, &db::ChangeWatch::connectionLost);
    QSignalSpy back(&watch, &db::ChangeWatch::connectionBack);

    std::optional<Kind> failure;
    {
        db::PgTransaction tx(store->connection());
        store->connection().exec("INSERT INTO corvanta.categories (name_hash, description) VALUES ('\\x01', '\\x02')");
        ASSERT_TRUE(cluster.restart());
        failure = dbFailure([&] { addPicture(*store, QStringLiteral("half written"), "h"); });
    }
    ASSERT_EQ(failure, Kind::ConnectionLost);
    EXPECT_TRUE(lost.size() == 1 || lost.wait(5000));
    EXPECT_TRUE(back.size() == 1 || back.wait(5000));
    // Carried on: the same records, nothing of the change under way.
    EXPECT_EQ(store->readPhoto(kept, 10), QByteArray("k"));
    EXPECT_EQ(store->listRows(Table::Pictures, false).size(), 1u);
    EXPECT_EQ(store->listRows(Table::Categories, false).size(), size_t(db::schema::defaultCategories().size()));
    EXPECT_GT(addPicture(*store, QStringLiteral("after"), "a"), kept);
}

// A desk killed at any point of adding a picture leaves all of it or nothing of it.
TEST(ServerOutage, ADeskKilledWhileAddingLeavesNothingHalfDone) {
    REQUIRE_TEST_SERVER();
    TestServerDatabase database;
    database.createCollection();
    const auto run = [&](int point) {
        QProcess child;
        child.start(QStringLiteral(SERVER_CHILD), {QStringLiteral("add"), database.url(), QString::number(point)});
        EXPECT_TRUE(child.waitForFinished(60000));
        return std::pair{child.exitStatus(), QString::fromUtf8(child.readAllStandardOutput()).trimmed()};
    };
    const auto [status, counted] = run(0);
    ASSERT_EQ(status, QProcess::NormalExit);
    const int statements = counted.toInt();
    ASSERT_GE(statements, 8) << "begin, number, record, four parts, thumbnail, announce, commit";
    const auto store = database.openCollection();
    store->deleteRow(Table::Pictures, store->listRows(Table::Pictures, false).at(0).id);

    for (int point = 1; point <= statements; ++point) {
        SCOPED_TRACE(point);
        EXPECT_EQ(run(point).first, QProcess::CrashExit);
        const std::vector<db::ListedRow> rows = store->listRows(Table::Pictures, false);
        const qint64 parts =
            store->connection().exec("SELECT count(*) FROM corvanta.picture_parts").int64(0, 0);
        const qint64 thumbnails = store->connection().exec("SELECT count(*) FROM corvanta.thumbnails").int64(0, 0);
        // Killed before the commit was sent, nothing; the commit is the last statement.
        EXPECT_TRUE(rows.empty());
        EXPECT_EQ(parts, 0);
        EXPECT_EQ(thumbnails, 0);
    }
    ASSERT_EQ(run(statements + 1).first, QProcess::NormalExit) << "the point after the last statement";
    const std::vector<db::ListedRow> rows = store->listRows(Table::Pictures, false);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(store->readPhoto(rows[0].id, 1 << 30), QByteArray(int(3.5 * db::ServerStore::kPartSize), 'k'));
    EXPECT_EQ(store->findThumbnail(rows[0].id)->jpeg, QByteArray("thumbnail"));
}

// Two desks add pictures and edit the same records at once, 100 operations each: every picture added
// is there byte for byte, every save that went through built on the one before it (none was lost),
// and every save that met another desk's change was told so.
TEST(ServerDesks, TwoDesksAtOnceLoseNothing) {
    REQUIRE_TEST_SERVER();
    TestServerDatabase database;
    const auto store = database.createCollection();
    QStringList shared;
    std::map<qint64, qint64> firstVersion;
    for (int i = 0; i < 3; ++i) {
        const qint64 id = addPicture(*store, QStringLiteral("shared %1").arg(i), "s");
        shared << QString::number(id);
        firstVersion[id] = store->readRow(Table::Pictures, id)->version;
    }
    constexpr int kOperations = 120;
    std::vector<std::unique_ptr<QProcess>> desks;
    for (const char* desk : {"A", "B"}) {
        desks.push_back(std::make_unique<QProcess>());
        desks.back()->start(QStringLiteral(SERVER_CHILD), QStringList{QStringLiteral("race"), database.url(),
                                                                     QLatin1String(desk), QString::number(kOperations)} +
                                                              shared);
    }
    struct Edit {
        qint64 from, to;
        QString value;
    };
    std::map<qint64, std::vector<Edit>> edits;
    std::map<QString, QByteArray> added; // name: digest
    int conflicts = 0;
    for (auto& d : desks) {
        ASSERT_TRUE(d->waitForFinished(120000));
        ASSERT_EQ(d->exitCode(), 0) << d->readAllStandardError().toStdString();
        const QStringList lines = QString::fromUtf8(d->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.last(), QStringLiteral("done"));
        for (const QString& line : lines) {
            const QStringList f = line.split(QLatin1Char(' '));
            if (f[0] == QLatin1String("add"))
                added[f[2]] = f[3].toLatin1();
            else if (f[0] == QLatin1String("edit"))
                edits[f[1].toLongLong()].push_back({f[2].toLongLong(), f[3].toLongLong(), f[4]});
            else if (f[0] == QLatin1String("conflict"))
                ++conflicts;
        }
    }
    EXPECT_EQ(added.size(), size_t(kOperations));
    std::map<QString, qint64> ids;
    for (const db::ListedRow& row : store->listRows(Table::Pictures, false))
        ids[row.name] = row.id;
    for (const auto& [name, digest] : added) {
        ASSERT_TRUE(ids.count(name)) << name.toStdString();
        const QByteArray bytes = store->readPhoto(ids[name], 1 << 20);
        EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(), digest) << name.toStdString();
    }
    int saved = 0;
    for (auto& [id, list] : edits) {
        // The saves of a record form one chain of versions: each built on the one before.
        std::sort(list.begin(), list.end(), [](const Edit& a, const Edit& b) { return a.from < b.from; });
        qint64 expected = firstVersion[id];
        for (const Edit& e : list) {
            EXPECT_EQ(e.from, expected) << "record " << id << ": a save built on a version another save replaced";
            expected = e.to;
        }
        const db::StoredRow row = store->readRow(Table::Pictures, id).value();
        EXPECT_EQ(row.version, expected);
        EXPECT_EQ(row.values[size_t(ordinal("Notes"))].toString(), list.back().value);
        saved += int(list.size());
    }
    EXPECT_EQ(saved, kOperations) << "every edit went through in the end";
    // Printed so a run shows how often the desks met; a quiet machine may see few meetings.
    std::printf("conflicts reported: %d\n", conflicts);
}

} // namespace
