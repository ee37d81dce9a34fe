// The end of a session (logging out, shutting down, kill, Ctrl+C, the session manager): the program
// ends as when its window is closed, whatever it is doing.
#include "support/test_pictures.h"
#include "support/test_program.h"

#include "app/end_requests.h"
#include "app/form1.h"
#include "app/picture_list_part.h"
#include "db/data_control.h"
#include "db/database_files.h"
#include "db/key_file.h"
#include "db/record_set.h"
#include "maintenance/compaction_window.h"
#include "pictures/picture_commands.h"
#include "session/session.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>

namespace {

const QByteArray kPng = testpics::encode(testpics::pattern(64, 48), "png");

QString storedValue(const TestProgram& program, const QString& name, const QString& field) {
    db::RecordSet rs(program.openPictureDb(), db::RecordSource::pictures(false));
    if (rs.recordCount() == 0) return QStringLiteral("<no such picture>");
    rs.moveFirst();
    rs.find(db::Criterion::nameEquals(name));
    return rs.absolutePosition() >= 1 ? rs.value(field).toString() : QStringLiteral("<no such picture>");
}

QString lockPath(const QString& folder) {
    return folder + QStringLiteral("/Corvanta.lock");
}

// A runtime folder of the user's own, as the system gives one: 0700.
struct RuntimeFolder {
    QTemporaryDir dir;
    RuntimeFolder() {
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString path() const { return dir.path(); }
    QStringList entries() const {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
};

// A program process: started, read line by line, sent a signal.
class Running {
  public:
    Running(const QString& program, const QStringList& arguments, const RuntimeFolder& runtime) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        process_.setProcessEnvironment(env);
        process_.start(program, arguments);
    }
    ~Running() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    // The next line the process prints; empty when it ends first.
    QString line() {
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(60000)) return {};
        return QString::fromLocal8Bit(process_.readLine()).trimmed();
    }
    void signal(int number) { ::kill(pid_t(process_.processId()), number); }
    // The exit status after a normal end; -1 when it did not end normally within a minute.
    int finished() {
        if (!process_.waitForFinished(60000) || process_.exitStatus() != QProcess::NormalExit) return -1;
        return process_.exitCode();
    }
    QString rest() { return QString::fromLocal8Bit(process_.readAll()); }
    QString errors() { return QString::fromLocal8Bit(process_.readAllStandardError()); }

  private:
    QProcess process_;
};

} // namespace

// The program binary itself, ended by each signal as the desktop, a terminal or a user sends it:
// exit status 0, the lock released, the private runtime folder gone.
TEST(SessionEnd, EachSignalEndsTheProgramBinaryCleanly) {
    FILE_STORE_ONLY("the program binary started on a folder");
    for (const int number : EndRequests::kSignals) {
        SCOPED_TRACE(number);
        // A signal ignored here (run under nohup) stays ignored in the program, as it should.
        struct sigaction here {};
        if (::sigaction(number, nullptr, &here) == 0 && here.sa_handler == SIG_IGN) continue;
        TestProgram program;
        program.addPicture(QStringLiteral("Garden"), kPng, QStringLiteral("PNG"));
        RuntimeFolder runtime;
        Running corvanta(QStringLiteral(CORVANTA_PATH), {QStringLiteral("--folder"), program.folder()},
                         runtime);
        // The lock is taken once the program listens for the end, in its event loop.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(lockPath(program.folder())); }, 60000));
        corvanta.signal(number);
        EXPECT_EQ(corvanta.finished(), 0);
        EXPECT_FALSE(QFile::exists(lockPath(program.folder())));
        EXPECT_EQ(runtime.entries(), QStringList());
    }
}

// A start that fails ends with a non-zero status after its message, also when the end of the session
// closes that message: a launcher, a script or a backup job sees the failure.
TEST(SessionEnd, AFailedStartOfTheProgramBinaryEndsNonZero) {
    FILE_STORE_ONLY("the program binary started on a folder");
    const struct {
        const char* label;
        std::function<void(TestProgram&)> spoil;
        const char* logged;
    } rows[] = {
        {"no picture database",
         [](TestProgram& p) { QFile::remove(db::files::pictureDatabasePath(p.folder())); },
         "Could not find file"},
        {"another collection's key",
         [](TestProgram& p) {
             db::KeyFile::withOpenKey(db::CollectionKey::generate()).write(p.folder());
         },
         "Corvanta.mdb"},
        {"a key file that is none", [](TestProgram& p) {
             testpics::writeFile(db::files::keyFilePath(p.folder()), QByteArray(100, 'x'));
         },
         "Corvanta.key"},
        {"a settings file that is no database",
         [](TestProgram& p) {
             testpics::writeFile(db::files::settingsDatabasePath(p.folder()), QByteArray(5000, 'x'));
         },
         "Settings.mdb"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.label);
        TestProgram program;
        r.spoil(program);
        RuntimeFolder runtime;
        Running corvanta(QStringLiteral(CORVANTA_PATH), {QStringLiteral("--folder"), program.folder()},
                         runtime);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(lockPath(program.folder())); }, 60000));
        corvanta.signal(SIGTERM);
        EXPECT_EQ(corvanta.finished(), Module1::kStartRefused);
        EXPECT_TRUE(corvanta.errors().contains(QLatin1String(r.logged)));
        EXPECT_FALSE(QFile::exists(lockPath(program.folder())));
    }
}

// Text typed into Description and not saved is in the database after SIGTERM.
TEST(SessionEnd, APendingEditIsSaved) {
    FILE_STORE_ONLY("the program binary started on a folder");
    TestProgram program;
    program.addPicture(QStringLiteral("Garden"), kPng, QStringLiteral("PNG"));
    RuntimeFolder runtime;
    Running child(QStringLiteral(SESSION_END_CHILD), {program.folder(), QStringLiteral("edit")}, runtime);
    ASSERT_EQ(child.line(), QStringLiteral("ready")) << child.rest().toStdString();
    EXPECT_EQ(storedValue(program, QStringLiteral("Garden"), QStringLiteral("Description")), QString());
    child.signal(SIGTERM);
    EXPECT_EQ(child.finished(), 0) << child.rest().toStdString();
    EXPECT_EQ(storedValue(program, QStringLiteral("Garden"), QStringLiteral("Description")),
              QStringLiteral("typed, not saved"));
    EXPECT_FALSE(QFile::exists(lockPath(program.folder())));
}

// The editor's decrypted copy lies in a private folder of the runtime folder, never in the program
// folder, and goes with the program.
TEST(SessionEnd, TheEditorsCopyIsRemoved) {
    FILE_STORE_ONLY("the program binary started on a folder");
    TestProgram program;
    program.addPicture(QStringLiteral("Garden"), kPng, QStringLiteral("PNG"));
    RuntimeFolder runtime;
    Running child(QStringLiteral(SESSION_END_CHILD), {program.folder(), QStringLiteral("editor")}, runtime);
    ASSERT_EQ(child.line(), QStringLiteral("ready")) << child.rest().toStdString();
    const QString copies = child.line();
    EXPECT_EQ(QFileInfo(copies).absolutePath(), runtime.path());
    EXPECT_EQ(QFile::permissions(copies) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString copy = copies + QStringLiteral("/TmpPic.png");
    QFile copied(copy);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), kPng);
    copied.close();
    EXPECT_EQ(QDir(program.folder()).entryList({QStringLiteral("TmpPic*")}, QDir::Files), QStringList());

    child.signal(SIGTERM);
    EXPECT_EQ(child.finished(), 0) << child.rest().toStdString();
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(runtime.entries(), QStringList());
    EXPECT_FALSE(QFile::exists(lockPath(program.folder())));
}

// The browser pane's engine, once started in the process, leaves the end to the program: SIGTERM
// still ends it cleanly, the pane's copy removed with the rest.
TEST(SessionEnd, EndsCleanlyWithTheBrowserPaneOpen) {
    FILE_STORE_ONLY("the program binary started on a folder");
    TestProgram program;
    program.addPicture(QStringLiteral("Garden"), kPng, QStringLiteral("PNG"));
    RuntimeFolder runtime;
    Running child(QStringLiteral(SESSION_END_CHILD), {program.folder(), QStringLiteral("browser")}, runtime);
    ASSERT_EQ(child.line(), QStringLiteral("ready")) << child.rest().toStdString();
    child.signal(SIGTERM);
    EXPECT_EQ(child.finished(), 0) << child.errors().toStdString();
    EXPECT_EQ(runtime.entries(), QStringList());
    EXPECT_FALSE(QFile::exists(lockPath(program.folder())));
}

// A box that waits for an answer is closed as if cancelled: Remove's question then removes nothing.
TEST(SessionEnd, ABoxThatWaitsIsClosedAndTheProgramEnds) {
    FILE_STORE_ONLY("the program binary started on a folder");
    TestProgram program;
    program.addPicture(QStringLiteral("Garden"), kPng, QStringLiteral("PNG"));
    RuntimeFolder runtime;
    Running child(QStringLiteral(SESSION_END_CHILD), {program.folder(), QStringLiteral("box")}, runtime);
    ASSERT_EQ(child.line(), QStringLiteral("ready")) << child.rest().toStdString();
    child.signal(SIGTERM);
    EXPECT_EQ(child.line(), QStringLiteral("the box was answered"));
    EXPECT_EQ(child.finished(), 0) << child.rest().toStdString();
    EXPECT_EQ(storedValue(program, QStringLiteral("Garden"), QStringLiteral("PhotoXtent")),
              QStringLiteral("PNG"));
    EXPECT_FALSE(QFile::exists(lockPath(program.folder())));
}

// Whatever the program is doing when the end comes, it ends once that is done, with status 0.
TEST(SessionEnd, EndsOnceTheCommandOrStepUnderWayIsDone) {
    const struct {
        const char* label;
        std::function<void(TestProgram&)> during; // runs the work; the end is asked for inside it
    } rows[] = {
        {"an input box open (Rename)",
         [](TestProgram& p) {
             p.dialogs.inputAnswers.push_back(QStringLiteral("Renamed"));
             p.dialogs.onInput = [&p](const FakeDialogs::Input&) {
                 p.module().endSession(QStringLiteral("test"));
             };
             p.form().pictureCommands().CmdPicturesXraysRname_Click();
         }},
        {"a question open (Remove)",
         [](TestProgram& p) {
             p.dialogs.onMessage = [&p](const FakeDialogs::Message&) {
                 p.module().endSession(QStringLiteral("test"));
             };
             p.form().pictureCommands().CmdPicturesXraysCut_Click();
         }},
        {"the compaction window waiting to bring the main window back",
         [](TestProgram& p) {
             p.module().CompactPictureDatabase();
             ASSERT_NE(p.module().compactionWindow(), nullptr);
             p.module().endSession(QStringLiteral("test"));
         }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.label);
        TestProgram program;
        program.addPicture(QStringLiteral("Garden"), kPng, QStringLiteral("PNG"));
        program.start();
        program.form().pictureList().setListIndex(0);
        r.during(program);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !program.exitCodes().empty(); }, 10000));
        EXPECT_EQ(program.exitCodes(), std::vector<int>{0});
        EXPECT_EQ(program.module().mainWindow(), nullptr);
        // Nothing the box would have done on its own answer happened.
        EXPECT_EQ(storedValue(program, QStringLiteral("Garden"), QStringLiteral("PhotoXtent")),
                  QStringLiteral("PNG"));
        // The compaction window's return, due a second later, brings no main window back.
        ASSERT_TRUE(QTest::qWaitFor([&] { return program.module().compactionWindow() == nullptr; }, 10000));
        EXPECT_EQ(program.module().mainWindow(), nullptr);
        EXPECT_EQ(program.exitCodes().size(), 1u);
    }
}

// A pending edit the database refuses is logged, the database keeps what it held, and the program
// still ends with status 0.
TEST(SessionEnd, ARefusedPendingEditIsLoggedAndTheProgramStillEnds) {
    TestProgram program;
    program.addPicture(QStringLiteral("Garden"), kPng, QStringLiteral("PNG"));
    program.addPicture(QStringLiteral("Beach"), kPng, QStringLiteral("PNG"));
    program.start();
    program.form().pictureList().setListIndex(0);
    db::RecordSet& rs = program.session().Adodc3().recordset();
    const QString shown = rs.value(QStringLiteral("PhotoDescription")).toString();
    const QString other =
        shown == QLatin1String("Garden") ? QStringLiteral("Beach") : QStringLiteral("Garden");
    rs.setValue(QStringLiteral("PhotoDescription"), other);

    static QString log;
    log.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& m) { log += m + QLatin1Char('\n'); });
    program.module().endSession(QStringLiteral("test"));
    qInstallMessageHandler(previous);

    EXPECT_EQ(program.exitCodes(), std::vector<int>{0});
    EXPECT_TRUE(log.contains(QStringLiteral("were not saved"))) << log.toStdString();
    EXPECT_EQ(storedValue(program, shown, QStringLiteral("PhotoXtent")), QStringLiteral("PNG"));
    EXPECT_EQ(storedValue(program, other, QStringLiteral("PhotoXtent")), QStringLiteral("PNG"));
}

// A signal ignored by whoever started the program (nohup) stays ignored; the others are taken while
// the program listens and given back as they were.
TEST(SessionEnd, SignalsIgnoredAtStartStayIgnored) {
    const auto handlerOf = [](int number) {
        struct sigaction now {};
        ::sigaction(number, nullptr, &now);
        return now.sa_handler;
    };
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGHUP, &ignore, &before), 0);
    const auto termBefore = handlerOf(SIGTERM);
    {
        EndRequests ends;
        EXPECT_TRUE(ends.listening());
        EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
        EXPECT_NE(handlerOf(SIGTERM), termBefore);
    }
    EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
    EXPECT_EQ(handlerOf(SIGTERM), termBefore);
    ::sigaction(SIGHUP, &before, nullptr);
}

// The session manager's Quit is a request to end like a signal: the program ends itself, and the
// event is not passed on to close the windows one by one.
TEST(SessionEnd, TheSessionManagersQuitEndsTheProgram) {
    TestProgram program;
    program.start();
    EndRequests ends;
    QObject::connect(&ends, &EndRequests::endRequested, &program.module(), &Module1::endSession);
    EXPECT_TRUE(ends.listening());
    QEvent quit(QEvent::Quit);
    EXPECT_TRUE(QCoreApplication::sendEvent(QCoreApplication::instance(), &quit));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !program.exitCodes().empty(); }, 10000));
    EXPECT_EQ(program.exitCodes(), std::vector<int>{0});
}
