// The collection's key: guarded memory, the password's seal, the key file, private files, the move
// of an older collection to a key of its own, and the settings file written whole under its key.
#include "support/db_failure.h"
#include "support/db_snapshot.h"
#include "support/test_pictures.h"
#include "support/test_program.h"

#include "app/form1.h"

#include "db/collection_key.h"
#include "db/collection_move.h"
#include "db/connection.h"
#include "db/database_files.h"
#include "db/db_error.h"
#include "db/guarded_bytes.h"
#include "db/key_file.h"
#include "db/keys.h"
#include "db/password_wrap.h"
#include "db/private_files.h"
#include "db/statement.h"
#include "db/thumbnail_store.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <set>
#include <sodium.h>
#include <sys/stat.h>

namespace {

using Kind = db::DbError::Kind;

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray bytesOf(const db::GuardedBytes& g) {
    const db::GuardedBytes::Read r(g);
    return QByteArray(r.chars(), qsizetype(r.size()));
}

db::GuardedBytes password(const QString& text) {
    return db::normalisedPassword(text);
}

bool opens(const QString& path, const db::DatabaseKey& key) {
    return !dbFailure([&] { db::Connection::open(path, key, db::Connection::Mode::ReadOnly); }).has_value();
}

// The reason a key file's bytes are refused for, or nothing when they are taken.
std::optional<QString> refusal(QByteArrayView bytes) {
    try {
        db::KeyFile::parse(bytes, QStringLiteral("Corvanta.key"));
    } catch (const db::KeyFileError& e) {
        return e.reason();
    }
    return std::nullopt;
}

// A sealed key file's bytes with its check sum made right again after edit.
QByteArray resealedCheckSum(QByteArray bytes, const std::function<void(QByteArray&)>& edit) {
    edit(bytes);
    bytes.chop(16);
    unsigned char sum[16];
    crypto_generichash(sum, sizeof sum, reinterpret_cast<const unsigned char*>(bytes.constData()),
                       std::size_t(bytes.size()), nullptr, 0);
    return bytes + QByteArray(reinterpret_cast<const char*>(sum), sizeof sum);
}

} // namespace

// ---------------------------------------------------------------- guarded memory

TEST(GuardedBytes, CopiesCompareAndRandomKeysDiffer) {
    const db::GuardedBytes a = db::GuardedBytes::random(32);
    const db::GuardedBytes b = db::GuardedBytes::random(32);
    EXPECT_FALSE(a == b);
    const db::GuardedBytes c = a.copy();
    EXPECT_TRUE(a == c);
    EXPECT_EQ(bytesOf(a), bytesOf(c));
    EXPECT_EQ(bytesOf(db::GuardedBytes::utf8(QStringLiteral("Ωμέγα"))), QStringLiteral("Ωμέγα").toUtf8());
    db::GuardedBytes moved = db::GuardedBytes::random(8);
    const QByteArray before = bytesOf(moved);
    db::GuardedBytes target = std::move(moved);
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(bytesOf(target), before);
}

// Between uses the bytes cannot be read at all: a read outside an access ends the process.
TEST(GuardedBytesDeathTest, UnreadableBetweenUses) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const db::GuardedBytes key = db::GuardedBytes::random(32);
    const unsigned char* at = nullptr;
    {
        const db::GuardedBytes::Read r(key);
        at = r.data();
        EXPECT_EQ(*static_cast<const volatile unsigned char*>(at + 31), r.data()[31]); // readable here
    }
    EXPECT_DEATH({ std::printf("%d\n", *static_cast<const volatile unsigned char*>(at)); }, "");
}

// ---------------------------------------------------------------- the password's seal

TEST(PasswordWrap, OnlyTheSamePasswordAndContextOpenTheSeal) {
    const db::GuardedBytes key = db::GuardedBytes::random(32);
    const QString nfc = QStringLiteral("Caf\u00e9 \u65e5\u672c"),
                  nfd = QStringLiteral("Cafe\u0301 \u65e5\u672c");
    ASSERT_NE(nfc, nfd);
    const db::WrappedKey sealed = db::wrapKey(key, password(nfd), db::PasswordCost::least(), "context");
    EXPECT_FALSE(sealed.sealed.contains(bytesOf(key)));
    const struct {
        const char* what;
        QString typed;
        QByteArray context;
        bool opens;
    } rows[] = {
        {"the same text", nfd, "context", true},
        {"its composed form", nfc, "context", true},
        {"another case", QStringLiteral("caf\u00e9 \u65e5\u672c"), "context", false},
        {"one character more", nfc + QLatin1Char(' '), "context", false},
        {"nothing", QString(), "context", false},
        {"another context", nfc, "other", false},
    };
    for (const auto& r : rows) {
        const std::optional<db::GuardedBytes> opened = db::unwrapKey(sealed, password(r.typed), r.context);
        EXPECT_EQ(opened.has_value(), r.opens) << r.what;
        if (opened) {
            EXPECT_TRUE(*opened == key) << r.what;
        }
    }
    // Any length and any characters.
    const QString longOne = QString(20000, QChar(0x0416)) + QStringLiteral("\U0001F511\t\n\"'");
    const db::WrappedKey long_ = db::wrapKey(key, password(longOne), db::PasswordCost::least(), {});
    EXPECT_TRUE(db::unwrapKey(long_, password(longOne), {}).has_value());
    EXPECT_FALSE(db::unwrapKey(long_, password(longOne.chopped(1)), {}).has_value());
    // Each seal has its own salt and nonce.
    const db::WrappedKey again = db::wrapKey(key, password(nfd), db::PasswordCost::least(), "context");
    EXPECT_NE(again.salt, sealed.salt);
    EXPECT_NE(again.sealed, sealed.sealed);
}

TEST(PasswordWrap, TheProgramsCostIsAtLeastModerateAndReadCostsAreBounded) {
    const db::PasswordCost standard = db::PasswordCost::standard();
    EXPECT_GE(standard.passes, std::uint64_t(crypto_pwhash_OPSLIMIT_MODERATE));
    EXPECT_GE(standard.memoryBytes, std::uint64_t(crypto_pwhash_MEMLIMIT_MODERATE));
    EXPECT_TRUE(standard.usable());
    EXPECT_TRUE(db::PasswordCost::least().usable());
    for (const db::PasswordCost& wrong :
         {db::PasswordCost{0, 1 << 20}, db::PasswordCost{3, 1024}, db::PasswordCost{1000, 1 << 20},
          db::PasswordCost{3, std::uint64_t(1) << 40}})
        EXPECT_FALSE(wrong.usable()) << wrong.passes << " " << wrong.memoryBytes;
}

// ---------------------------------------------------------------- the collection key

TEST(CollectionKey, TwoFileKeysFromOneRandomKey) {
    const db::CollectionKey key = db::CollectionKey::generate();
    const db::DatabaseKeys keys = key.databaseKeys();
    EXPECT_TRUE(keys.picture.isRaw());
    EXPECT_TRUE(keys.settings.isRaw());
    EXPECT_FALSE(keys.picture.text() == keys.settings.text());
    // The picture key is the collection key itself, as SQLCipher's raw key x'…'.
    const QByteArray text = bytesOf(keys.picture.text());
    EXPECT_EQ(text, "x'" + bytesOf(key.bytes()).toHex() + "'");
    EXPECT_EQ(bytesOf(keys.picture.hexDigits()), bytesOf(key.bytes()).toHex());
    // The settings key is derived, the same every time.
    EXPECT_TRUE(key.copy().databaseKeys().settings.text() == keys.settings.text());
    EXPECT_FALSE(db::CollectionKey::generate().databaseKeys().settings.text() == keys.settings.text());
}

// ---------------------------------------------------------------- the key file

TEST(KeyFile, OpenAndSealedFilesReadBack) {
    QTemporaryDir dir;
    EXPECT_FALSE(db::KeyFile::read(dir.path()).has_value());
    const db::CollectionKey key = db::CollectionKey::generate();

    db::KeyFile::withOpenKey(key.copy()).write(dir.path());
    std::optional<db::KeyFile> open = db::KeyFile::read(dir.path());
    ASSERT_TRUE(open.has_value());
    EXPECT_FALSE(open->needsPassword());
    EXPECT_TRUE(open->unlock()->bytes() == key.bytes());
    EXPECT_EQ(fileMode(db::files::keyFilePath(dir.path())), 0600);

    db::KeyFile::sealed(key, password("Geheimnis"), db::PasswordCost::least()).write(dir.path());
    const QByteArray sealedBytes = fileBytes(db::files::keyFilePath(dir.path()));
    EXPECT_FALSE(sealedBytes.contains(bytesOf(key.bytes())));
    std::optional<db::KeyFile> sealed = db::KeyFile::read(dir.path());
    ASSERT_TRUE(sealed.has_value());
    EXPECT_TRUE(sealed->needsPassword());
    EXPECT_EQ(sealed->cost(), db::PasswordCost::least());
    EXPECT_FALSE(sealed->unlock(password("geheimnis")).has_value());
    ASSERT_TRUE(sealed->unlock(password("Geheimnis")).has_value());
    EXPECT_TRUE(sealed->unlock(password("Geheimnis"))->bytes() == key.bytes());
    EXPECT_EQ(fileMode(db::files::keyFilePath(dir.path())), 0600);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Corvanta.key"});
}

// Damage anywhere, a file cut short or grown, another file and another version are all refused for
// a reason the log can name; none is taken for a wrong password.
TEST(KeyFile, DamagedTruncatedForeignAndUnknownFilesAreRefused) {
    const db::CollectionKey key = db::CollectionKey::generate();
    for (const bool sealedFile : {false, true}) {
        SCOPED_TRACE(sealedFile ? "sealed" : "open");
        const QByteArray good =
            sealedFile ? db::KeyFile::sealed(key, password("pw"), db::PasswordCost::least()).bytes()
                       : db::KeyFile::withOpenKey(key.copy()).bytes();
        ASSERT_EQ(refusal(good), std::nullopt);
        for (qsizetype at = 0; at < good.size(); ++at) {
            QByteArray flipped = good;
            flipped[at] = char(flipped[at] ^ 0x10);
            EXPECT_NE(refusal(flipped), std::nullopt) << "byte " << at;
        }
        for (qsizetype length = 0; length < good.size(); ++length)
            EXPECT_NE(refusal(good.first(length)), std::nullopt) << "cut to " << length;
        EXPECT_EQ(refusal(good + '\0'), QStringLiteral("it is truncated or too long (%1 bytes, %2 expected)")
                                            .arg(good.size() + 1)
                                            .arg(good.size()));
    }
    const QByteArray good = db::KeyFile::withOpenKey(key.copy()).bytes();
    QByteArray newer = good;
    qToLittleEndian<quint16>(2, newer.data() + 8);
    const struct {
        const char* what;
        QByteArray bytes;
        QString reason;
    } rows[] = {
        {"empty", {}, "it is not a Corvanta key file"},
        {"an ini file", "[Database]\nPictureKey=1234\n", "it is not a Corvanta key file"},
        {"a database", fileBytes(QStringLiteral(FIXTURES_DIR "/earlier_build.mdb")),
         "it is not a Corvanta key file"},
        {"a newer version", newer, "its version 2 is unknown to this program, which reads version 1"},
        {"a damaged byte of the key", QByteArray(good).replace(30, 1, "\x01"),
         "it is damaged (its check sum does not match)"},
        {"a sealed file whose cost is out of range",
         resealedCheckSum(db::KeyFile::sealed(key, password("pw"), db::PasswordCost::least()).bytes(),
                          [](QByteArray& b) { qToLittleEndian<quint64>(100000, b.data() + 12); }),
         "its password settings are out of range"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(refusal(r.bytes), r.reason) << r.what;
}

// A write that cannot happen (the pending file's name is taken by a folder, as a full disk or a
// read-only folder would refuse it) leaves the old file as it was.
TEST(KeyFile, AFailedWriteLeavesTheOldFile) {
    QTemporaryDir dir;
    db::KeyFile::withOpenKey(db::CollectionKey::generate()).write(dir.path());
    const QByteArray before = fileBytes(db::files::keyFilePath(dir.path()));
    ASSERT_TRUE(QDir().mkdir(db::private_files::pendingPath(db::files::keyFilePath(dir.path()))));
    EXPECT_EQ(dbFailure([&] { db::KeyFile::withOpenKey(db::CollectionKey::generate()).write(dir.path()); }),
              Kind::Other);
    EXPECT_EQ(fileBytes(db::files::keyFilePath(dir.path())), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Corvanta.key"});
}

// ---------------------------------------------------------------- private files

TEST(PrivateFiles, TheFolderAndTheProgramsFilesAreTightenedOthersLeftAlone) {
    QTemporaryDir dir;
    const QStringList own = {"Corvanta.mdb", "Settings.mdb", "Corvanta.key", "Corvanta.ini",
                             "Corvanta.mdb-journal"};
    for (const QString& name : own + QStringList{"Holiday.jpg"}) {
        ASSERT_TRUE(testpics::writeFile(dir.filePath(name), "x"));
        ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath(name)).constData(), 0664), 0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    EXPECT_TRUE(db::private_files::tighten(dir.path()));
    EXPECT_EQ(fileMode(dir.path()), 0700);
    for (const QString& name : own)
        EXPECT_EQ(fileMode(dir.filePath(name)), 0600) << name.toStdString();
    EXPECT_EQ(fileMode(dir.filePath("Holiday.jpg")), 0664);
    // Nothing to do the second time; a missing file is no failure.
    EXPECT_TRUE(db::private_files::tighten(dir.path()));
}

// ---------------------------------------------------------------- the settings file

// Killed between writing the settings file and renaming it into place: no Settings.mdb that no key
// opens is left, and the next start writes it whole and opens it.
TEST(SettingsFile, KilledBeforeItsRenameTheNextStartWritesItWhole) {
    TestProgram program;
    const QString templ = program.path("template.bin");
    ASSERT_TRUE(testpics::writeFile(templ, databaseTemplate()));
    QProcess child;
    child.start(QStringLiteral(KEY_CHILD), {"settings", program.folder(), templ});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().toStdString();
    const QString settings = db::files::settingsDatabasePath(program.folder());
    EXPECT_FALSE(QFile::exists(settings));
    ASSERT_TRUE(QFile::exists(db::private_files::pendingPath(settings)));
    // What was written under its key is whole; it only lacked its name.
    EXPECT_TRUE(opens(db::private_files::pendingPath(settings), TestProgram::settingsKey()));

    ASSERT_TRUE(QFile::remove(templ));
    program.start();
    ASSERT_TRUE(program.form().isVisible());
    EXPECT_TRUE(program.dialogs.messages.empty()) << program.dialogs.messageTexts().join('\n').toStdString();
    EXPECT_TRUE(opens(settings, TestProgram::settingsKey()));
    EXPECT_FALSE(QFile::exists(db::private_files::pendingPath(settings)));
    EXPECT_EQ(fileMode(settings), 0600);
}

// ---------------------------------------------------------------- the move of an older collection

namespace {

// An older collection (keys named in Corvanta.ini) with pictures of one and of several parts, their
// thumbnails, a category, a password record, settings of its own and another setting in the ini.
struct OlderCollection {
    TestProgram program{true, TestProgram::Keys::Older};

    OlderCollection() {
        const int sizes[] = {3 * 1024 * 1024 + 7, 40000, 1, 0};
        QList<qint64> ids;
        for (int i = 0; i < 4; ++i)
            ids << program.addPicture(QStringLiteral("Röntgen %1").arg(i), testpics::seededBytes(i, sizes[i]),
                                      "JPG");
        db::ThumbnailStore(program.openPictureFile()).put(ids[0], {30, 20, testpics::seededBytes(9, 900)});
        program.setPictureOption(2, QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA"));
        program.writeSettingsDatabase();
        program.setSetting(5, QStringLiteral("11500"));
        QSettings ini(db::files::keySettingsPath(program.folder()), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Programs/Paint"), QStringLiteral("pinta"));
    }
    QString folder() const { return program.folder(); }
    QString picturePath() const { return db::files::pictureDatabasePath(folder()); }
    QString settingsPath() const { return db::files::settingsDatabasePath(folder()); }
    std::pair<Snapshot, Snapshot> contents(const db::DatabaseKeys& keys) const {
        return {snapshot(*db::Connection::open(picturePath(), keys.picture)),
                snapshot(*db::Connection::open(settingsPath(), keys.settings))};
    }
    // Copies the collection's files into dir.
    void copyTo(const QString& dir) const {
        for (const char* name : {"Corvanta.mdb", "Settings.mdb", "Corvanta.ini"})
            ASSERT_TRUE(QFile::copy(program.path(name), dir + '/' + name));
    }
};

db::MoveRequest moveRequest(const QString& folder, const db::DatabaseKeys& older,
                            const db::CollectionKey& key, const db::KeyFile& file) {
    db::MoveRequest r;
    r.folder = folder;
    r.oldKeys = &older;
    r.newKey = &key;
    r.keyFile = &file;
    return r;
}

} // namespace

TEST(CollectionMove, CopiesEveryPictureUnderTheNewKeyAndForgetsTheOlderOnes) {
    OlderCollection c;
    const db::DatabaseKeys older = TestProgram::olderKeys();
    auto [pictures, settings] = c.contents(older);
    const db::CollectionKey key = db::CollectionKey::generate();
    const db::KeyFile file = db::KeyFile::sealed(key, password("pw"), db::PasswordCost::least());
    db::MoveRequest r = moveRequest(c.folder(), older, key, file);
    r.passwordRecord = QStringLiteral("the new record");
    std::vector<int> reported;
    r.progress = [&](int percent) {
        reported.push_back(percent);
        return true;
    };
    db::moveToCollectionKey(r);

    const db::DatabaseKeys keys = key.databaseKeys();
    for (const QString& path : {c.picturePath(), c.settingsPath()}) {
        EXPECT_FALSE(opens(path, older.picture)) << path.toStdString();
        EXPECT_FALSE(opens(path, older.settings)) << path.toStdString();
        EXPECT_EQ(fileMode(path), 0600) << path.toStdString();
    }
    // Every byte as it was, but the record asked for.
    pictures.at("Options")[0][2] = "the new record";
    EXPECT_EQ(c.contents(keys), std::make_pair(pictures, settings));
    EXPECT_TRUE(db::KeyFile::read(c.folder())->unlock(password("pw"))->bytes() == key.bytes());
    // The older keys are gone from the ini; what else it says stays.
    const QSettings ini(db::files::keySettingsPath(c.folder()), QSettings::IniFormat);
    EXPECT_FALSE(db::OlderKeys::named(c.folder()));
    EXPECT_EQ(ini.value("Programs/Paint").toString(), "pinta");
    EXPECT_EQ(QDir(c.folder()).entryList(QDir::Files),
              (QStringList{"Corvanta.ini", "Corvanta.key", "Corvanta.mdb", "Settings.mdb"}));
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), 100);
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_EQ(db::finishOrDiscardMove(c.folder()), db::LeftoverMove::None);
}

// Stopped at any point before its commit (by the probe, a Cancel in its progress window, or a disk
// too small), the move leaves the older collection as it was and no piece of itself.
TEST(CollectionMove, StoppedBeforeItsCommitChangesNothing) {
    OlderCollection c;
    const db::DatabaseKeys older = TestProgram::olderKeys();
    const QByteArray picturesBefore = fileBytes(c.picturePath()),
                     settingsBefore = fileBytes(c.settingsPath());
    const QByteArray iniBefore = fileBytes(db::files::keySettingsPath(c.folder()));
    const db::CollectionKey key = db::CollectionKey::generate();
    const db::KeyFile file = db::KeyFile::withOpenKey(key.copy());
    const auto expectUnchanged = [&](const char* what) {
        EXPECT_EQ(fileBytes(c.picturePath()), picturesBefore) << what;
        EXPECT_EQ(fileBytes(c.settingsPath()), settingsBefore) << what;
        EXPECT_EQ(fileBytes(db::files::keySettingsPath(c.folder())), iniBefore) << what;
        EXPECT_EQ(QDir(c.folder()).entryList(QDir::Files),
                  (QStringList{"Corvanta.ini", "Corvanta.mdb", "Settings.mdb"}))
            << what;
    };
    long total = 0;
    {
        QTemporaryDir counting;
        c.copyTo(counting.path());
        db::WorkProbe probe;
        probe.instructionsPerPoint = 50;
        probe.atPoint = [&] {
            ++total;
            return true;
        };
        db::moveToCollectionKey(moveRequest(counting.path(), older, key, file), probe);
    }
    ASSERT_GT(total, 30);
    // The commit is among the last three points; stopping later is too late to fail.
    for (long stopAt = 1; stopAt < total - 3; stopAt += std::max(1L, total / 12)) {
        SCOPED_TRACE(stopAt);
        long passed = 0;
        db::WorkProbe probe;
        probe.instructionsPerPoint = 50;
        probe.atPoint = [&] { return ++passed < stopAt; };
        EXPECT_EQ(
            dbFailure([&] { db::moveToCollectionKey(moveRequest(c.folder(), older, key, file), probe); }),
            Kind::Other);
        expectUnchanged("stopped");
    }
    db::MoveRequest cancelled = moveRequest(c.folder(), older, key, file);
    cancelled.progress = [](int) { return false; };
    EXPECT_EQ(dbFailure([&] { db::moveToCollectionKey(cancelled); }), Kind::Other);
    expectUnchanged("cancelled");
    db::WorkProbe full;
    full.freeBytes = fileBytes(c.picturePath()).size();
    EXPECT_EQ(dbFailure([&] { db::moveToCollectionKey(moveRequest(c.folder(), older, key, file), full); }),
              Kind::NotEnoughSpace);
    expectUnchanged("no room");
}

// The move killed at any instant: the next start finishes it (committed) or discards it, and then one
// complete collection opens, with the new key or the older ones, every picture byte for byte.
TEST(CollectionMove, KilledAnywhereLeavesOneCompleteCollection) {
    OlderCollection c;
    const std::pair<Snapshot, Snapshot> expected = c.contents(TestProgram::olderKeys());
    constexpr int kStep = 10;
    const auto runChild = [&](const QString& folder, long killAt) {
        QProcess child;
        child.start(QStringLiteral(KEY_CHILD),
                    {"move", folder, QString::number(killAt), QString::number(kStep)});
        EXPECT_TRUE(child.waitForFinished(120000));
        return std::pair{child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                         QString::fromLatin1(child.readAllStandardOutput()).trimmed().toLong()};
    };
    QTemporaryDir countDir;
    c.copyTo(countDir.path());
    const auto [finished, total] = runChild(countDir.path(), 0);
    ASSERT_TRUE(finished);
    ASSERT_GE(total, 50);

    // 60 points spread from the first to the last, and the last few (the commit and the renames).
    std::set<long> points{total - 3, total - 2, total - 1, total};
    for (int i = 0; i < 60; ++i)
        points.insert(1 + i * (total - 1) / 59);
    int killed = 0, committed = 0;
    for (const long at : points) {
        SCOPED_TRACE(at);
        QTemporaryDir dir;
        c.copyTo(dir.path());
        const auto [completed, passed] = runChild(dir.path(), at);
        EXPECT_FALSE(completed);
        killed += completed ? 0 : 1;

        const db::LeftoverMove leftover = db::finishOrDiscardMove(dir.path());
        const std::optional<db::KeyFile> file = db::KeyFile::read(dir.path());
        committed += file ? 1 : 0;
        // Without the key file the move had not committed: its pieces are discarded.
        EXPECT_EQ(leftover == db::LeftoverMove::Discarded, !file.has_value());
        const db::DatabaseKeys keys =
            file ? file->unlock(password("pw"))->databaseKeys() : db::OlderKeys::load(dir.path());
        const std::pair<Snapshot, Snapshot> found{
            snapshot(*db::Connection::open(db::files::pictureDatabasePath(dir.path()), keys.picture)),
            snapshot(*db::Connection::open(db::files::settingsDatabasePath(dir.path()), keys.settings))};
        EXPECT_TRUE(found == expected);
        QStringList files{"Corvanta.ini", "Corvanta.mdb", "Settings.mdb"};
        if (file) files.insert(1, "Corvanta.key");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), files);
    }
    EXPECT_GE(killed, 50);
    EXPECT_GT(committed, 0);
    EXPECT_LT(committed, killed);
}

// What a start finds of a move: nothing, pieces without the key file (discarded), or the key file with
// pieces (finished).
TEST(CollectionMove, TheNextStartFinishesOrDiscardsItsPieces) {
    QTemporaryDir dir;
    const QString picture = db::files::pictureDatabasePath(dir.path());
    ASSERT_TRUE(testpics::writeFile(picture, "old"));
    EXPECT_EQ(db::finishOrDiscardMove(dir.path()), db::LeftoverMove::None);
    // A key file write stopped before its rename leaves the key file as it was.
    ASSERT_TRUE(testpics::writeFile(db::private_files::pendingPath(db::files::keyFilePath(dir.path())), "k"));
    EXPECT_EQ(db::finishOrDiscardMove(dir.path()), db::LeftoverMove::None);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Corvanta.mdb"});

    ASSERT_TRUE(testpics::writeFile(db::movingPath(picture), "new"));
    ASSERT_TRUE(testpics::writeFile(db::movingPath(picture) + "-journal", "j"));
    ASSERT_TRUE(testpics::writeFile(db::private_files::pendingPath(db::files::keyFilePath(dir.path())), "k"));
    EXPECT_EQ(db::finishOrDiscardMove(dir.path()), db::LeftoverMove::Discarded);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Corvanta.mdb"});
    EXPECT_EQ(fileBytes(picture), "old");

    ASSERT_TRUE(testpics::writeFile(db::movingPath(picture), "new"));
    ASSERT_TRUE(testpics::writeFile(db::files::keyFilePath(dir.path()), "key"));
    EXPECT_EQ(db::finishOrDiscardMove(dir.path()), db::LeftoverMove::Finished);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"Corvanta.key", "Corvanta.mdb"}));
    EXPECT_EQ(fileBytes(picture), "new");
}

// The file an earlier build wrote moves over and reads byte for byte under its new key.
TEST(CollectionMove, TheEarlierBuildsFileMovesOver) {
    TestProgram program(false, TestProgram::Keys::Older);
    ASSERT_TRUE(QFile::copy(QStringLiteral(FIXTURES_DIR "/earlier_build.mdb"),
                            db::files::pictureDatabasePath(program.folder())));
    ASSERT_TRUE(QFile::setPermissions(db::files::pictureDatabasePath(program.folder()),
                                      QFile::ReadOwner | QFile::WriteOwner));
    // Opened as the program opens it: brought up to the current design first.
    const Snapshot before = snapshot(
        *db::Connection::open(db::files::pictureDatabasePath(program.folder()), program.keys().picture));
    const db::DatabaseKeys older = TestProgram::olderKeys();
    const db::CollectionKey key = db::CollectionKey::generate();
    const db::KeyFile file = db::KeyFile::withOpenKey(key.copy());
    db::moveToCollectionKey(moveRequest(program.folder(), older, key, file));
    EXPECT_FALSE(QFile::exists(db::files::settingsDatabasePath(program.folder())));
    const Snapshot after =
        snapshot(*db::Connection::open(db::files::pictureDatabasePath(program.folder()),
                                       key.databaseKeys().picture, db::Connection::Mode::ReadOnly));
    EXPECT_TRUE(after == before);
}
