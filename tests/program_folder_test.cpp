// Which folder the program keeps its pictures in, the command line that names it, scripts/run's
// first start, and refusals of folders that cannot serve.
#include "support/fakes.h"
#include "support/qt_printers.h"
#include "support/test_program.h"

#include "app/command_line.h"
#include "app/module1.h"
#include "app/program_folder.h"
#include "db/database_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <unistd.h>

namespace {

using program_folder::Source;
using program_folder::Unusable;

const QString kProgram = QStringLiteral(CORVANTA_PATH);
const QString kNewDb = QStringLiteral(NEWDB_PATH);

// Returns true only when the file opens and every byte lands in it; WriteOnly truncates a file
// that already exists. Callers wrap it in ASSERT_TRUE, so a failed setup stops the test before
// anything is measured.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as an empty QByteArray, so in tree() an unreadable file and
// an empty file look the same.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file and folder under root with the bytes of the files: what a run created or changed.
QMap<QString, QByteArray> tree(const QString& root) {
    // Keys are paths relative to root, so two snapshots of the same root compare entry by entry.
    // Hidden and System are needed for entries such as .local to be seen, and NoDotAndDotDot keeps
    // "." and ".." out. Because a QMap keeps its keys sorted, keys() comes back in alphabetical
    // order, which the expected lists in the scripts/run test follow.
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Folders get the "<folder>" marker instead of bytes, so a folder and an empty file at the
        // same path never compare equal.
        out[QDir(root).relativeFilePath(path)] =
            it.fileInfo().isFile() ? readFile(path) : QByteArray("<folder>");
    }
    return out;
}

// A home folder with nothing in it, and the environment of a user with that home and no display.
struct FreshHome {
    QTemporaryDir dir;
    QString path() const { return dir.path(); }
    QString dataFolder() const { return dir.path() + QStringLiteral("/.local/share/Corvanta"); }
    QProcessEnvironment environment() const {
        // Starting from the system environment keeps PATH and the like, but the display variables
        // are removed so the program finds no screen. XDG_DATA_HOME is removed so that the data
        // folder falls back to HOME/.local/share, which is the folder dataFolder() predicts.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_DATA_HOME"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), dir.path());
        return env;
    }
};

struct Finished {
    int exitCode;
    QString out;
    QString err;
};

// Starts the program with exactly the given environment and waits up to 120000 ms, which is two
// minutes. A run that does not finish in time gives -100, and a crash or any other abnormal end
// gives -101. The failing EXPECT then shows which of the two happened.
Finished run(const QString& program, const QStringList& arguments, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    if (!p.waitForFinished(120000)) return {-100, {}, QStringLiteral("did not finish")};
    // exitCode() is taken only for a normal exit; after a crash its value would not be the
    // program's own exit code.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -101,
            QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

// A build folder of our own: bin/corvanta linked to the program (a hard link, so that the program
// finds itself here) and bin/corvanta-newdb. The real build's bin is never touched: an earlier
// build's collection may lie there.
struct ScratchBuild {
    // The "XXXXXX" in the template is replaced by QTemporaryDir with a unique name, and the folder
    // and everything in it are removed when the ScratchBuild goes out of scope.
    QTemporaryDir dir{QStringLiteral(BUILD_DIR "/scratch-build-XXXXXX")};
    QString path() const { return dir.path(); }
    QString bin() const { return dir.path() + QStringLiteral("/bin"); }
    QString program() const { return bin() + QStringLiteral("/corvanta"); }
    // Each step must succeed, and the && chain stops at the first failure. ::link makes a hard
    // link; when that fails, for example because the two paths lie on different file systems, a
    // plain copy is made instead. corvanta-newdb is made with QFile::link, which on Unix is a
    // symbolic link.
    bool make() const {
        return QDir().mkpath(bin()) &&
               (::link(QFile::encodeName(kProgram).constData(), QFile::encodeName(program()).constData()) ==
                    0 ||
                QFile::copy(kProgram, program())) &&
               QFile::link(kNewDb, bin() + QStringLiteral("/corvanta-newdb"));
    }
};

} // namespace

TEST(ProgramFolder, OptionThenPortableLayoutThenUserDataFolder) {
    // withDb holds a picture database, so it counts as a portable layout. withoutDb holds only
    // settings and keys, and the cases use it as an executable folder that must not be taken for
    // one.
    QTemporaryDir withDb, withoutDb, work;
    ASSERT_TRUE(writeFile(db::files::pictureDatabasePath(withDb.path()), "x"));
    // Settings and keys alone are no collection.
    ASSERT_TRUE(writeFile(db::files::settingsDatabasePath(withoutDb.path()), "x"));
    ASSERT_TRUE(writeFile(db::files::keySettingsPath(withoutDb.path()), "x"));
    // The user data folder is never created here: choose() only returns it as a path, so the
    // folder does not need to exist.
    const QString data = QStringLiteral("/home/someone/.local/share/Corvanta");
    const QString named = work.path() + QStringLiteral("/named");
    const struct {
        const char* what;
        QStringList arguments;
        QString executableFolder;
        QString folder;
        Source source;
    } cases[] = {
        {"no option, no database beside the program", {}, withoutDb.path(), data, Source::UserData},
        {"no option, a database beside the program", {}, withDb.path(), withDb.path(), Source::Portable},
        {"the option wins over a database beside the program",
         {"--folder", named},
         withDb.path(),
         named,
         Source::Option},
        {"the option as one argument, closing separator dropped",
         {"--folder=" + named + "/"},
         withoutDb.path(),
         named,
         Source::Option},
        {"a relative folder is taken from the working folder",
         {"--folder", "named/sub/.."},
         withoutDb.path(),
         named,
         Source::Option},
        {"arguments of Qt's leave the choice alone",
         {"-platform", "offscreen"},
         withoutDb.path(),
         data,
         Source::UserData},
    };
    // The current folder belongs to the whole process. It is saved here and restored at the end so
    // that later tests do not run inside "work" after that folder is removed.
    const QString previous = QDir::currentPath();
    // The relative case resolves against this folder: "named/sub/.." becomes work/named, the same
    // path as the absolute case, and the closing "/" of the --folder= case is dropped as well.
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    for (const auto& c : cases) {
        // Every case must parse without an error, including Qt's "-platform offscreen", which
        // parseCommandLine leaves for Qt without complaint.
        const CommandLine line = parseCommandLine(c.arguments);
        ASSERT_TRUE(line.error.isEmpty()) << c.what;
        // The order of precedence under test: a folder from the command line comes first, then a
        // picture database in the executable's folder, then the user data folder.
        const program_folder::Choice choice = program_folder::choose(line.folder, c.executableFolder, data);
        EXPECT_EQ(choice.folder, c.folder) << c.what;
        EXPECT_EQ(choice.source, c.source) << c.what;
    }
    QDir::setCurrent(previous);
}

// The user's data folder follows the XDG rule and no application or organisation name.
TEST(ProgramFolder, UserDataFolderIsTheGenericDataLocation) {
    QTemporaryDir home, xdg;
    // qgetenv returns a null QByteArray for a variable that is not set. The check at the end uses
    // that to tell "unset it again" apart from "put back the old value".
    const QByteArray oldHome = qgetenv("HOME"), oldXdg = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qunsetenv("XDG_DATA_HOME");
    // With XDG_DATA_HOME unset, the folder is HOME/.local/share/Corvanta. Once XDG_DATA_HOME is
    // set, HOME plays no part and the folder is XDG_DATA_HOME/Corvanta.
    EXPECT_EQ(program_folder::userDataFolder(), home.path() + "/.local/share/Corvanta");
    qputenv("XDG_DATA_HOME", QFile::encodeName(xdg.path()));
    EXPECT_EQ(program_folder::userDataFolder(), xdg.path() + "/Corvanta");
    qputenv("HOME", oldHome);
    if (oldXdg.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldXdg);
}

TEST(ProgramFolder, WhichNamedFoldersCanServe) {
    // writeError is the errno from an attempt to write in the folder, with 0 meaning the attempt
    // succeeded. EROFS is accepted as usable, while EACCES and EPERM make the folder NotWritable.
    // A folder that is missing reports Missing whatever isFolder says.
    const struct {
        bool exists, isFolder;
        int writeError;
        Unusable expected;
    } rules[] = {
        {false, false, 0, Unusable::Missing},
        {true, false, 0, Unusable::NotAFolder},
        {true, true, 0, Unusable::No},
        {true, true, EROFS, Unusable::No}, // a read-only medium
        {true, true, EACCES, Unusable::NotWritable},
        {true, true, EPERM, Unusable::NotWritable},
    };
    for (const auto& r : rules)
        EXPECT_EQ(program_folder::classify(r.exists, r.isFolder, r.writeError), r.expected)
            << r.exists << r.isFolder << r.writeError;

    // check() runs the same rules on real paths: the temporary folder, a name that does not exist,
    // and a plain file.
    QTemporaryDir dir;
    ASSERT_TRUE(writeFile(dir.path() + "/file", "x"));
    EXPECT_EQ(program_folder::check(dir.path()), Unusable::No);
    EXPECT_EQ(program_folder::check(dir.path() + "/missing"), Unusable::Missing);
    EXPECT_EQ(program_folder::check(dir.path() + "/file"), Unusable::NotAFolder);
}

TEST(CommandLine, WhatARunDoesBeforeItOpensAWindow) {
    // exe is an empty folder, so no database lies beside the program and every plan without an
    // option falls back to data.
    QTemporaryDir exe, dir;
    ASSERT_TRUE(writeFile(dir.path() + "/file", "x"));
    const QString data = dir.path() + "/data";
    const QString missing = dir.path() + "/missing";
    using Kind = StartPlan::Kind;
    const struct {
        QStringList arguments;
        Kind kind;
        int exitCode;
        // For a Run case textHas must equal the chosen folder exactly; for every other kind it
        // need only appear somewhere in plan.text.
        QString textHas; // for Run: the folder
    } cases[] = {
        {{}, Kind::Run, 0, data},
        {{"--folder", dir.path()}, Kind::Run, 0, dir.path()},
        {{"--help"}, Kind::Answer, 0, "--folder FOLDER"},
        {{"-h"}, Kind::Answer, 0, data}, // the help names the user's data folder
        {{"--folder", missing, "--help"}, Kind::Answer, 0, "--show-folder"},
        {{"--version"}, Kind::Answer, 0, QStringLiteral("corvanta %1\n").arg(CORVANTA_TEST_VERSION)},
        {{"-v"}, Kind::Answer, 0, CORVANTA_TEST_VERSION},
        {{"--show-folder"}, Kind::Answer, 0, data + "\n"},
        {{"--show-folder", "--folder", dir.path()}, Kind::Answer, 0, dir.path() + "\n"},
        // A misused command line: the problem and the usage on the terminal, never a box.
        {{"--folder"}, Kind::Usage, StartPlan::kUsage, "--folder needs a folder"},
        {{"--folder="}, Kind::Usage, StartPlan::kUsage, "Usage: corvanta [--folder FOLDER | --server URL]"},
        {{"--folder", dir.path(), "--folder", dir.path()}, Kind::Usage, StartPlan::kUsage, "more than once"},
        {{"--folder", missing},
         Kind::Refuse,
         StartPlan::kUnusableFolder,
         "\"" + missing + "\", named with --folder, does not exist."},
        {{"--show-folder", "--folder", missing}, Kind::Refuse, StartPlan::kUnusableFolder, "does not exist"},
        {{"--folder", dir.path() + "/file"},
         Kind::Refuse,
         StartPlan::kUnusableFolder,
         "is a file, not a folder"},
        // A collection on a server: this desk's own files lie in a folder named after it.
        {{"--server", "postgresql://db.example.org/pictures"}, Kind::Run, 0, data + "/Servers/pictures@db.example.org"},
        {{"--server=postgresql://anna:pw@db.example.org:6543/x"}, Kind::Run, 0, data + "/Servers/x@db.example.org-6543"},
        {{"--show-folder", "--server", "postgresql://h/p"}, Kind::Answer, 0, data + "/Servers/p@h\n"},
        {{"--server"}, Kind::Usage, StartPlan::kUsage, "--server needs the server's address"},
        {{"--server", "postgresql://h/a", "--server", "postgresql://h/b"}, Kind::Usage, StartPlan::kUsage,
         "more than once"},
        {{"--server", "postgresql://h/a", "--folder", dir.path()}, Kind::Usage, StartPlan::kUsage,
         "give one of them"},
        {{"--server", "db.example.org"}, Kind::Refuse, StartPlan::kUnusableServer, "The server address is not valid"},
        {{"--server", "postgresql://h/db?bogus=1"}, Kind::Refuse, StartPlan::kUnusableServer,
         "The server address is not valid"},
    };
    for (const auto& c : cases) {
        // planStart takes the arguments, the executable's folder and the user data folder. The
        // four-argument form used further down also takes a server address from the user's
        // configuration.
        const StartPlan plan = planStart(c.arguments, exe.path(), data);
        const std::string what = c.arguments.join(' ').toStdString();
        EXPECT_EQ(plan.kind, c.kind) << what;
        EXPECT_EQ(plan.exitCode, c.exitCode) << what;
        // When --help or --version appears with a missing folder, the plan is an Answer, so those
        // options win over checking the folder. --show-folder, by contrast, still has the named
        // folder checked and is refused when it is missing.
        if (c.kind == Kind::Run)
            EXPECT_EQ(plan.choice.folder, c.textHas) << what;
        else
            EXPECT_TRUE(plan.text.contains(c.textHas)) << what << ": " << plan.text.toStdString();
    }
    // A server in the user's configuration is the collection unless an option names another.
    const QString configured = QStringLiteral("postgresql://db.example.org/shared");
    EXPECT_EQ(planStart({}, exe.path(), data, configured).serverUrl, configured);
    EXPECT_EQ(planStart({}, exe.path(), data, configured).choice.folder, data + "/Servers/shared@db.example.org");
    // A --folder option overrides a configured server: the plan then carries no server URL at all,
    // rather than the configured one.
    EXPECT_FALSE(planStart({"--folder", dir.path()}, exe.path(), data, configured).serverUrl);
    EXPECT_EQ(planStart({"--server", "postgresql://other/x"}, exe.path(), data, configured).serverUrl,
              QStringLiteral("postgresql://other/x"));
    // A configured address is validated just as a --server argument is. "pictures" has no scheme,
    // so the start is refused.
    EXPECT_EQ(planStart({}, exe.path(), data, QStringLiteral("pictures")).kind, Kind::Refuse)
        << "a configured address that is no URL is refused too";
    // What is not ours is left for Qt, in order; what Qt leaves is refused after it has started.
    EXPECT_EQ(parseCommandLine({"-platform", "offscreen", "--folder=x", "--bogus"}).passedOn,
              QStringList({"-platform", "offscreen", "--bogus"}));
}

TEST(CommandLine, ARefusalIsShownInABoxOnlyWhereAScreenShowsIt) {
    // Each environment is built from nothing rather than from the system environment, so the
    // display of the machine running the tests cannot leak into a case.
    const auto env = [](std::initializer_list<std::pair<const char*, const char*>> values) {
        QProcessEnvironment e;
        for (const auto& [name, value] : values)
            e.insert(QString::fromLatin1(name), QString::fromLatin1(value));
        return e;
    };
    const struct {
        QStringList arguments;
        QProcessEnvironment environment;
        bool box;
    } cases[] = {
        {{}, env({}), false},
        {{}, env({{"DISPLAY", ":0"}}), true},
        {{}, env({{"WAYLAND_DISPLAY", "wayland-0"}}), true},
        {{}, env({{"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "offscreen"}}), false},
        {{}, env({{"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "minimal"}}), false},
        {{}, env({{"QT_QPA_PLATFORM", "xcb"}}), false},
        {{}, env({{"DISPLAY", ":1"}, {"QT_QPA_PLATFORM", "wayland;xcb"}}), true},
        {{}, env({{"QT_QPA_PLATFORM", "wayland"}}), false},
        {{}, env({{"QT_QPA_PLATFORM", "linuxfb:fb=/dev/fb0"}}), true},
        {{"-platform", "offscreen"}, env({{"DISPLAY", ":0"}}), false},
        {{"--platform", "xcb"}, env({{"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "offscreen"}}), true},
    };
    // platformNamed picks the platform from the arguments, whether written "-platform" or
    // "--platform", ahead of QT_QPA_PLATFORM. offscreen and minimal never show a box, and xcb or
    // wayland show one only with DISPLAY or WAYLAND_DISPLAY set respectively. The list
    // "wayland;xcb" counts when any one of its entries can show a window. linuxfb shows one with
    // no display variable at all.
    for (const auto& c : cases)
        EXPECT_EQ(canShowWindows(platformNamed(c.arguments, c.environment), c.environment), c.box)
            << c.arguments.join(' ').toStdString() << " "
            << c.environment.toStringList().join(' ').toStdString();
}

// The program itself, without a display: answers and refusals on the terminal, and nothing created.
TEST(ProgramBinary, AnswersAndRefusalsOnTheTerminalCreateNothing) {
    ScratchBuild build;
    ASSERT_TRUE(build.make());
    FreshHome home;
    QTemporaryDir dir;
    ASSERT_TRUE(writeFile(dir.path() + "/file", "x"));
    const QString missing = dir.path() + "/missing";
    const struct {
        QStringList arguments;
        int exitCode;
        QString out, err; // contained in stdout, stderr; an empty text means none at all
    } cases[] = {
        {{"--help"}, 0, "Usage: corvanta [--folder FOLDER | --server URL]", {}},
        {{"--version"}, 0, QStringLiteral("corvanta %1\n").arg(CORVANTA_TEST_VERSION), {}},
        // No database beside the program: the user's data folder.
        {{"--show-folder"}, 0, home.dataFolder() + "\n", {}},
        {{"--folder", missing},
         1,
         {},
         "corvanta: The folder \"" + missing + "\", named with --folder, does not exist.\n"},
        {{"--folder", dir.path() + "/file"}, 1, {}, "is a file, not a folder"},
        {{"--folder"},
         2,
         {},
         "corvanta: --folder needs a folder: --folder FOLDER.\n\nUsage: corvanta [--folder FOLDER | --server URL]"},
        {{"--server", "db.example.org/pictures"}, 3, {}, "corvanta: The server address is not valid"},
        // No display: a misused command line still gets its usage, a run its reason, and Qt no start.
        {{"--bogus"}, 2, {}, "corvanta: Unknown argument \"--bogus\".\n\nUsage: corvanta [--folder FOLDER | --server URL]"},
        {{"--folder", dir.path()}, 1, {}, "corvanta: There is no display to show the windows on"},
        // Past Qt's start: Qt takes its own options, the rest is refused with the usage.
        {{"-platform", "offscreen", "--bogus"},
         2,
         {},
         "corvanta: Unknown argument \"--bogus\".\n\nUsage: corvanta [--folder FOLDER | --server URL]"},
    };
    // Snapshots taken before any run. At the end, home is compared by its entry names only, while
    // dir is compared down to the bytes of its files.
    const QMap<QString, QByteArray> homeBefore = tree(home.path()), dirBefore = tree(dir.path());
    for (const auto& c : cases) {
        // Each run uses the scratch program under a fresh home with no display, so nothing the
        // program writes can reach the real home or build.
        const Finished f = run(build.program(), c.arguments, home.environment());
        const std::string what = c.arguments.join(' ').toStdString();
        EXPECT_EQ(f.exitCode, c.exitCode) << what << f.err.toStdString();
        // An empty expected text means the stream must be exactly empty, not merely missing some
        // text.
        if (c.out.isEmpty())
            EXPECT_EQ(f.out, QString()) << what;
        else
            EXPECT_TRUE(f.out.contains(c.out)) << what << ": " << f.out.toStdString();
        if (c.err.isEmpty())
            EXPECT_EQ(f.err, QString()) << what;
        else
            EXPECT_TRUE(f.err.contains(c.err)) << what << ": " << f.err.toStdString();
    }
    EXPECT_EQ(tree(home.path()).keys(), homeBefore.keys());
    EXPECT_TRUE(tree(dir.path()) == dirBefore);

    QTemporaryDir xdg;
    QProcessEnvironment env = home.environment();
    env.insert("XDG_DATA_HOME", xdg.path());
    // Setting XDG_DATA_HOME alone moves the folder to XDG_DATA_HOME/Corvanta, matching what
    // userDataFolder() returned in the test above.
    EXPECT_EQ(run(build.program(), {"--show-folder"}, env).out, xdg.path() + "/Corvanta\n");
    // A database beside the program: the portable layout.
    ASSERT_TRUE(writeFile(db::files::pictureDatabasePath(build.bin()), "x"));
    EXPECT_EQ(run(build.program(), {"--show-folder"}, env).out, build.bin() + "\n");
}

// A folder the user may not write is refused; root may write anywhere, so the program then runs as
// the unprivileged user nobody.
TEST(ProgramBinary, RefusesAFolderItCannotWrite) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/locked";
    ASSERT_TRUE(QDir().mkdir(folder));
    // The parent grants read and search to others, so a user who is not the owner can reach
    // "locked". "locked" itself has no write bit for anyone, so only a user for whom permissions
    // are not checked could write in it.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                      QFileDevice::ExeOther));
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                  QFileDevice::ReadOther | QFileDevice::ExeOther));
    QString program = kProgram;
    QStringList arguments = {"--folder", folder};
    // Permission bits do not apply to root, so as root the program is started through setpriv with
    // a different user and group and with the supplementary groups cleared. Without setpriv the
    // test is skipped, since GTEST_SKIP returns from the test.
    if (::geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            GTEST_SKIP() << "running as root without setpriv: no user to whom a folder is closed";
        arguments = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", program} + arguments;
        program = setpriv;
    }
    FreshHome home;
    const Finished f = run(program, arguments, home.environment());
    EXPECT_EQ(f.exitCode, StartPlan::kUnusableFolder) << f.err.toStdString();
    EXPECT_TRUE(f.err.contains("\"" + folder + "\", named with --folder, cannot be written"))
        << f.err.toStdString();
    // The refusal must leave nothing behind in the folder it refused.
    EXPECT_TRUE(QDir(folder).isEmpty());
}

// Without a database in the folder chosen, the program ends as ever, says in the log where it
// looked, and creates no picture database, nor the folder when it is missing.
TEST(ProgramFolder, NoDatabaseInTheChosenFolderEndsTheProgramAndCreatesNothing) {
    // The test runs twice, once with the data folder missing and once with it present and empty,
    // and in each round the user data folder is chosen.
    for (const bool folderExists : {false, true}) {
        FreshHome home;
        QTemporaryDir exe;
        if (folderExists) {
            ASSERT_TRUE(QDir().mkpath(home.dataFolder()));
        }
        const QMap<QString, QByteArray> before = tree(home.path());
        // An empty option and an empty executable folder leave only the user data folder, which
        // the ASSERT below makes sure of before the module runs.
        const program_folder::Choice choice = program_folder::choose({}, exe.path(), home.dataFolder());
        ASSERT_EQ(choice.source, Source::UserData);

        FakeDialogs dialogs;
        FakeShell shell;
        FakeClock clock;
        FakeRandom random;
        std::vector<int> exits;
        // A QtMessageHandler is a plain function pointer, so the lambda cannot capture anything
        // and has to append to a static string instead. The string is cleared at the start of each
        // round because a static keeps its contents between rounds.
        static QString log;
        log.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& m) { log += m + QLatin1Char('\n'); });
        {
            program_folder::warnIfNoDatabase(choice);
            // The exit callback records exit codes in place of ending the process, so the test can
            // check that exactly one exit with kStartRefused was asked for.
            Module1 module(choice.folder, {dialogs, shell, clock, random},
                           [&exits](int code) { exits.push_back(code); });
            module.Main();
        }
        qInstallMessageHandler(previous);

        ASSERT_EQ(dialogs.messages.size(), 1u) << folderExists;
        EXPECT_EQ(dialogs.messages[0].text, "Error Encountered. Program Ended.");
        EXPECT_EQ(exits, std::vector<int>{Module1::kStartRefused});
        EXPECT_TRUE(log.contains("no picture database " + db::files::pictureDatabasePath(home.dataFolder()) +
                                 " (the user's data folder)"))
            << log.toStdString();
        EXPECT_FALSE(QFile::exists(db::files::pictureDatabasePath(home.dataFolder())));
        // Only when the folder did not exist is the whole home compared: the failed start must not
        // create the folder, or anything else.
        if (!folderExists) {
            EXPECT_EQ(tree(home.path()).keys(), before.keys());
        }
    }
}

namespace {

// scripts/run without set-up, build or window, on the programs of buildDir/bin.
Finished runScript(const QProcessEnvironment& base, const QString& buildDir,
                   const QStringList& arguments = {}) {
    // The caller's environment is copied and left unchanged. CORVANTA_RUN_DRY stops the script
    // before it launches the program, and CORVANTA_BUILD_DIR points it at the scratch build.
    QProcessEnvironment env = base;
    env.insert("CORVANTA_RUN_DRY", "1");
    env.insert("CORVANTA_BUILD_DIR", buildDir);
    return run(QStringLiteral(SOURCE_DIR "/scripts/run"), arguments, env);
}

QString wouldRun(const QString& buildDir, const QStringList& arguments) {
    // The exact last line a dry run prints. For example, wouldRun("/b", {"--folder", "/h/x"})
    // gives "would run: /b/bin/corvanta --folder /h/x\n". With no arguments the line still has the
    // space after the program name.
    return "would run: " + buildDir + "/bin/corvanta " + arguments.join(' ') + "\n";
}

} // namespace

TEST(ScriptsRun, FirstStartCreatesTheCollectionOnceAndLaterStartsKeepIt) {
    for (const bool xdg : {false, true}) {
        ScratchBuild build;
        ASSERT_TRUE(build.make());
        FreshHome home;
        QTemporaryDir xdgDir;
        QProcessEnvironment env = home.environment();
        QString folder = home.dataFolder();
        if (xdg) {
            env.insert("XDG_DATA_HOME", xdgDir.path());
            folder = xdgDir.path() + "/Corvanta";
        }
        // The folder the script fills is the one the program looks in.
        ASSERT_EQ(run(build.program(), {"--show-folder"}, env).out, folder + "\n");

        const Finished first = runScript(env, build.path());
        ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
        // endsWith is used rather than equality because the first start prints its creation
        // message before the "would run" line.
        EXPECT_TRUE(first.out.endsWith(wouldRun(build.path(), {"--folder", folder})))
            << first.out.toStdString();
        EXPECT_TRUE(first.out.contains("created an empty picture database")) << first.out.toStdString();
        // Neither the group nor others may read the new folder.
        EXPECT_EQ(
            (QFileInfo(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup)).toInt(), 0);
        // An empty picture database under a key of its own: corvanta-check reads it through.
        const Finished check = run(QStringLiteral(CHECK_PATH), {folder}, env);
        EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
        EXPECT_EQ(fileMode(folder), 0700);
        // The picture database and its key file must each be readable and writable by the owner
        // alone.
        for (const QString& file : {db::files::pictureDatabasePath(folder), db::files::keyFilePath(folder)})
            EXPECT_EQ(fileMode(file), 0600) << file.toStdString();

        // The folder, its database and key, and nothing else.
        const QString root = xdg ? xdgDir.path() : home.path();
        // The QMap orders the keys alphabetically, so the .key file comes before the .mdb file,
        // and each parent folder comes before what it contains.
        EXPECT_EQ(tree(root).keys(), xdg ? QStringList({"Corvanta", "Corvanta/Corvanta.key", "Corvanta/Corvanta.mdb"})
                                         : QStringList({".local", ".local/share", ".local/share/Corvanta",
                                                        ".local/share/Corvanta/Corvanta.key",
                                                        ".local/share/Corvanta/Corvanta.mdb"}));

        // What the program makes of the folder stays, and a second start creates nothing.
        ASSERT_TRUE(writeFile(db::files::settingsDatabasePath(folder), "settings of the first run"));
        const QMap<QString, QByteArray> afterFirst = tree(root);
        const Finished second = runScript(env, build.path());
        ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
        EXPECT_EQ(second.out, wouldRun(build.path(), {"--folder", folder}));
        EXPECT_TRUE(tree(root) == afterFirst);
        if (xdg) {
            // Once XDG_DATA_HOME is set, the script must not write anything under HOME.
            EXPECT_TRUE(tree(home.path()).isEmpty());
        }
    }
}

TEST(ScriptsRun, AFolderNamedOnTheCommandLineIsLeftAlone) {
    ScratchBuild build;
    ASSERT_TRUE(build.make());
    FreshHome home;
    QTemporaryDir mine;
    // The named folder, in both spellings, and --help are all passed to the program unchanged, and
    // the script creates no collection for any of them.
    for (const QStringList& arguments : {QStringList{"--folder", mine.path()},
                                         QStringList{"--folder=" + mine.path()}, QStringList{"--help"}}) {
        const Finished f = runScript(home.environment(), build.path(), arguments);
        EXPECT_EQ(f.exitCode, 0) << f.err.toStdString();
        EXPECT_EQ(f.out, wouldRun(build.path(), arguments));
    }
    EXPECT_TRUE(QDir(mine.path()).isEmpty());
    EXPECT_TRUE(tree(home.path()).isEmpty());
}

// Earlier builds kept the pictures in build/bin: the first start moves them, with their keys, settings
// and journal, to the data folder, unless that would put a file over another.
TEST(ScriptsRun, MovesAnEarlierBuildsCollectionOutOfTheBuildFolder) {
    for (const bool conflict : {false, true}) {
        FreshHome home;
        QTemporaryDir build;
        const QString bin = build.path() + "/bin";
        ASSERT_TRUE(QDir().mkpath(bin));
        // sync() writes the key settings to disk before corvanta-newdb runs in bin.
        QSettings ini(db::files::keySettingsPath(bin), QSettings::IniFormat);
        ini.setValue("Database/PictureKey", "a key of the earlier build");
        ini.sync();
        ASSERT_EQ(run(kNewDb, {bin}, home.environment()).exitCode, 0);
        ASSERT_TRUE(writeFile(db::files::settingsDatabasePath(bin), "settings"));
        // A run killed in a change: the database needs its journal to roll the change back.
        ASSERT_TRUE(writeFile(db::files::pictureDatabasePath(bin) + "-journal", "the half of a change"));
        // The snapshot of the earlier build's collection covers the key settings, the database,
        // the settings and the journal.
        const QMap<QString, QByteArray> collection = tree(bin);
        // In the conflict round a key settings file already lies in the data folder, so moving the
        // collection would put one file over another.
        if (conflict) {
            ASSERT_TRUE(QDir().mkpath(home.dataFolder()));
            ASSERT_TRUE(writeFile(db::files::keySettingsPath(home.dataFolder()), "other keys"));
        }
        const QMap<QString, QByteArray> homeBefore = tree(home.path());

        const Finished f = runScript(home.environment(), build.path());
        // On a conflict the script ends with code 1 and a message on stderr, prints nothing on
        // stdout, and leaves both the build folder and the home exactly as they were.
        if (conflict) {
            EXPECT_EQ(f.exitCode, 1);
            EXPECT_TRUE(f.err.contains("by hand")) << f.err.toStdString();
            EXPECT_EQ(f.out, QString());
            EXPECT_TRUE(tree(bin) == collection);
            EXPECT_TRUE(tree(home.path()) == homeBefore);
            continue;
        }
        ASSERT_EQ(f.exitCode, 0) << f.err.toStdString();
        EXPECT_TRUE(f.out.endsWith(wouldRun(build.path(), {"--folder", home.dataFolder()})))
            << f.out.toStdString();
        // Names and bytes both match, so the whole collection, journal included, arrived
        // unchanged. bin is left in place but empty.
        EXPECT_EQ(tree(home.dataFolder()).keys(), collection.keys());
        EXPECT_TRUE(tree(home.dataFolder()) == collection);
        EXPECT_TRUE(tree(bin).isEmpty());
    }
}
