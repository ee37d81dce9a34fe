// The tools on a protected collection: corvanta-key prints the recovery key, corvanta-check reads the
// pictures, both after the owner's password from the terminal or a file, never from the command line;
// and the recovery key with the settings the README gives opens the files in the sqlcipher tool.
#include "support/test_pictures.h"
#include "support/test_program.h"

#include "session/user_password.h"

#include "db/database_files.h"
#include "db/key_file.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

struct ToolRun {
    int exitCode;
    QString out, err;
};

// Runs a program without a terminal to ask on (a session of its own), feeding input.
ToolRun run(const QString& program, const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.setChildProcessModifier([] { ::setsid(); });
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -100,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

QString hexOf(const db::DatabaseKey& key) {
    const db::GuardedBytes digits = key.hexDigits();
    const db::GuardedBytes::Read r(digits);
    return QString::fromLatin1(r.chars(), qsizetype(r.size()));
}

// A collection with two pictures and its settings file; sealed with password when one is given.
struct Collection {
    TestProgram program;
    QTemporaryDir files;
    explicit Collection(const QString& password = {}) {
        program.addPicture("one", testpics::encode(testpics::pattern(30, 20), "png"), "PNG");
        program.addPicture("two", "not a picture at all", "JPG");
        program.writeSettingsDatabase();
        if (!password.isEmpty()) {
            db::KeyFile::sealed(TestProgram::collectionKey(), db::normalisedPassword(password),
                                db::PasswordCost::least())
                .write(program.folder());
            program.setPictureOption(2, user_password::hash(password));
        }
    }
    QString passwordFile(const QByteArray& content) {
        const QString path = files.filePath(QStringLiteral("pw%1").arg(++made));
        testpics::writeFile(path, content);
        return path;
    }
    int made = 0;
};

const QString kKeyTool = QStringLiteral(KEY_PATH);
const QString kCheckTool = QStringLiteral(CHECK_PATH);

} // namespace

TEST(KeyTool, PrintsTheRecoveryKeyOfEitherFile) {
    Collection c;
    const ToolRun pictures = run(kKeyTool, {c.program.folder()});
    EXPECT_EQ(pictures.exitCode, 0) << pictures.err.toStdString();
    EXPECT_EQ(pictures.out, hexOf(TestProgram::pictureKey()) + '\n');
    const ToolRun settings = run(kKeyTool, {"--settings", c.program.folder()});
    EXPECT_EQ(settings.exitCode, 0) << settings.err.toStdString();
    EXPECT_EQ(settings.out, hexOf(TestProgram::settingsKey()) + '\n');
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}\n$").match(settings.out).hasMatch());
}

// On a protected collection the tools want the password from a file or the terminal: the right one
// (in any Unicode form, with or without the file's closing line end) works, anything else is refused.
TEST(KeyTool, AProtectedCollectionNeedsItsPassword) {
    const QString password = QStringLiteral("\u00e9t\u00e9 \u0436\u0430\u0440\u0430");
    Collection c(password);
    const QString folder = c.program.folder();
    const struct {
        const char* what;
        QStringList extra; // besides the folder
        int exitCode;
        QString says;
    } rows[] = {
        {"the password's file", {"--password-file", c.passwordFile(password.toUtf8())}, 0, {}},
        {"a file ending in a line end",
         {"--password-file", c.passwordFile(password.toUtf8() + "\r\n")},
         0,
         {}},
        {"decomposed",
         {"--password-file", c.passwordFile(password.normalized(QString::NormalizationForm_D).toUtf8())},
         0,
         {}},
        {"a wrong password",
         {"--password-file", c.passwordFile("ete jara")},
         2,
         "the password does not open"},
        {"no such file", {"--password-file", c.files.filePath("none")}, 2, "cannot read the password file"},
        {"no terminal and no file", {}, 2, "--password-file"},
        {"the password on the command line", {password}, 2, "usage"},
        {"--password-file without a file", {"--password-file"}, 2, "needs the name of a file"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        for (const QString& tool : {kKeyTool, kCheckTool}) {
            const ToolRun t = run(tool, QStringList{folder} + r.extra);
            EXPECT_EQ(t.exitCode, r.exitCode) << tool.toStdString() << ": " << t.err.toStdString();
            EXPECT_TRUE(t.err.contains(r.says)) << tool.toStdString() << ": " << t.err.toStdString();
            if (r.exitCode == 0 && tool == kKeyTool) {
                EXPECT_EQ(t.out, hexOf(TestProgram::pictureKey()) + '\n');
            }
            if (r.exitCode == 0 && tool == kCheckTool) {
                EXPECT_TRUE(t.out.contains("no damage found")) << t.out.toStdString();
            }
            EXPECT_FALSE(t.out.contains(password) || t.err.contains(password));
        }
    }
}

// On a terminal the password is asked for and typed unseen.
TEST(KeyTool, AsksOnTheTerminalWithoutShowingThePassword) {
    Collection c(QStringLiteral("typed unseen"));
    for (const QString& tool : {kKeyTool, kCheckTool}) {
        // script gives the tool a terminal of its own; the password is typed once it is asked for.
        QProcess p;
        p.setChildProcessModifier([] { ::setsid(); });
        p.start(QStringLiteral("script"),
                {"-qec", QStringLiteral("'%1' '%2'").arg(tool, c.program.folder()), "/dev/null"});
        QByteArray shown;
        while (!shown.contains("Password for") && p.waitForReadyRead(30000))
            shown += p.readAllStandardOutput();
        p.write("typed unseen\n");
        ASSERT_TRUE(p.waitForFinished(60000));
        const ToolRun t{p.exitCode(), QString::fromUtf8(shown + p.readAllStandardOutput()),
                        QString::fromUtf8(p.readAllStandardError())};
        EXPECT_EQ(t.exitCode, 0) << t.out.toStdString() << t.err.toStdString();
        EXPECT_TRUE(t.out.contains("Password for " + c.program.folder())) << t.out.toStdString();
        EXPECT_FALSE(t.out.contains("typed unseen")) << t.out.toStdString();
        EXPECT_TRUE(t.out.contains(tool == kKeyTool ? hexOf(TestProgram::pictureKey()) : "no damage found"))
            << t.out.toStdString();
    }
}

TEST(KeyTool, RefusesWhatItCannotOpen) {
    TestProgram older(true, TestProgram::Keys::Older);
    TestProgram foreign;
    db::KeyFile::withOpenKey(db::CollectionKey::generate()).write(foreign.folder());
    TestProgram damaged;
    QFile key(db::files::keyFilePath(damaged.folder()));
    ASSERT_TRUE(key.open(QIODevice::Append));
    key.write("x");
    key.close();
    const struct {
        QStringList args;
        QString says;
    } rows[] = {
        {{older.folder()}, "has no key file"},
        {{foreign.folder()}, "the key does not open"},
        {{damaged.folder()}, "Corvanta.key: it is truncated or too long"},
        {{older.path("nothing here")}, "is not a folder"},
        {{}, "usage"},
    };
    for (const auto& r : rows) {
        const ToolRun t = run(kKeyTool, r.args);
        EXPECT_EQ(t.exitCode, 2) << r.args.join(' ').toStdString();
        EXPECT_TRUE(t.err.contains(r.says)) << t.err.toStdString();
        EXPECT_TRUE(t.out.isEmpty());
    }
}

// The recovery key and the lines the README gives open both files in the sqlcipher tool.
TEST(KeyTool, TheRecoveryKeyOpensTheFilesInTheSqlcipherTool) {
    QFile readme(QStringLiteral(SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const QRegularExpressionMatch block =
        QRegularExpression("```\nsqlcipher Corvanta.mdb\n((?:.*\n)*?)```").match(text);
    ASSERT_TRUE(block.hasMatch()) << "the README shows no sqlcipher session";
    const QString session = block.captured(1);
    ASSERT_TRUE(session.contains("RECOVERY-KEY"));

    Collection c(QStringLiteral("pw"));
    const QString passwordFile = c.passwordFile("pw");
    const struct {
        QStringList keyArgs;
        QString file;
        QString query, answer;
    } files[] = {
        {{}, db::files::pictureDatabasePath(c.program.folder()), "SELECT count(*) FROM Pictures;", "2"},
        {{"--settings"},
         db::files::settingsDatabasePath(c.program.folder()),
         "SELECT Options5 FROM Options WHERE ID = 1;",
         "6650"},
    };
    for (const auto& f : files) {
        const ToolRun key =
            run(kKeyTool, f.keyArgs + QStringList{c.program.folder(), "--password-file", passwordFile});
        ASSERT_EQ(key.exitCode, 0) << key.err.toStdString();
        QString sql = session;
        sql.replace("RECOVERY-KEY", key.out.trimmed());
        sql.replace("SELECT count(*) FROM Pictures;", f.query);
        const ToolRun opened = run(QStringLiteral("sqlcipher"), {f.file}, sql.toUtf8());
        EXPECT_EQ(opened.exitCode, 0) << opened.err.toStdString();
        EXPECT_EQ(opened.out.trimmed().split('\n').last(), f.answer)
            << opened.out.toStdString() << opened.err.toStdString();
        // The same session with another key reads nothing.
        sql.replace(key.out.trimmed(), QString(64, '0'));
        EXPECT_NE(run(QStringLiteral("sqlcipher"), {f.file}, sql.toUtf8()).out.trimmed(), f.answer);
    }
}
