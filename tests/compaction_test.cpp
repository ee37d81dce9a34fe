// Compaction of the picture database: a checked copy renamed over the old file, never a moment
// without a complete picture database.
#include "support/db_failure.h"
#include "support/db_snapshot.h"
#include "support/test_program.h"

#include "db/compaction.h"
#include "db/connection.h"
#include "db/database_files.h"
#include "db/db_error.h"
#include "db/record_set.h"
#include "db/statement.h"
#include "db/file_store.h"
#include "db/thumbnail_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>

namespace {

using Kind = db::DbError::Kind;

QByteArray pictureBytes(int seed, int size) {
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 13 + seed * 101 + i / 509) & 0xff);
    return b;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// SQLite instructions between two points at which the tests stop or kill a compaction.
constexpr int kInstructionsPerPoint = 5;

// A picture database with pictures (one of several parts) and their thumbnails, half of them
// deleted, an added category and a password hash in Options2.
class Compaction : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int i = 0; i < 8; ++i)
            ids_ << program_.addPicture(QStringLiteral("Picture %1 Ωμέγα").arg(i), pictureBytes(i, sizes_[i]),
                                        "JPG", i % 2 ? QStringLiteral("Cars") : QString());
        auto conn = program_.openPictureFile();
        db::ThumbnailStore thumbs(conn);
        for (int i = 0; i < 8; ++i)
            thumbs.put(ids_[i], {100 + i, 200 + i, pictureBytes(100 + i, 3000 * i)});
        const auto store = db::FileStore::over(conn, {});
        db::RecordSet rs(store, db::RecordSource::pictures(false));
        for (int i = 0; i < 8; i += 2) {
            rs.moveFirst();
            ASSERT_TRUE(rs.find(db::Criterion::idEquals(ids_[i])));
            rs.deleteCurrent();
        }
        db::RecordSet categories(store, db::RecordSource::categories());
        categories.addNew();
        categories.setValue(QStringLiteral("Description"), "Ünïcødé");
        categories.update();
        db::RecordSet options(store, db::RecordSource::options());
        options.setValue(2, "$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA");
        options.update();
    }
    QString path() const { return db::files::pictureDatabasePath(program_.folder()); }
    QString copyPath() const { return db::files::compactedCopyPath(program_.folder()); }
    QString journalPath() const { return copyPath() + QStringLiteral("-journal"); }
    Snapshot current() const { return snapshot(*program_.openPictureFile()); }

    TestProgram program_;
    const int sizes_[8] = {3 * 1024 * 1024 + 5, 70000, 1, 0, 2 * 1024 * 1024, 123456, 65536, 999};
    QList<qint64> ids_;
};

} // namespace

TEST_F(Compaction, ReplacesTheFileWithASmallerCopyHoldingEverything) {
    const Snapshot before = current();
    ASSERT_EQ(before.at("Pictures").size(), 4);
    ASSERT_EQ(before.at("PictureThumbs").size(), 4);
    const qint64 sizeBefore = QFileInfo(path()).size();

    db::compactPictureDatabase(program_.folder(), TestProgram::pictureKey());

    EXPECT_FALSE(QFileInfo::exists(copyPath()));
    EXPECT_FALSE(QFileInfo::exists(journalPath()));
    EXPECT_LT(QFileInfo(path()).size(), sizeBefore - 4 * 1024 * 1024);
    EXPECT_EQ(current(), before);
    EXPECT_EQ(dbFailure([&] { db::Connection::open(path(), db::DatabaseKey::passphrase("another key")); }),
              Kind::WrongKeyOrNotDatabase);
    EXPECT_EQ(fileMode(path()), 0600);

    // Names stay unique, and a new record does not take the ID of a deleted one.
    db::RecordSet rs(program_.openPictureDb(), db::RecordSource::pictures(false));
    rs.addNew();
    rs.setValue(QStringLiteral("PhotoDescription"), "PICTURE 1 ΩΜΈΓΑ");
    EXPECT_EQ(dbFailure([&] { rs.update(); }), Kind::DuplicateValue);
    rs.setValue(QStringLiteral("PhotoDescription"), "new");
    rs.update();
    EXPECT_EQ(rs.currentId(), ids_.last() + 1);
}

TEST_F(Compaction, RefusesAtOnceWithoutEnoughFreeSpace) {
    const QByteArray before = fileBytes(path());
    const qint64 size = before.size();
    db::CompactionProbe probe;
    probe.freeBytes = size - 1;
    try {
        db::compactPictureDatabase(program_.folder(), TestProgram::pictureKey(), probe);
        FAIL() << "compacted without the space";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.kind(), Kind::NotEnoughSpace);
        const QLocale locale;
        EXPECT_TRUE(e.description().contains(locale.formattedDataSize(size)))
            << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(locale.formattedDataSize(size - 1)))
            << e.description().toStdString();
    }
    EXPECT_EQ(fileBytes(path()), before);
    EXPECT_FALSE(QFileInfo::exists(copyPath()));

    probe.freeBytes = size;
    EXPECT_EQ(
        dbFailure([&] { db::compactPictureDatabase(program_.folder(), TestProgram::pictureKey(), probe); }),
        std::nullopt);
}

// Stopped at any point before the swap, the old file is untouched and no copy or journal is left.
TEST_F(Compaction, AFailureLeavesTheOldFileAndNoCopy) {
    const QByteArray before = fileBytes(path());
    long total = 0;
    db::CompactionProbe counting;
    counting.instructionsPerPoint = kInstructionsPerPoint;
    counting.atPoint = [&] {
        ++total;
        return true;
    };
    QTemporaryDir other;
    for (const char* name : {"Corvanta.mdb", "Corvanta.key"})
        ASSERT_TRUE(QFile::copy(program_.path(name), other.filePath(name)));
    db::compactPictureDatabase(other.path(), TestProgram::pictureKey(), counting);
    ASSERT_GT(total, 20);

    // The last point follows the rename: stopping there is too late to fail.
    for (long stopAt = 1; stopAt < total; stopAt += std::max(1L, total / 15)) {
        SCOPED_TRACE(stopAt);
        long passed = 0;
        db::CompactionProbe probe;
        probe.instructionsPerPoint = kInstructionsPerPoint;
        probe.atPoint = [&] { return ++passed < stopAt; };
        EXPECT_EQ(
            dbFailure([&] { db::compactPictureDatabase(program_.folder(), TestProgram::pictureKey(), probe); }),
            Kind::Other);
        EXPECT_EQ(fileBytes(path()), before);
        EXPECT_FALSE(QFileInfo::exists(copyPath()));
        EXPECT_FALSE(QFileInfo::exists(journalPath()));
    }
}

TEST_F(Compaction, OpenErrorsAreTypedAndLeaveNothing) {
    const QByteArray before = fileBytes(path());
    EXPECT_EQ(dbFailure([&] {
                  db::compactPictureDatabase(program_.folder(), db::DatabaseKey::passphrase("another key"));
              }),
              Kind::WrongKeyOrNotDatabase);
    EXPECT_EQ(fileBytes(path()), before);
    EXPECT_FALSE(QFileInfo::exists(copyPath()));
    EXPECT_FALSE(QFileInfo::exists(journalPath()));

    QTemporaryDir empty;
    EXPECT_EQ(dbFailure([&] { db::compactPictureDatabase(empty.path(), TestProgram::pictureKey()); }),
              Kind::MissingFile);
    EXPECT_TRUE(QDir(empty.path()).isEmpty());
}

// A copy and journal left by a killed compaction are removed first: the journal is never rolled
// into the new copy.
TEST_F(Compaction, LeftoverCopyAndJournalAreRemoved) {
    const Snapshot before = current();
    const struct {
        bool copy, journal;
    } rows[] = {{true, true}, {false, true}, {true, false}, {false, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(QStringLiteral("copy %1 journal %2").arg(r.copy).arg(r.journal).toStdString());
        if (r.copy) {
            ASSERT_TRUE(QFile::copy(path(), copyPath()));
        }
        if (r.journal) {
            QFile j(journalPath());
            ASSERT_TRUE(j.open(QIODevice::WriteOnly));
            j.write(pictureBytes(7, 70000));
        }
        EXPECT_TRUE(db::removeLeftoverCompactedCopy(program_.folder()));
        EXPECT_FALSE(QFileInfo::exists(copyPath()));
        EXPECT_FALSE(QFileInfo::exists(journalPath()));
        EXPECT_EQ(current(), before);
    }
    ASSERT_TRUE(QFile::copy(path(), copyPath()));
    QFile j(journalPath());
    ASSERT_TRUE(j.open(QIODevice::WriteOnly));
    j.write(pictureBytes(7, 70000));
    j.close();
    db::compactPictureDatabase(program_.folder(), TestProgram::pictureKey());
    EXPECT_EQ(current(), before);
    EXPECT_FALSE(QFileInfo::exists(copyPath()));
    EXPECT_FALSE(QFileInfo::exists(journalPath()));
}

// A Corvanta.mdb that is a link (the collection kept on another disk) stays a link: the file it leads
// to is compacted in its own folder, and no copy is left in either folder.
TEST_F(Compaction, ALinkedDatabaseIsCompactedWhereItLies) {
    const Snapshot before = current();
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("Pictures of 2024.mdb"));
    ASSERT_TRUE(QFile::rename(path(), target));
    ASSERT_TRUE(QFile::link(target, path()));
    const qint64 sizeBefore = QFileInfo(target).size();

    db::compactPictureDatabase(program_.folder(), TestProgram::pictureKey());

    EXPECT_EQ(QFileInfo(path()).symLinkTarget(), target);
    EXPECT_LT(QFileInfo(target).size(), sizeBefore - 4 * 1024 * 1024);
    EXPECT_EQ(current(), before);
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("Pictures of 2024.mdb")});
    EXPECT_FALSE(QFileInfo::exists(copyPath()));

    // A copy a killed compaction left beside the target goes at the next start as one beside the link.
    ASSERT_TRUE(QFile::copy(target, elsewhere.filePath(QStringLiteral("PicturesC.mdb"))));
    EXPECT_TRUE(db::removeLeftoverCompactedCopy(program_.folder()));
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("Pictures of 2024.mdb")});
}

// A master journal that a compaction killed while committing left (as earlier builds could) goes at
// the next start; one the database's own journal may still name, and any other file, stays.
TEST_F(Compaction, ALeftoverMasterJournalIsRemoved) {
    const QString masterJournal = path() + QStringLiteral("-mj1A2B3C9D4");
    const QString notOne = path() + QStringLiteral("-mjnotes.txt");
    for (const QString& file : {masterJournal, notOne}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QFile::encodeName(copyPath() + QStringLiteral("-journal")));
    }
    {
        QFile hot(path() + QStringLiteral("-journal"));
        ASSERT_TRUE(hot.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(db::removeLeftoverCompactedCopy(program_.folder()));
    EXPECT_TRUE(QFileInfo::exists(masterJournal)) << "the database's journal may still name it";

    ASSERT_TRUE(QFile::remove(path() + QStringLiteral("-journal")));
    EXPECT_TRUE(db::removeLeftoverCompactedCopy(program_.folder()));
    EXPECT_FALSE(QFileInfo::exists(masterJournal));
    EXPECT_TRUE(QFileInfo::exists(notOne));
}

// A compaction killed at any point, in the export, the check or the swap, leaves a complete
// picture database under its name; the start-up clean-up then leaves no copy.
TEST_F(Compaction, KilledAnywhereLeavesACompleteDatabase) {
    const Snapshot expected = current();
    const auto runChild = [&](const QString& folder, long killAt) {
        QProcess child;
        child.start(QStringLiteral(COMPACTION_CHILD),
                    {folder, QString::number(killAt), QString::number(kInstructionsPerPoint)});
        EXPECT_TRUE(child.waitForFinished(60000));
        return std::pair{child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                         QString::fromLatin1(child.readAllStandardOutput()).trimmed().toLong()};
    };
    const auto freshFolder = [&](QTemporaryDir& dir) {
        for (const char* name : {"Corvanta.mdb", "Corvanta.key"})
            EXPECT_TRUE(QFile::copy(program_.path(name), dir.filePath(name)));
        return dir.path();
    };

    QTemporaryDir countDir;
    const auto [finished, total] = runChild(freshFolder(countDir), 0);
    ASSERT_TRUE(finished);
    ASSERT_GE(total, 50);

    // 60 points spread evenly from the first to the last, the last ones (the swap) always included.
    std::set<long> points{total - 2, total - 1, total};
    for (int i = 0; i < 60; ++i)
        points.insert(1 + i * (total - 1) / 59);
    int killed = 0;
    for (const long at : points) {
        SCOPED_TRACE(at);
        QTemporaryDir dir;
        const QString folder = freshFolder(dir);
        const auto [completed, passed] = runChild(folder, at);
        EXPECT_FALSE(completed);
        killed += completed ? 0 : 1;
        const QString picturePath = db::files::pictureDatabasePath(folder);
        ASSERT_TRUE(QFileInfo::exists(picturePath));
        EXPECT_EQ(snapshot(*db::Connection::open(picturePath, TestProgram::pictureKey())), expected);
        EXPECT_TRUE(db::removeLeftoverCompactedCopy(folder));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"Corvanta.key", "Corvanta.mdb"}));
    }
    EXPECT_GE(killed, 50);
}
