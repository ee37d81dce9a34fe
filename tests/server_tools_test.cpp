// corvanta-copy between a folder and a server, both ways, stopped and resumed, and what it refuses;
// corvanta-check on a server.
#include "support/store_contents.h"
#include "support/test_pictures.h"
#include "support/test_program.h"

#include "db/database_files.h"
#include "db/db_error.h"
#include "db/file_store.h"
#include "db/key_file.h"
#include "db/pg_connection.h"
#include "db/schema.h"
#include "db/server_store.h"
#include "session/user_password.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using db::Table;

// Outcome of one tool run: its exit code, whether it ended normally, and all text read from its
// standard output and standard error; code and status keep their defaults until run fills them in.
struct ToolRun {
    int code = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out, err;
};

// Runs a tool to its end, or until stop says so from what it has written to standard error (it is then
// killed, as a power cut would end it).
ToolRun run(const QString& tool, const QStringList& arguments,
            const std::function<bool(const QString&)>& stop = {}) {
    QProcess p;
    p.start(tool, arguments);
    ToolRun r;
    // With a stop test, standard error is read in slices of at most 100 ms, and the test is asked
    // before each slice (the first time with empty text); the loop ends when the process ends on
    // its own or the test says stop, and kill is called either way.
    if (stop) {
        while (p.state() != QProcess::NotRunning && !stop(r.err)) {
            p.waitForReadyRead(100);
            r.err += QString::fromLocal8Bit(p.readAllStandardError());
        }
        p.kill();
    }
    // Waits up to 300000 ms, five minutes, for the end; a process ended by kill reports CrashExit,
    // which the stop-and-resume test relies on.
    p.waitForFinished(300000);
    r.code = p.exitCode();
    r.status = p.exitStatus();
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    // Appends what standard error still held, so err carries the whole stream whether or not a
    // stop test was given.
    r.err += QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// Gives an empty array both for an empty file and for one that cannot be opened, so a comparison
// cannot tell those two apart.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ServerTools : public ::testing::Test {
  protected:
    // Every test here needs the test server; the password file ends with a newline, and the tests
    // expect the tools to open the collection with it as written.
    void SetUp() override {
        REQUIRE_TEST_SERVER();
        ASSERT_TRUE(dir_.isValid());
        passwordFile_ = dir_.filePath(QStringLiteral("password"));
        testpics::writeFile(passwordFile_, TestServerDatabase::password().toUtf8() + "\n");
    }
    // A folder's collection with pictures (one of several parts, with thumbnails), its key sealed with
    // the password.
    std::unique_ptr<TestProgram> folderCollection(int pictures, qint64 size) {
        // Seals the collection key with the normalised password at the least PasswordCost and
        // writes that key file into the new folder.
        auto program = std::make_unique<TestProgram>(true, QString());
        db::KeyFile::sealed(TestProgram::collectionKey(), password(), db::PasswordCost::least())
            .write(program->folder());
        program->setPictureOption(2, user_password::hash(TestServerDatabase::password()));
        for (int i = 0; i < pictures; ++i) {
            // Picture i is size + i bytes long, so no two pictures have the same length; the
            // pattern mixes byte index, picture index and b / 997, so for example byte 0 of
            // picture 1 is (0 + 131 + 0) & 0xff = 131.
            QByteArray bytes(size + i, Qt::Uninitialized);
            for (qint64 b = 0; b < bytes.size(); ++b)
                bytes[b] = char((b * 7 + i * 131 + b / 997) & 0xff);
            // The Greek letters in each name make any damage to text outside Latin-1 show up in
            // the contents comparison.
            const qint64 id = program->addPicture(QStringLiteral("Bild %1 Ωμέγα").arg(i), bytes, "JPG");
            program->openPictureDb()->putThumbnails({{id, {10 + i, 10, "thumbnail"}}});
        }
        return program;
    }
    // Takes the list by value so callers can pass a brace list and get it back with the password
    // file option added.
    QStringList withPassword(QStringList arguments) {
        return arguments << "--password-file" << passwordFile_;
    }
    // The same normalisation used to seal the key in folderCollection, so folderStore can unlock
    // what the tool wrote.
    static db::GuardedBytes password() { return db::normalisedPassword(TestServerDatabase::password()); }
    // A folder the copy made: its key file opens with the password, and its key opens the pictures.
    std::shared_ptr<db::Store> folderStore(const QString& folder) {
        const std::optional<db::KeyFile> keyFile = db::KeyFile::read(folder);
        // Throws when the folder has no key file or its key file opens without a password; a
        // copied folder must be sealed with the password.
        if (!keyFile || !keyFile->needsPassword())
            throw std::runtime_error("no key file sealed with the password");
        return db::FileStore::open(db::files::pictureDatabasePath(folder),
                                   keyFile->unlock(password()).value().databaseKeys().picture);
    }

    QTemporaryDir dir_;
    QString passwordFile_;
};

// A folder to a server and back to another folder: every picture, detail, category and thumbnail
// arrives byte for byte, with a line of progress per picture, and the source file is not changed.
TEST_F(ServerTools, CopiesBothWaysByteForByte) {
    // Each picture is two parts plus 3 + i bytes long, so it spans three parts with the last one
    // nearly empty.
    auto source = folderCollection(4, 2 * db::ServerStore::kPartSize + 3);
    // Contents are snapshotted before any copy and compared after each direction.
    const QStringList contents = storeContents(*source->openPictureDb());
    const QByteArray sourceFile = fileBytes(db::files::pictureDatabasePath(source->folder()));
    TestServerDatabase server;

    const ToolRun up = run(QStringLiteral(COPY_PATH), withPassword({source->folder(), server.url()}));
    ASSERT_EQ(up.code, 0) << up.err.toStdString();
    // Progress lines go to standard error, the summary to standard output.
    EXPECT_TRUE(up.err.contains(QStringLiteral("4 of 4 pictures"))) << up.err.toStdString();
    EXPECT_TRUE(up.out.startsWith(QStringLiteral("Copied 4 pictures"))) << up.out.toStdString();
    EXPECT_EQ(storeContents(*server.openCollection()), contents);
    EXPECT_EQ(fileBytes(db::files::pictureDatabasePath(source->folder())), sourceFile);

    const QString back = dir_.filePath(QStringLiteral("back"));
    const ToolRun down = run(QStringLiteral(COPY_PATH), withPassword({server.url(), back}));
    ASSERT_EQ(down.code, 0) << down.err.toStdString();
    EXPECT_EQ(storeContents(*folderStore(back)), contents);
    // Neither of these working names may be left in the target folder once the copy has ended.
    for (const char* piece : {"/Corvanta.copying.mdb", "/Corvanta.copying.key"})
        EXPECT_FALSE(QFile::exists(back + QLatin1String(piece)));
}

// Killed in the middle, either way, the copy does not open as a collection; run again, it keeps what
// it had copied and ends whole.
TEST_F(ServerTools, StoppedCopiesGoOnWhereTheyStopped) {
    auto source = folderCollection(12, 700000);
    const QStringList contents = storeContents(*source->openPictureDb());
    // Each stopped run is killed as soon as standard error first shows the third picture of
    // twelve.
    const auto stopAtThird = [](const QString& err) { return err.contains(QStringLiteral("3 of 12")); };
    TestServerDatabase server;

    const ToolRun stopped =
        run(QStringLiteral(COPY_PATH), withPassword({source->folder(), server.url()}), stopAtThird);
    // A copy that had already finished would exit normally and fail this check.
    EXPECT_EQ(stopped.status, QProcess::CrashExit);
    // The unfinished server collection must throw a DbError saying it is not finished; opening
    // without a throw counts as a failure.
    try {
        server.openCollection();
        ADD_FAILURE() << "an unfinished copy opened";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("not finished")))
            << e.description().toStdString();
    }
    const ToolRun resumed = run(QStringLiteral(COPY_PATH), withPassword({source->folder(), server.url()}));
    ASSERT_EQ(resumed.code, 0) << resumed.err.toStdString();
    // "0 of them were there" would mean the resumed run kept nothing of what the first run had
    // copied.
    EXPECT_FALSE(resumed.out.contains(QStringLiteral("0 of them were there"))) << resumed.out.toStdString();
    EXPECT_EQ(storeContents(*server.openCollection()), contents);

    const QString back = dir_.filePath(QStringLiteral("back"));
    const ToolRun stoppedDown =
        run(QStringLiteral(COPY_PATH), withPassword({server.url(), back}), stopAtThird);
    EXPECT_EQ(stoppedDown.status, QProcess::CrashExit);
    // While the copy is still unfinished, neither the picture database nor the key file exists
    // under its final name in the target folder.
    for (const QString& path : {db::files::pictureDatabasePath(back), db::files::keyFilePath(back)})
        EXPECT_FALSE(QFile::exists(path)) << "an unfinished copy opens nowhere: " << path.toStdString();
    const ToolRun resumedDown = run(QStringLiteral(COPY_PATH), withPassword({server.url(), back}));
    ASSERT_EQ(resumedDown.code, 0) << resumedDown.err.toStdString();
    EXPECT_EQ(storeContents(*folderStore(back)), contents);
}

// What corvanta-copy refuses, each with a clear line, a non-zero exit and nothing written.
TEST_F(ServerTools, RefusalsWriteNothing) {
    // One source sealed with the password, one made without a password, and a server that already
    // holds a collection; the nowhere folder is never created.
    auto withPasswordSet = folderCollection(1, 100);
    TestProgram withoutPassword(true, QString());
    withoutPassword.addPicture(QStringLiteral("p"), "x", "JPG");
    TestServerDatabase taken;
    taken.createCollection();
    const QString wrongFile = dir_.filePath(QStringLiteral("wrong"));
    testpics::writeFile(wrongFile, "not the password");
    const QString nowhere = dir_.filePath(QStringLiteral("nowhere"));
    // Each case builds its arguments from a fresh empty server URL; every refusal must exit with 2
    // and name its reason on standard error.
    const struct {
        const char* what;
        std::function<QStringList(const QString& url)> arguments;
        const char* says;
    } cases[] = {
        {"a collection without a password to a server",
         [&](const QString& url) {
             return QStringList{withoutPassword.folder(), url, "--password-file", passwordFile_};
         },
         "has no password"},
        {"a wrong password",
         [&](const QString& url) {
             return QStringList{withPasswordSet->folder(), url, "--password-file", wrongFile};
         },
         "password does not open"},
        {"a server that holds a collection",
         [&](const QString&) {
             return withPassword({withPasswordSet->folder(), taken.url()});
         },
         "holds a collection already"},
        {"an unreachable server",
         [&](const QString&) {
             // Port 1 on the loopback address, with a five-second connect timeout so the case
             // fails quickly.
             return withPassword(
                 {withPasswordSet->folder(), QStringLiteral("postgresql://127.0.0.1:1/x?connect_timeout=5")});
         },
         "cannot be reached"},
        {"no collection in the folder",
         [&](const QString& url) {
             return withPassword({nowhere, url});
         },
         "holds no collection"},
        {"the same folder twice",
         [&](const QString&) {
             return withPassword({withPasswordSet->folder(), withPasswordSet->folder()});
         },
         "the same folder"},
        {"no password file",
         [&](const QString& url) {
             // The option is given with no file name after it.
             return QStringList{withPasswordSet->folder(), url, "--password-file"};
         },
         "needs the name of a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new empty server for each case, so any write made by that case shows in its exists
        // check.
        TestServerDatabase server;
        const ToolRun r = run(QStringLiteral(COPY_PATH), c.arguments(server.url()));
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
        // Even cases aimed at another server, or at no server at all, must leave this one empty.
        EXPECT_FALSE(db::server_collection::exists(*server.connect())) << "nothing written on the server";
        EXPECT_FALSE(QFile::exists(nowhere)) << "nothing written in a folder";
    }
}

// corvanta-check on a server: a clean collection passes, one with a value moved from another record
// is listed, and a wrong password opens nothing.
TEST_F(ServerTools, CheckListsValuesMovedOnTheServer) {
    TestServerDatabase server;
    const auto store = server.createCollection();
    std::vector<qint64> ids;
    // Two pictures with only a name and 1000 bytes of photo each, inserted straight into the
    // server store.
    for (const char* name : {"eins", "zwei"}) {
        db::RowChange change;
        change.values = {{db::schema::nameOrdinal(Table::Pictures), QString::fromLatin1(name)}};
        const QByteArray bytes(1000, 'c');
        change.photo = &bytes;
        ids.push_back(store->insertRow(Table::Pictures, change).id);
    }
    const ToolRun clean = run(QStringLiteral(CHECK_PATH), withPassword({server.url()}));
    EXPECT_EQ(clean.code, 0) << clean.err.toStdString();
    EXPECT_TRUE(clean.out.contains(QStringLiteral("no damage found")));

    // Copies the notes value of the first picture into the second, so the second now holds a value
    // from another record; the check must list only that picture, by ID and name, and exit with 1.
    store->connection().exec(
        "UPDATE corvanta.pictures SET notes = (SELECT notes FROM corvanta.pictures WHERE id = $2) "
        "WHERE id = $1",
        {db::PgParam::integer(ids[1]), db::PgParam::integer(ids[0])});
    const ToolRun damaged = run(QStringLiteral(CHECK_PATH), withPassword({server.url()}));
    EXPECT_EQ(damaged.code, 1) << damaged.err.toStdString();
    EXPECT_EQ(damaged.out.trimmed(), QStringLiteral("damaged picture: ID %1 \"zwei\"").arg(ids[1]));

    const QString wrongFile = dir_.filePath(QStringLiteral("wrong"));
    testpics::writeFile(wrongFile, "wrong");
    // The wrong file is passed in place of the right one, so withPassword is not used; a check
    // that cannot open the collection exits with 2.
    const ToolRun wrong = run(QStringLiteral(CHECK_PATH), {server.url(), "--password-file", wrongFile});
    EXPECT_EQ(wrong.code, 2);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("password does not open")));
}

} // namespace
