// Start-up, password prompt and shutdown of the program.
#include "support/test_pictures.h"
#include "support/test_program.h"
#include "session/session.h"

#include "app/form1.h"
#include "app/window_layout_part.h"
#include "app/form3.h"
#include "app/picture_list_part.h"
#include "look/twips.h"
#include "session/user_password.h"
#include "db/connection.h"
#include "db/data_control.h"
#include "db/database_files.h"
#include "db/key_file.h"
#include "db/statement.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The only message a refused start shows; each failure case below expects exactly this text, once,
// with an Ok button.
const QString kEnded = QStringLiteral("Error Encountered. Program Ended.");

// Maps the name of each plain or hidden file in the folder to its bytes, so two snapshots compare
// equal only when no file was added, removed or changed. Subfolders are not listed. A file that
// cannot be opened still gets an entry, with a marker in place of its bytes, so its name still
// takes part in the comparison.
QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        QFile f(dir.filePath(name));
        files[name] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    return files;
}

// Reads one cell of row 1 of the options source. In these tests, ordinal 2 of the picture database
// holds the password, and ordinals 3, 4 and 5 of the settings database hold the sort, compress and
// width texts.
QString optionCell(const std::shared_ptr<db::Store>& conn, int ordinal) {
    db::RecordSet rs(conn, db::RecordSource::options());
    rs.setAbsolutePosition(1);
    return rs.value(ordinal).toString();
}

// Throws rather than returning null, so a test whose prompt never appeared stops with a clear
// error instead of dereferencing nothing.
Form3& prompt(TestProgram& program) {
    Form3* p = program.module().passwordPrompt();
    if (!p) throw std::runtime_error("no password prompt");
    return *p;
}

// Looks the box up through prompt() on every call, so it always reaches the prompt that is showing
// now.
QLineEdit& text1(TestProgram& program) {
    return *prompt(program).findChild<QLineEdit*>("Text1");
}

// A failed ASSERT_NE in a void helper only returns from the helper; the calling test goes on, with
// the failure recorded.
void clickButton(TestProgram& program, const char* name) {
    QPushButton* b = prompt(program).findChild<QPushButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    QTest::mouseClick(b, Qt::LeftButton);
}

// Clears the box first so the new text does not add to what an earlier attempt left. Key clicks go
// through the widget's own key handling, as a user's typing would.
void typePassword(TestProgram& program, const QString& text) {
    text1(program).clear();
    QTest::keyClicks(&text1(program), text);
}

// Ends the program the way the user does: closing the main window.
void closeMainWindow(TestProgram& program) {
    // close() alone may not end the run at once; qWaitFor processes events while it polls, for up
    // to 10000 ms, until an exit code has been recorded.
    program.form().close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !program.exitCodes().empty(); }, 10000));
}

} // namespace

// A first start finds no settings database. It must create one with the default cells, open the
// main window with Compress checked, Sort unchecked and the default width, ask no password, show
// no message and leave the picture database's bytes as they were.
TEST(Startup, FirstStartWritesSettingsAndOpensNarrowUnsorted) {
    TestProgram program;
    ASSERT_FALSE(QFile::exists(db::files::settingsDatabasePath(program.folder())));
    // Taken before the start so the comparison at the end sees any write the start made to the
    // picture database.
    const QByteArray pictureDb = snapshot(program.folder()).value("Corvanta.mdb");
    program.start();
    EXPECT_TRUE(QFile::exists(db::files::settingsDatabasePath(program.folder())));
    Form1& form = program.form();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), QStringLiteral(" Corvanta"));
    // The default width is kept in twips, 6650 as the stored text at the cell with ordinal 5, and
    // converted to the form's pixel width by clientWidthFor.
    EXPECT_EQ(form.width(), WindowLayoutPart::clientWidthFor(6650));
    EXPECT_TRUE(form.CheckCompress().isChecked());
    EXPECT_FALSE(form.CheckSort().isChecked());
    EXPECT_TRUE(program.dialogs.messages.empty());
    EXPECT_EQ(program.module().passwordPrompt(), nullptr);
    const auto settings = program.openSettingsDb();
    EXPECT_EQ(optionCell(settings, 3), "NoSort");
    EXPECT_EQ(optionCell(settings, 4), "Compress");
    EXPECT_EQ(optionCell(settings, 5), "6650");
    EXPECT_EQ(snapshot(program.folder()).value("Corvanta.mdb"), pictureDb)
        << "the start wrote to the pictures";
}

// The three settings cells of row 1: empty ones get their defaults written, set ones are applied.
TEST(Startup, SettingsAreAppliedAndEmptyCellsFilled) {
    // A null QString and "" are different values in Qt; the rows use both so each kind of empty
    // cell is shown to get its default.
    const QString null;
    const struct {
        QString sort, compress, width;
        bool sorted, compressed;
        int widthTwips;
        QStringList stored;
    } rows[] = {
        {"", null, "", false, true, 6650, {"NoSort", "Compress", "6650"}},
        {null, "NOCompress", null, false, false, 6650, {"NoSort", "NOCompress", "6650"}},
        {"Sort", "NOCompress", "11500", true, false, 11500, {"Sort", "NOCompress", "11500"}},
    };
    // A fresh program for each row, so cells written by one row cannot carry over into the next.
    for (const auto& r : rows) {
        TestProgram program;
        // The settings database is written first so there is a row whose cells setSetting can
        // overwrite.
        program.writeSettingsDatabase();
        program.setSetting(3, r.sort);
        program.setSetting(4, r.compress);
        program.setSetting(5, r.width);
        // Added in the order b, C, a. An unsorted list keeps that order, while a sorted one gives
        // a, b, C, so the sorting ignores case.
        for (const char* name : {"b", "C", "a"})
            program.addPicture(name, "x", "JPG");
        program.start();
        Form1& form = program.form();
        EXPECT_TRUE(form.isVisible());
        // For example, the third row stores "11500", so the form must be clientWidthFor(11500)
        // wide; the first two rows fall back to 6650.
        EXPECT_EQ(form.width(), WindowLayoutPart::clientWidthFor(r.widthTwips)) << r.width.toStdString();
        EXPECT_EQ(form.CheckSort().isChecked(), r.sorted);
        EXPECT_EQ(form.CheckCompress().isChecked(), r.compressed);
        EXPECT_EQ(comboItems(form.pictureList().combo()), r.sorted ? QStringList({"a", "b", "C"}) : QStringList({"b", "C", "a"}));
        const auto settings = program.openSettingsDb();
        // Empty cells come back filled and set cells come back as written. Row 2, for example,
        // keeps "NOCompress" and gains "NoSort" and "6650".
        EXPECT_EQ((QStringList{optionCell(settings, 3), optionCell(settings, 4), optionCell(settings, 5)}),
                  r.stored);
        EXPECT_TRUE(program.dialogs.messages.empty());
    }
}

TEST(Startup, PasswordShowsOnlyThePromptUntilTheRightOneIsTyped) {
    FILE_STORE_ONLY("the password record a folder's collection checks (a server's: server_program_test)");
    TestProgram program;
    // The hash, not the plain text, goes into the picture database's password cell; with it set,
    // the start must show only the prompt.
    const QString stored = user_password::hash("Secret");
    program.setPictureOption(2, stored);
    program.start();
    Form3& form3 = prompt(program);
    EXPECT_TRUE(form3.isVisible());
    EXPECT_EQ(program.module().mainWindow(), nullptr);
    EXPECT_EQ(form3.windowTitle(), "DataBase Password");
    // Expected sizes and places are given in twips and converted to pixels by px and twRect.
    EXPECT_EQ(form3.size(), QSize(px(5760), px(2220)));
    EXPECT_EQ(text1(program).echoMode(), QLineEdit::Password);
    EXPECT_EQ(text1(program).maxLength(), 100);
    // The two buttons stand whole in front of the panel's lower edge.
    const std::pair<const char*, QRect> buttons[] = {{"Command1", twRect(1200, 1440, 1350, 420)},
                                                     {"Command2", twRect(3210, 1440, 1350, 420)}};
    // Checks each button's place, then asks childAt at its centre and at 2 pixels below its top
    // edge. Getting the button back at both points shows no other widget covers it there.
    for (const auto& [name, place] : buttons) {
        QPushButton* b = form3.findChild<QPushButton*>(QLatin1String(name));
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->geometry(), place) << name;
        for (const QPoint at : {place.center(), QPoint(place.center().x(), place.top() + 2)})
            EXPECT_EQ(form3.childAt(at), b) << name;
    }

    // Upper and lower case are distinct; a wrong password empties the box and turns it dark red.
    typePassword(program, "secret");
    // Six typed letters show as six mask characters.
    EXPECT_EQ(text1(program).displayText(), QStringLiteral("******"));
    clickButton(program, "Command1");
    QLineEdit& box = text1(program);
    EXPECT_TRUE(box.text().isEmpty());
    const QImage look = box.grab().toImage();
    // The centre pixel of the grabbed box stands for its background, which must be dark red, 128,
    // 0, 0.
    EXPECT_EQ(look.pixelColor(look.width() / 2, look.height() / 2), QColor(128, 0, 0));
    // The masked characters look the same after the wrong attempt.
    typePassword(program, "secret");
    EXPECT_EQ(box.displayText(), QStringLiteral("******"));
    // After the wrong attempt, the prompt stays open and no main window exists.
    EXPECT_TRUE(prompt(program).isVisible());
    EXPECT_EQ(program.module().mainWindow(), nullptr);

    // Enter accepts, as Command1 does.
    typePassword(program, "Secret");
    // Return in the box accepts the password, just as a click on Command1 does.
    QTest::keyClick(&text1(program), Qt::Key_Return);
    EXPECT_TRUE(program.form().isVisible());
    EXPECT_EQ(program.module().passwordPrompt(), nullptr);
    // The session keeps the stored hash rather than the typed text, and the password cell is left
    // as it was.
    EXPECT_EQ(program.module().state().SessionPassword, stored);
    EXPECT_EQ(optionCell(program.openPictureDb(), 2), stored);
    EXPECT_TRUE(program.dialogs.messages.empty());
    EXPECT_TRUE(program.exitCodes().empty());
    // The record said a password was set while the key lay open: now the password seals the key.
    ASSERT_TRUE(db::KeyFile::read(program.folder())->needsPassword());
    EXPECT_FALSE(db::KeyFile::read(program.folder())->unlock(db::normalisedPassword("secret")).has_value());
    EXPECT_TRUE(db::KeyFile::read(program.folder())->unlock(db::normalisedPassword("Secret")).has_value());
}

// A cell holding plain text, as an older file kept it, is compared case by case. The wrong case
// leaves the cell unchanged; the right text is accepted, and the cell then holds a hash that
// verifies against the same text.
TEST(Startup, PlainPasswordOfAnOlderFileIsReplacedByItsHash) {
    FILE_STORE_ONLY("a plain password an older file kept");
    TestProgram program;
    program.setPictureOption(2, "Open Sesame");
    program.start();
    typePassword(program, "open sesame");
    clickButton(program, "Command1");
    EXPECT_EQ(program.module().mainWindow(), nullptr);
    EXPECT_EQ(optionCell(program.openPictureDb(), 2), "Open Sesame");

    typePassword(program, "Open Sesame");
    clickButton(program, "Command1");
    ASSERT_TRUE(program.form().isVisible());
    const QString stored = optionCell(program.openPictureDb(), 2);
    EXPECT_TRUE(user_password::isHash(stored)) << stored.toStdString();
    EXPECT_EQ(user_password::verify(stored, "Open Sesame"), user_password::Check::Match);
    EXPECT_EQ(program.module().state().SessionPassword, stored);
    // Ends this run so the same folder can be started again below.
    closeMainWindow(program);

    // The next run asks again and takes the same password against the hash, which stays.
    program.start();
    typePassword(program, "Open Sesame");
    clickButton(program, "Command1");
    EXPECT_TRUE(program.form().isVisible());
    // The second run accepts the password against the hash and does not write a new one.
    EXPECT_EQ(optionCell(program.openPictureDb(), 2), stored);
}

TEST(Startup, ReloadingTheMainWindowDoesNotAskAgain) {
    TestProgram program;
    // requirePassword returns the text the prompt will accept.
    const QString password = program.requirePassword();
    for (const char* name : {"one", "two", "three"})
        program.addPicture(name, "x", "JPG");
    program.start();
    typePassword(program, password);
    clickButton(program, "Command1");
    ASSERT_TRUE(program.form().isVisible());

    ProgramState& state = program.module().state();
    // With ExitOnUnload false, unloading the old window during the reload does not end the
    // program.
    state.ExitOnUnload = false;
    state.ReselectPosition = 2;
    program.module().ReloadMainWindow();
    EXPECT_TRUE(program.form().isVisible());
    EXPECT_EQ(program.module().passwordPrompt(), nullptr);
    // ReselectPosition counts from 1 and the list index from 0, so position 2 shows as index 1.
    EXPECT_EQ(program.form().pictureList().listIndex(), 1);
    EXPECT_EQ(program.session().Adodc3().recordset().absolutePosition(), 2);
    // One reload uses up both flags: ReselectPosition goes back to 0 and ExitOnUnload back to
    // true.
    EXPECT_EQ(state.ReselectPosition, 0);
    EXPECT_TRUE(state.ExitOnUnload);
    EXPECT_TRUE(program.exitCodes().empty());
    EXPECT_TRUE(program.dialogs.messages.empty());
}

// Quitting at the prompt and closing the main window both end the program and leave no temporary file.
TEST(Startup, EndingDeletesTheTemporaryFiles) {
    const struct {
        const char* how;
        bool password;
        std::function<void(TestProgram&)> end;
    } ways[] = {
        {"quit at the prompt", true, [](TestProgram& p) { clickButton(p, "Command2"); }},
        {"close the main window", false, [](TestProgram& p) { closeMainWindow(p); }},
        {"close the prompt", true, [](TestProgram& p) { prompt(p).close(); }},
    };
    // The kept names look like temporary ones, such as an extra prefix or a ".bak" suffix, and
    // must survive. A name that only contains a temporary name is not removed.
    const QStringList temporary = {"TmpPic.jpg", "TmpPic1.BMP", "TmpPicThumb12.png", "Help.mht"};
    const QStringList kept = {"Keep.txt", "MyTmpPic.jpg", "Help.mht.bak"};
    for (const auto& w : ways) {
        TestProgram program;
        // Only the cases that end at the prompt need a password; the main-window case starts
        // straight into the window.
        if (w.password) program.requirePassword();
        for (const QString& name : temporary + kept)
            ASSERT_TRUE(testpics::writeFile(program.path(name), name.toUtf8()));
        program.start();
        w.end(program);
        // Exactly one exit, with code 0, for each way of ending.
        EXPECT_EQ(program.exitCodes(), std::vector<int>{0}) << w.how;
        EXPECT_EQ(program.module().mainWindow(), nullptr) << w.how;
        EXPECT_EQ(program.module().passwordPrompt(), nullptr) << w.how;
        for (const QString& name : temporary)
            EXPECT_FALSE(QFile::exists(program.path(name))) << w.how << ": " << name.toStdString();
        for (const QString& name : kept)
            EXPECT_TRUE(QFile::exists(program.path(name))) << w.how << ": " << name.toStdString();
        EXPECT_TRUE(program.dialogs.messages.empty()) << w.how;
    }
}

TEST(Startup, LeftoverCompactedCopyIsRemoved) {
    TestProgram program;
    ASSERT_TRUE(testpics::writeFile(db::files::compactedCopyPath(program.folder()), "half a copy"));
    // The master journal of a compaction killed while committing.
    const QString masterJournal = db::files::pictureDatabasePath(program.folder()) + "-mj0A1B2C93F";
    ASSERT_TRUE(testpics::writeFile(masterJournal, "PicturesC.mdb-journal"));
    program.start();
    // A half-written compacted copy and the master journal left beside the picture database are
    // both removed, and the start still reaches the main window.
    EXPECT_FALSE(QFile::exists(db::files::compactedCopyPath(program.folder())));
    EXPECT_FALSE(QFile::exists(masterJournal));
    EXPECT_TRUE(program.form().isVisible());
}

// Every failure of the load ends the program with one message and leaves every file as it was;
// the program never creates a picture database.
namespace {
// Every key of the test collections in the forms a log could show it.
QStringList loggableKeys() {
    // The keys as the older collections store them, and the wrong key one failure case writes, are
    // taken as they are.
    QStringList out{TestProgram::olderPictureKey(), TestProgram::olderSettingsKey(), QStringLiteral("not the key")};
    for (const db::DatabaseKey* key : {&TestProgram::pictureKey(), &TestProgram::settingsKey()}) {
        // The current keys are checked in their hex digit form; the Read view gives the characters
        // and count, which are copied into a QString as Latin-1.
        const db::GuardedBytes digits = key->hexDigits();
        const db::GuardedBytes::Read r(digits);
        out << QString::fromLatin1(r.chars(), qsizetype(r.size()));
    }
    return out;
}
// The message handler must be a plain function pointer, so its lambda cannot capture; it reaches
// the log through this pointer.
QString* gLog = nullptr;
// What the program logs while work runs.
QString capturedLog(const std::function<void()>& work) {
    QString log;
    gLog = &log;
    // The handler that was installed before is kept and put back once work has run.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        // A message that arrives while no log is set is dropped.
        if (gLog)
            *gLog += m + QLatin1Char('\n');
    });
    work();
    qInstallMessageHandler(previous);
    gLog = nullptr;
    return log;
}
} // namespace

TEST(Startup, LoadFailuresEndTheProgramAndChangeNoFile) {
    FILE_STORE_ONLY("damaged and missing files (a server's failures: server_program_test)");
    // Builds a damage step that removes the picture database and writes the given bytes in its
    // place. The removal is asserted, so the file must exist first.
    const auto replacePictureDb = [](const QByteArray& bytes) {
        return [bytes](TestProgram& p) {
            ASSERT_TRUE(QFile::remove(db::files::pictureDatabasePath(p.folder())));
            ASSERT_TRUE(testpics::writeFile(db::files::pictureDatabasePath(p.folder()), bytes));
        };
    };
    // Deleting every row leaves the Options table without the row 1 the start reads.
    const auto deleteOptions = [](std::shared_ptr<db::Connection> conn) {
        db::Statement(*conn, QStringLiteral("DELETE FROM Options")).step();
    };
    // What the log must say, so the failures can be told apart while the user sees one message.
    const QString missing = QStringLiteral("Could not find file");
    const QString notDatabase = QStringLiteral("Not a valid password, or not a database file.");
    // The key file's bytes, changed by edit.
    const auto editKeyFile = [](std::function<void(QByteArray&)> edit) {
        return [edit](TestProgram& p) {
            QFile f(db::files::keyFilePath(p.folder()));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            QByteArray bytes = f.readAll();
            edit(bytes);
            ASSERT_TRUE(f.resize(0));
            f.write(bytes);
        };
    };
    const QString keyFile = QStringLiteral("Corvanta.key");
    using Keys = TestProgram::Keys;
    const struct {
        const char* what;
        std::function<void(TestProgram&)> damage;
        QStringList logged;
        // Most cases use the program's own keys; only the older-collection case starts from Older.
        Keys keys = Keys::Own;
    } failures[] = {
        {"picture database missing",
         [](TestProgram& p) { ASSERT_TRUE(QFile::remove(db::files::pictureDatabasePath(p.folder()))); },
         {missing, "Corvanta.mdb"}},
        {"wrong key of an older collection",
         [](TestProgram& p) {
             // Stores a wrong picture key in the key settings file that an older collection uses.
             QSettings ini(db::files::keySettingsPath(p.folder()), QSettings::IniFormat);
             ini.setValue(QStringLiteral("Database/PictureKey"), QStringLiteral("not the key"));
         },
         {notDatabase, "Corvanta.mdb"},
         Keys::Older},
        {"key file of another collection",
         [](TestProgram& p) { db::KeyFile::withOpenKey(db::CollectionKey::generate()).write(p.folder()); },
         {keyFile, "another collection", notDatabase}},
        {"damaged key file", editKeyFile([](QByteArray& b) { b[20] = char(b[20] ^ 1); }),
         {keyFile, "damaged"}},
        {"truncated key file", editKeyFile([](QByteArray& b) { b.chop(1); }), {keyFile, "truncated"}},
        {"empty key file", editKeyFile([](QByteArray& b) { b.clear(); }), {keyFile, "not a Corvanta key file"}},
        {"foreign key file", editKeyFile([](QByteArray& b) { b = "[Database]\nPictureKey=mine\n"; }),
         {keyFile, "not a Corvanta key file"}},
        {"key file of an unknown version", editKeyFile([](QByteArray& b) { b[8] = 2; }),
         {keyFile, "version 2 is unknown"}},
        {"key file of an unknown protection", editKeyFile([](QByteArray& b) { b[10] = 7; }),
         {keyFile, "protection (7) is unknown"}},
        {"not a database", replacePictureDb("Corvanta picture list\r\nnothing to see here\r\n"),
         {notDatabase, "Corvanta.mdb"}},
        {"empty picture database file", replacePictureDb({}), {"Corvanta.mdb", "no such table"}},
        {"damaged settings database",
         [](TestProgram& p) {
             QFile f(db::files::settingsDatabasePath(p.folder()));
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             QByteArray bytes = f.readAll();
             // Makes sure the file has more than one page, so the loop below damages at least one.
             ASSERT_GT(bytes.size(), db::Connection::kCipherPageSize);
             // Every page but the first, which names the tables.
             for (qsizetype at = db::Connection::kCipherPageSize + 100; at < bytes.size();
                  at += db::Connection::kCipherPageSize)
                 bytes[at] = char(bytes[at] ^ 0x5a);
             // readAll left the position at the end; the bytes are the same length, so writing
             // from 0 replaces them all.
             f.seek(0);
             f.write(bytes);
         },
         {"cannot start"}},
        {"settings file not a database",
         [](TestProgram& p) {
             // Replaces the settings database with 5000 bytes of 'x'.
             QFile::remove(db::files::settingsDatabasePath(p.folder()));
             ASSERT_TRUE(
                 testpics::writeFile(db::files::settingsDatabasePath(p.folder()), QByteArray(5000, 'x')));
         },
         {notDatabase, "Settings.mdb"}},
        {"picture Options without rows", [&](TestProgram& p) { deleteOptions(p.openPictureFile()); },
         {"picture database's Options table has no rows"}},
        {"settings Options without rows", [&](TestProgram& p) { deleteOptions(p.openSettingsFile()); },
         {"settings database's Options table has no rows"}},
    };
    for (const auto& f : failures) {
        TestProgram program(true, f.keys);
        // The settings database exists before the damage, so each case fails only for its own
        // reason.
        program.writeSettingsDatabase();
        f.damage(program);
        // Taken after the damage, so the comparison below judges only what the start did.
        const QMap<QString, QByteArray> before = snapshot(program.folder());
        const QString log = capturedLog([&] { program.start(); });
        for (const QString& words : f.logged)
            EXPECT_TRUE(log.contains(words)) << f.what << " logged " << log.toStdString();
        // No form of any key may appear in the log, in any letter case.
        for (const QString& key : loggableKeys())
            EXPECT_FALSE(log.contains(key, Qt::CaseInsensitive)) << f.what << ": a key in the log";
        ASSERT_EQ(program.dialogs.messages.size(), 1u) << f.what;
        EXPECT_EQ(program.dialogs.messages[0].text, kEnded) << f.what;
        EXPECT_EQ(program.dialogs.messages[0].buttons, MsgButtons::Ok) << f.what;
        // A launcher, a script or a backup job sees the failure too.
        EXPECT_EQ(program.exitCodes(), std::vector<int>{Module1::kStartRefused}) << f.what;
        EXPECT_EQ(program.module().mainWindow(), nullptr) << f.what;
        EXPECT_EQ(program.module().passwordPrompt(), nullptr) << f.what;
        const QMap<QString, QByteArray> after = snapshot(program.folder());
        // The names are compared apart from the bytes, so an added or removed file is reported on
        // its own.
        EXPECT_EQ(after.keys(), before.keys()) << f.what;
        EXPECT_TRUE(after == before) << f.what << ": a file changed";
        // No top-level window may be left showing after a refused start.
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible()) << f.what << ": " << w->objectName().toStdString();
    }
}

// The end of the program comes after the last change is in the file: with exit code -1 when a
// picture was converted through Magick++ during the run (the process then ends at once), else 0.
TEST(Startup, ProgramEndsOnlyAfterEveryChangeIsCommitted) {
    // Runs once without any conversion and once with one.
    for (const bool converted : {false, true}) {
        TestProgram program;
        program.addPicture("shown", testpics::encode(testpics::pattern(64, 48), "jpg"), "JPG");
        QString noteAtExit;
        QStringList leftAtExit;
        // onExit runs when the program ends. At that moment it reads the Notes cell from the
        // database and lists the temporary files, which shows both the save and the clean-up come
        // before the exit.
        program.onExit = [&](int) {
            db::RecordSet rs(program.openPictureDb(), db::RecordSource::pictures(false));
            noteAtExit = rs.value(QStringLiteral("Notes")).toString();
            leftAtExit = QDir(program.folder()).entryList({"TmpPic*.*", "Help.mht"}, QDir::Files);
        };
        program.start();
        if (converted) {
            const QString png = program.path("other.png");
            ASSERT_TRUE(testpics::writeFile(png, testpics::encode(testpics::pattern(40, 30), "png")));
            // Loading the PNG file creates the processing host; the test then expects that host to
            // exist exactly in this case.
            EXPECT_FALSE(program.module().pictureLoader().loadFile(png).isNull());
        }
        EXPECT_EQ(program.module().processingHost().isCreated(), converted);
        // The note is only set on the current record, with no save called; closing the window must
        // still get it into the file.
        program.session().Adodc3().recordset().setValue(QStringLiteral("Notes"), "typed, not saved");
        closeMainWindow(program);
        // Exit code -1 after a conversion, 0 otherwise.
        EXPECT_EQ(program.exitCodes(), std::vector<int>{converted ? -1 : 0});
        EXPECT_EQ(noteAtExit, "typed, not saved") << "converted " << converted;
        EXPECT_TRUE(leftAtExit.isEmpty()) << leftAtExit.join(", ").toStdString();
    }
}

// A folder without a picture database is left as it was found: no settings file appears in it.
TEST(Startup, FolderWithoutPictureDatabaseGetsNoSettingsFile) {
    FILE_STORE_ONLY("a folder without a picture database (a server without one: server_program_test)");
    // false gives a folder with no picture database. The start refuses with kEnded alone and
    // leaves no settings or picture database behind.
    TestProgram program(false);
    program.start();
    EXPECT_EQ(program.dialogs.messageTexts(), QStringList{kEnded});
    EXPECT_FALSE(QFile::exists(db::files::settingsDatabasePath(program.folder())));
    EXPECT_FALSE(QFile::exists(db::files::pictureDatabasePath(program.folder())));
}
