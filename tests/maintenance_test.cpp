// The password window and the compaction of the picture database.
#include "support/test_pictures.h"
#include "support/test_program.h"

#include "app/categories_part.h"
#include "app/form1.h"
#include "app/form3.h"
#include "app/picture_list_part.h"
#include "look/gradient_ramp.h"
#include "look/twips.h"
#include "maintenance/compaction_window.h"
#include "maintenance/password_window.h"
#include "session/command_tracker.h"
#include "session/picture_navigator.h"
#include "session/session.h"
#include "session/user_password.h"

#include "db/connection.h"
#include "db/data_control.h"
#include "db/database_files.h"
#include "db/statement.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Reads field 2 of the first Options record, the field that setPictureOption(2, ...) writes. The
// tests compare it as Null when no password is stored, as a hash, or as plain text.
QVariant storedPassword(const TestProgram& program) {
    db::RecordSet rs(program.openPictureDb(), db::RecordSource::options());
    rs.setAbsolutePosition(1);
    return rs.value(2);
}

// Where the controls stand on the window, in twips: the boxes lie on the panel at 330, 240.
constexpr QPoint kPanel{330, 240};
const QRect kText1 = twRect(kPanel.x() + 2730, kPanel.y() + 530, 2780, 330);
const QRect kText2 = twRect(kPanel.x() + 2730, kPanel.y() + 1020, 2780, 330);
// The two buttons are placed in window coordinates, with no panel offset.
const QRect kCommand1 = twRect(1905, 3000, 1350, 420);
const QRect kCommand2 = twRect(3660, 3000, 1350, 420);

// The password window opened over a started program, driven by where its controls stand.
struct PasswordWindow {
    // The program the window opens over; it must outlive this struct.
    TestProgram& program;
    // Built with the main form as its parent and with the started program's services and session.
    Form4 window;

    // The window is shown at once, because childAt, focus and isVisible checks need a visible
    // widget.
    explicit PasswordWindow(TestProgram& p)
        : program(p), window(p.module().services(), p.session(), &p.form()) {
        window.show();
    }

    // The control under the centre of place, clicked there.
    QWidget* clickAt(const QRect& place) {
        // Clicks land at the centre of the expected place, so a test fails if a control stands
        // elsewhere or if another widget covers that point.
        const QPoint at = place.center();
        // childAt returns the deepest visible child under the point, or nullptr. With nullptr no
        // click is sent, and the caller gets nullptr.
        QWidget* w = window.childAt(at);
        // The point is in window coordinates and is mapped into the widget's own before clicking.
        if (w) QTest::mouseClick(w, Qt::LeftButton, {}, w->mapFrom(&window, at));
        return w;
    }
    // Clicking first gives the box focus, so keyClicks reaches the control found under the place.
    void type(const QRect& box, const QString& text) {
        QWidget* w = clickAt(box);
        // ASSERT in a void helper only returns from this helper; the calling test carries on.
        ASSERT_NE(w, nullptr);
        QTest::keyClicks(w, text);
    }
    // Looked up by object name. The result is nullptr if no QLineEdit has that name.
    QLineEdit* box(const char* name) { return window.findChild<QLineEdit*>(name); }
    // An empty text still clicks its box, so focus moves through both boxes whatever is typed.
    void fill(const QString& current, const QString& next) {
        type(kText1, current);
        type(kText2, next);
    }
    // Command1 is the confirm button in the entry state; it is found by position like every other
    // click.
    void confirm() { clickAt(kCommand1); }
};

// Checks the entry state: title, size in pixels derived from 6804 by 3540 twips, modality, and no
// title-bar buttons.
TEST(PasswordWindow, EntryStateLooksAndStandsAsDesigned) {
    TestProgram program;
    program.start();
    PasswordWindow p(program);
    Form4& w = p.window;
    EXPECT_EQ(w.windowTitle(), "Change Password");
    EXPECT_EQ(w.size(), QSize(px(6804), px(3540)));
    EXPECT_TRUE(w.isModal());
    // None of the close, minimize or maximize hints may be set on the window.
    EXPECT_FALSE(w.windowFlags() &
                 (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    // Each control is found by its place and then checked by name and exact geometry, so a control
    // moved by even one pixel fails.
    const struct {
        QRect place;
        const char* name;
    } controls[] = {{kText1, "Text1"}, {kText2, "Text2"}, {kCommand1, "Command1"}, {kCommand2, "Command2"}};
    for (const auto& c : controls) {
        QWidget* at = w.childAt(c.place.center());
        ASSERT_NE(at, nullptr) << c.name;
        EXPECT_EQ(at->objectName(), c.name);
        EXPECT_EQ(QRect(at->mapTo(&w, QPoint(0, 0)), at->size()), c.place) << c.name;
    }
    // Both boxes mask what is typed, accept at most 100 characters and start empty.
    for (const char* name : {"Text1", "Text2"}) {
        EXPECT_EQ(p.box(name)->echoMode(), QLineEdit::Password) << name;
        EXPECT_EQ(p.box(name)->maxLength(), 100) << name;
        EXPECT_TRUE(p.box(name)->text().isEmpty()) << name;
    }

    // Label positions are given in twips on the panel and converted after the panel origin is
    // added.
    const struct {
        const char* name;
        QString text;
        QPoint at; // on the panel, twips
    } labels[] = {
        {"Label2", "Enter Password", {960, 150}},
        {"Label3", "Current Pwd", {1290, 590}},
        {"Label4", "New Pwd", {1290, 1080}},
        {"Lb1", "Make sure you remember the New Password", {570, 1620}},
        {"Label1",
         "Write Down your Password. If you forget it, you will not be able to open your Data Base. Also make "
         "a New "
         "Backup.",
         {510, 1950}},
    };
    for (const auto& l : labels) {
        const QLabel* label = w.findChild<QLabel*>(l.name);
        ASSERT_NE(label, nullptr) << l.name;
        EXPECT_EQ(label->text(), l.text) << l.name;
        // px is applied to the summed twips, not to each part, so rounding matches the window's
        // own layout.
        EXPECT_EQ(label->mapTo(&w, QPoint(0, 0)),
                  QPoint(px(kPanel.x() + l.at.x()), px(kPanel.y() + l.at.y())))
            << l.name;
        EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 8.4) << l.name;
        EXPECT_TRUE(label->isVisible()) << l.name;
    }

    // The panel's own colour, and the ramp's lines over the background picture around it.
    const QImage look = w.grab().toImage();
    // 100 twips inside the panel's top-left corner shows the panel's flat colour rather than the
    // ramp.
    EXPECT_EQ(look.pixelColor(px(kPanel.x() + 100), px(kPanel.y() + 100)), QColor(106, 106, 128));
    // The same layout the small-window ramp uses: the whole window height in twips, a line every
    // 30 twips, painted bottom up.
    const ramp::Layout lines{twips(w.height()), 30, ramp::Order::BottomUp};
    int rampRows = 0;
    // Column 2 lies left of the panel, where the background ramp shows. Rows where rowColour gives
    // no value fall between ramp lines and are skipped.
    for (int row = 0; row < w.height(); ++row) {
        if (const std::optional<QColor> c = ramp::rowColour(ramp::kSmallWindow, lines, row)) {
            EXPECT_EQ(look.pixelColor(2, row), *c) << "row " << row;
            ++rampRows;
        }
    }
    // More than a third of the rows must carry a ramp line, so the loop cannot pass by comparing
    // almost nothing.
    EXPECT_GT(rampRows, w.height() / 3);
}

enum Stored { None, Hashed, Plain };

// Every way a confirm can go, from the stored password and the two boxes.
TEST(PasswordWindow, ConfirmSetsChangesRemovesOrRefuses) {
    // FILE_STORE_ONLY's text names why these cases need a collection that can start without a
    // password.
    FILE_STORE_ONLY("a collection without a password (one on a server always has one: server_program_test)");
    const QString kRefused = "Invalid Current Password";
    // message empty means no dialog. changed means the window confirmed and stored a new value.
    // boxesEmptied means a refusal cleared both boxes. The case rows show that the current
    // password is compared case-sensitively for both the hashed and the plain forms.
    const struct {
        const char* what;
        Stored stored;
        QString current, next;
        QString message; // empty: none
        bool beep;
        bool changed;
        bool boxesEmptied;
    } cases[] = {
        {"first password", None, "", "First", "", false, true, false},
        {"current typed, none stored", None, "x", "y", kRefused, false, false, true},
        {"current missing", Hashed, "", "Next", "Enter Current Password", false, false, false},
        {"wrong current", Hashed, "Wrong", "Next", kRefused, false, false, true},
        {"current in another case", Hashed, "secret", "Next", kRefused, false, false, true},
        {"change", Hashed, "Secret", "Next", "", false, true, false},
        {"remove", Hashed, "Secret", "", "", false, true, false},
        {"both boxes empty", Hashed, "", "", "", true, false, false},
        {"older plain password", Plain, "Old Plain", "Next", "", false, true, false},
        {"older plain password in another case", Plain, "old plain", "Next", kRefused, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh program, so the stored password, the dialogs and the beeps start
        // clean.
        TestProgram program;
        program.start();
        // Stored while the program runs: the start would have replaced a plain password by its hash.
        if (c.stored != None) {
            program.setPictureOption(2, c.stored == Hashed ? user_password::hash("Secret") : "Old Plain");
            // Refreshing the Options data control makes the running session read the value just
            // written behind its back.
            program.session().AdodcForm1Options().refresh();
        }
        // Taken before the window opens, so an unchanged case can be compared to exactly what was
        // there.
        const QVariant before = storedPassword(program);
        const QString sessionBefore = program.module().state().SessionPassword;
        PasswordWindow p(program);
        p.fill(c.current, c.next);
        p.confirm();

        // At most one message, and its exact text. An empty expected message means no dialog at
        // all.
        EXPECT_EQ(program.dialogs.messageTexts(),
                  c.message.isEmpty() ? QStringList() : QStringList{c.message});
        for (const FakeDialogs::Message& m : program.dialogs.messages) {
            EXPECT_TRUE(m.title.isEmpty());
            EXPECT_EQ(m.buttons, MsgButtons::Ok);
            EXPECT_EQ(m.icon, MsgIcon::None);
        }
        EXPECT_EQ(program.dialogs.beeps, c.beep ? 1 : 0);
        EXPECT_EQ(p.window.confirmed(), c.changed);
        const QVariant after = storedPassword(program);
        // Nothing stored or remembered changes, and the window stays in entry. A box is empty only
        // if the refusal cleared it or nothing was typed. For "current missing", Text1 stays empty
        // and Text2 keeps "Next".
        if (!c.changed) {
            EXPECT_EQ(after, before);
            EXPECT_EQ(program.module().state().SessionPassword, sessionBefore);
            EXPECT_TRUE(p.window.isVisible());
            EXPECT_EQ(p.box("Text1")->text().isEmpty(), c.boxesEmptied || c.current.isEmpty());
            EXPECT_EQ(p.box("Text2")->text().isEmpty(), c.boxesEmptied || c.next.isEmpty());
            if (c.boxesEmptied) {
                // After a clearing refusal, focus is back in the current-password box.
                EXPECT_EQ(p.window.focusWidget(), p.box("Text1"));
            }
            continue;
        }
        // Stored as a hash of the new password, or Null when there is none; the run knows it too.
        if (c.next.isEmpty()) {
            // A removal stores Null, not an empty string.
            EXPECT_TRUE(after.isNull()) << after.toString().toStdString();
        } else {
            // The new value must verify only as the new password's hash.
            EXPECT_TRUE(user_password::isHash(after.toString()));
            EXPECT_EQ(user_password::verify(after.toString(), c.next), user_password::Check::Match);
        }
        // A Null converts to an empty string, so after a removal the session password must be
        // empty too.
        EXPECT_EQ(program.module().state().SessionPassword, after.toString());

        // Only the message and one centred button are left; that button closes the window.
        for (const char* name : {"Lb1", "Label2", "Label3", "Label4", "Text1", "Text2", "Command2"})
            EXPECT_FALSE(p.window.findChild<QWidget*>(name)->isVisible()) << name;
        const QLabel* label1 = p.window.findChild<QLabel*>("Label1");
        EXPECT_EQ(label1->text(), "Password Changed Successfully");
        EXPECT_DOUBLE_EQ(label1->font().pointSizeF(), 10);
        EXPECT_TRUE(label1->alignment() & Qt::AlignHCenter);
        // The button keeps its height, width and row but moves to the horizontal centre. The sum
        // is done in pixels, half the window width less half the button width.
        const QRect centred(p.window.width() / 2 - kCommand1.width() / 2, kCommand1.y(), kCommand1.width(),
                            kCommand1.height());
        // Clicking the centred place must hit Command1, which then closes the window with
        // Accepted.
        EXPECT_EQ(p.clickAt(centred), p.window.findChild<QPushButton*>("Command1"));
        EXPECT_FALSE(p.window.isVisible());
        EXPECT_EQ(p.window.result(), QDialog::Accepted);
    }
}

TEST(PasswordWindow, CancelChangesNothing) {
    FILE_STORE_ONLY("a collection without a password (one on a server always has one: server_program_test)");
    TestProgram program;
    program.start();
    PasswordWindow p(program);
    // Text1 gets only a click and stays empty, so a confirm would have set "Never" as a first
    // password. Cancel must not.
    p.fill("", "Never");
    EXPECT_EQ(p.clickAt(kCommand2)->objectName(), "Command2");
    EXPECT_FALSE(p.window.isVisible());
    EXPECT_EQ(p.window.result(), QDialog::Rejected);
    // A fresh program has no password, so Null and an empty session password both mean nothing was
    // saved.
    EXPECT_TRUE(storedPassword(program).isNull());
    EXPECT_TRUE(program.module().state().SessionPassword.isEmpty());
    EXPECT_TRUE(program.dialogs.messages.empty());
}

// The pause before saving shows the hourglass; afterwards the pointer is the window's usual one.
TEST(PasswordWindow, HourglassDuringThePause) {
    FILE_STORE_ONLY("a collection without a password (one on a server always has one: server_program_test)");
    TestProgram program;
    program.start();
    PasswordWindow p(program);
    p.fill("", "First");
    std::optional<Qt::CursorShape> during;
    // A zero-delay timer only fires when the event loop turns. It records the cursor only if
    // confirm's pause processes events; otherwise during stays empty and the check at 371 fails.
    QTimer::singleShot(0, &p.window, [&] { during = p.window.cursor().shape(); });
    p.confirm();
    ASSERT_TRUE(p.window.confirmed());
    EXPECT_EQ(during, Qt::WaitCursor);
    // Afterwards the cursor is restored to the window's arrow, not left as the hourglass.
    EXPECT_EQ(p.window.cursor().shape(), Qt::ArrowCursor);
}

// A save the database refuses is reported; the window stays as it was and nothing is left pending.
TEST(PasswordWindow, RefusedSaveShowsTheDescriptionAndStaysInEntry) {
    FILE_STORE_ONLY("a collection without a password (one on a server always has one: server_program_test)");
    TestProgram program;
    // A trigger that aborts every UPDATE on Options with that text. The save therefore fails
    // inside the database, and its description must reach the message.
    db::Statement(
        *program.openPictureFile(),
        "CREATE TRIGGER refuse_options BEFORE UPDATE ON Options BEGIN SELECT RAISE(ABORT, 'the disk is "
        "full'); END")
        .step();
    // Started only after the trigger exists, on the file it was created in.
    program.start();
    PasswordWindow p(program);
    p.fill("", "First");
    p.confirm();
    ASSERT_EQ(program.dialogs.messages.size(), 1u);
    EXPECT_TRUE(program.dialogs.messages[0].text.contains("the disk is full"))
        << program.dialogs.messages[0].text.toStdString();
    EXPECT_FALSE(p.window.confirmed());
    EXPECT_TRUE(p.box("Text2")->isVisible());
    EXPECT_EQ(p.box("Text2")->text(), "First");
    EXPECT_EQ(p.window.cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(storedPassword(program).isNull());
    EXPECT_TRUE(program.module().state().SessionPassword.isEmpty());
    // The Options record set is not left in edit mode after the failed save.
    EXPECT_FALSE(program.session().AdodcForm1Options().recordset().isEditing());
}

// Closes the main window, which ends the program.
void endProgram(TestProgram& program) {
    // Closing the main window must end the run. Success is seen when an exit code is recorded
    // within ten seconds.
    program.form().close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !program.exitCodes().empty(); }, 10000));
}

// The next start asks for the new password; after it is removed, for none. A reload in the same
// run never asks.
TEST(PasswordWindow, NextStartAsksForTheNewPasswordAndAfterRemovalForNone) {
    FILE_STORE_ONLY("a collection without a password (one on a server always has one: server_program_test)");
    TestProgram program;
    program.start();
    {
        PasswordWindow p(program);
        p.fill("", "Kept Secret");
        p.confirm();
        ASSERT_TRUE(p.window.confirmed());
    }
    ProgramState& state = program.module().state();
    // With ExitOnUnload false, the reload below unloads the main window without ending the
    // program.
    state.ExitOnUnload = false;
    program.module().ReloadMainWindow();
    EXPECT_TRUE(program.form().isVisible());
    // Within the same run the password is already known, so no prompt is built.
    EXPECT_EQ(program.module().passwordPrompt(), nullptr);
    endProgram(program);

    // A fresh start on the same folder reads the stored hash. The prompt stands in place of the
    // main window.
    program.start();
    Form3* prompt = program.module().passwordPrompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(program.module().mainWindow(), nullptr);
    QLineEdit* typed = prompt->findChild<QLineEdit*>("Text1");
    // The wrong case is refused, and the main window still does not appear.
    typed->setText("kept secret");
    prompt->Command1_Click();
    EXPECT_EQ(program.module().mainWindow(), nullptr);
    typed->setText("Kept Secret");
    prompt->Command1_Click();
    ASSERT_TRUE(program.form().isVisible());
    {
        PasswordWindow p(program);
        // The current password is typed and the new one left empty, which removes the password.
        p.fill("Kept Secret", "");
        p.confirm();
        ASSERT_TRUE(p.window.confirmed());
    }
    endProgram(program);

    // With the password removed, the third start opens the main window directly.
    program.start();
    EXPECT_EQ(program.module().passwordPrompt(), nullptr);
    EXPECT_TRUE(program.form().isVisible());
}

// --- Compaction -------------------------------------------------------------------------------

const QString kRecommendation =
    QStringLiteral("Error - It is Recommanded to Compact the DataBase on Startup to Avoid Errors.");

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty, so a missing file compares equal to an empty
    // one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every table and index of a picture database with every cell; pictures by their digest.
QStringList contents(db::Connection& conn) {
    // Schema entries come first, sorted by name as "type name: sql". Then come every table's rows
    // in rowid order, each cell as the SHA-1 hex of its bytes or <null>. Two lists compare equal
    // only if schema, rowids, row order and every cell survive.
    QStringList out;
    QStringList tables;
    {
        db::Statement st(conn, "SELECT type, name, sql FROM sqlite_master ORDER BY name");
        while (st.step()) {
            out << st.text(0) + ' ' + st.text(1) + ": " + st.text(2);
            if (st.text(0) == "table") tables << st.text(1);
        }
    }
    for (const QString& table : tables) {
        // The names come from the file's own schema.
        db::Statement st(conn, QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
        while (st.step()) {
            QStringList row{table};
            for (int c = 0; c < st.columnCount(); ++c)
                row << (st.isNull(c) ? QStringLiteral("<null>")
                                     : QString::fromLatin1(QCryptographicHash::hash(st.blob(c).toByteArray(),
                                                                                    QCryptographicHash::Sha1)
                                                               .toHex()));
            out << row.join('|');
        }
    }
    return out;
}

QStringList listed(TestProgram& program) {
    // The picture list's combo items, in the order shown.
    return comboItems(program.form().pictureList().combo());
}

// Waits for the main window to come back once the compaction window's second has passed.
bool mainWindowBack(TestProgram& program) {
    // Waits up to ten seconds for the main window to be visible again and the compaction window
    // gone.
    return QTest::qWaitFor(
        [&] {
            const Module1& m = program.module();
            return m.mainWindow() && m.mainWindow()->isVisible() && !m.compactionWindow();
        },
        10000);
}

// A started program with pictures of two categories, a few of them removed so the file has room to
// lose, the list filtered to one category, and a user password accepted.
struct CompactionFixture {
    TestProgram program;
    // Names and bytes of the pictures kept, in the order they were added.
    QStringList names;
    QList<QByteArray> pictures;

    // Of eight pictures, numbers 3 and 7 are removed and are the 600 by 400 ones. Even numbers are
    // PNG and odd ones BMP. Numbers 0, 3 and 6 go to Toys and the rest to Cars. The kept ones are
    // 0, 1, 2, 4, 5 and 6, and the Cars among them are 1, 2, 4 and 5.
    CompactionFixture() {
        QList<qint64> removed;
        for (int i = 0; i < 8; ++i) {
            const QString name = QStringLiteral("picture %1").arg(i);
            // The removed ones are large: the file then has much to lose.
            const bool remove = i % 4 == 3;
            const bool png = i % 2 == 0;
            const QByteArray bytes = testpics::encode(
                testpics::pattern(remove ? 600 : 160 + 16 * i, remove ? 400 : 120), png ? "png" : "bmp");
            const qint64 id = program.addPicture(name, bytes, png ? "PNG" : "BMP", i % 3 ? "Cars" : "Toys");
            if (remove) {
                removed << id;
                continue;
            }
            names << name;
            pictures << bytes;
        }
        // Deletes through a record set on the pictures source. moveFirst puts the search back at
        // the top before each id.
        db::RecordSet rs(program.openPictureDb(), db::RecordSource::pictures(false));
        for (const qint64 id : removed) {
            rs.moveFirst();
            if (rs.find(db::Criterion::idEquals(id))) rs.deleteCurrent();
        }
        // A hashed password is set before the start, so the start shows the prompt, which is
        // answered right away.
        program.setPictureOption(2, user_password::hash("Secret"));
        program.start();
        Form3* prompt = program.module().passwordPrompt();
        prompt->findChild<QLineEdit*>("Text1")->setText("Secret");
        prompt->Command1_Click();
        CategoriesPart& categories = program.form().categories();
        // The Cars category is entered and the filter box clicked, so the list shows only Cars.
        categories.combo()->setEditText("Cars");
        QTest::mouseClick(categories.filterBox(), Qt::LeftButton);
        // Set so the compaction tests can check it comes back empty.
        program.module().state().SlideTimeFrom = "5";
    }
    // Kept names minus pictures 0 and 6, the kept Toys pictures.
    QStringList carNames() const {
        QStringList out;
        for (const QString& n : names)
            if (n != "picture 0" && n != "picture 6") out << n;
        return out;
    }
    QString pictureDb() const { return db::files::pictureDatabasePath(program.folder()); }
    QString copy() const { return db::files::compactedCopyPath(program.folder()); }
};

// The compaction window as it shows once the work is done, for its second before the main window
// comes back.
void expectCompactionWindowLook(Form2& w) {
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), "Compacting DataBase ...");
    EXPECT_EQ(w.size(), QSize(px(5292), px(2964)));
    EXPECT_FALSE(w.windowFlags() &
                 (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // This window's panel stands at 300, 315 twips, not at the password window's origin.
    constexpr QPoint panel{300, 315};
    const auto onWindow = [&](int left, int top, int width, int height) {
        return twRect(panel.x() + left, panel.y() + top, width, height);
    };
    const struct {
        QLabel* label;
        QString text;
        QRect place;
    } labels[] = {{w.Label1(), "Compacting DataBase", onWindow(2080, 690, 2260, 300)},
                  {w.Label2(), "Please Wait ...", onWindow(2080, 1200, 2260, 300)}};
    for (const auto& l : labels) {
        EXPECT_EQ(l.label->text(), l.text);
        EXPECT_EQ(QRect(l.label->mapTo(&w, QPoint()), l.label->size()), l.place) << l.text.toStdString();
        EXPECT_TRUE(l.label->font().bold());
        EXPECT_DOUBLE_EQ(l.label->font().pointSizeF(), 9);
        EXPECT_TRUE(l.label->alignment() & Qt::AlignHCenter);
    }
    // The logo is found by the centre of its place and must be a QLabel with a picture at exactly
    // that place.
    const QLabel* logo = qobject_cast<const QLabel*>(w.childAt(onWindow(288, 360, 960, 972).center()));
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(QRect(logo->mapTo(&w, QPoint()), logo->size()), onWindow(288, 360, 960, 972));
    EXPECT_FALSE(logo->pixmap().isNull());

    const QImage look = w.grab().toImage();
    // A point inside the panel, below the labels, which must show the panel's flat colour.
    const QPoint panelSpot = onWindow(3000, 2100, 1, 1).topLeft();
    EXPECT_EQ(look.pixelColor(panelSpot), QColor(106, 106, 128));
    // The same ramp layout as the password window, checked on column 2 for every row that carries
    // a line.
    const ramp::Layout lines{twips(w.height()), 30, ramp::Order::BottomUp};
    for (int row = 0; row < w.height(); ++row) {
        if (const std::optional<QColor> c = ramp::rowColour(ramp::kSmallWindow, lines, row)) {
            EXPECT_EQ(look.pixelColor(2, row), *c) << "row " << row;
        }
    }

    // Keys do nothing, and the window cannot be closed: it goes when the main window is back.
    QTest::keyClick(&w, Qt::Key_Escape);
    QTest::keyClick(&w, Qt::Key_Return);
    w.close();
    EXPECT_TRUE(w.isVisible());
}

TEST(Compaction, KeepsEveryRecordAndBringsTheMainWindowBackWithoutAPrompt) {
    FILE_STORE_ONLY("compaction into a copy of the file (on a server the server's VACUUM: server_program_test)");
    CompactionFixture f;
    TestProgram& program = f.program;
    // The filtered list must hold the car names before compaction, so the comparison at 649 is
    // meaningful.
    ASSERT_EQ(listed(program), f.carNames());
    const qint64 sizeBefore = QFileInfo(f.pictureDb()).size();
    QStringList before;
    {
        auto conn = program.openPictureFile();
        before = contents(*conn);
    }
    const QByteArray settingsBefore = fileBytes(db::files::settingsDatabasePath(program.folder()));

    // While the work runs, the compaction window stands alone.
    std::optional<bool> alone;
    // A probe returning true lets the work go on. Only the first point's view is recorded, because
    // alone is set once.
    db::CompactionProbe probe;
    probe.atPoint = [&] {
        Module1& m = program.module();
        if (!alone)
            alone = !m.mainWindow() && !m.session() && !m.state().ExitOnUnload && m.compactionWindow() &&
                    m.compactionWindow()->isVisible();
        return true;
    };
    program.module().setCompactionProbe(probe);

    // Asked for while a command runs, it waits: the main window's files must close first.
    {
        // While the command scope lives, the request is deferred: no compaction window yet, and
        // the main window remains. Leaving the scope lets it run.
        const CommandScope command(program.module().services().commands);
        program.module().CompactPictureDatabase();
        EXPECT_EQ(program.module().compactionWindow(), nullptr);
        EXPECT_NE(program.module().mainWindow(), nullptr);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.module().compactionWindow() != nullptr; }, 10000));
    // The work is done; the window waits a second before bringing the main window back.
    EXPECT_EQ(alone, true);
    EXPECT_EQ(program.module().mainWindow(), nullptr);
    // Timer1 is the one-second wait before the main window comes back.
    EXPECT_TRUE(program.module().compactionWindow()->Timer1().isActive());
    EXPECT_TRUE(program.module().state().SlideTimeFrom.isEmpty());
    expectCompactionWindowLook(*program.module().compactionWindow());

    // The files: one smaller picture database under the same key, no copy, the settings untouched.
    EXPECT_FALSE(QFileInfo::exists(f.copy()));
    EXPECT_LT(QFileInfo(f.pictureDb()).size(), sizeBefore);
    {
        auto conn = program.openPictureFile();
        EXPECT_EQ(contents(*conn), before);
    }
    // The settings database is byte-for-byte unchanged.
    EXPECT_EQ(fileBytes(db::files::settingsDatabasePath(program.folder())), settingsBefore);

    ASSERT_TRUE(mainWindowBack(program));
    // The password was accepted earlier in the run, so the main window comes back without a
    // prompt.
    EXPECT_EQ(program.module().passwordPrompt(), nullptr);
    EXPECT_TRUE(program.module().state().ExitOnUnload);
    // The category filter survives, and the list shows the same car names.
    EXPECT_TRUE(program.module().state().FilterByCategory);
    EXPECT_EQ(listed(program), f.carNames());
    EXPECT_TRUE(program.dialogs.messages.empty()) << program.dialogs.messageTexts().join('\n').toStdString();
    EXPECT_TRUE(program.exitCodes().empty());
}

// A failure of the work and a disk too full to start it: each is reported, the old file stays as
// it was, and the main window still comes back.
TEST(Compaction, FailuresAreReportedAndTheOldFileStays) {
    FILE_STORE_ONLY("compaction into a copy of the file (on a server the server's VACUUM: server_program_test)");
    const struct {
        const char* what;
        db::CompactionProbe probe;
        MsgIcon icon;
        bool recommends;
        QString says; // the database's own description
    } cases[] = {
        {"stopped midway",
         {std::nullopt, [n = 0]() mutable { return ++n < 3; }, 5},
         MsgIcon::Critical,
         true,
         "interrupted"},
        {"too little free space", {0, {}, 1000}, MsgIcon::Exclamation, false, "free disk space"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CompactionFixture f;
        TestProgram& program = f.program;
        const QByteArray before = fileBytes(f.pictureDb());
        program.module().setCompactionProbe(c.probe);
        program.module().CompactPictureDatabase();

        ASSERT_EQ(program.dialogs.messages.size(), 1u);
        const FakeDialogs::Message& m = program.dialogs.messages[0];
        EXPECT_EQ(m.icon, c.icon);
        EXPECT_EQ(m.buttons, MsgButtons::Ok);
        // Only the failed work carries the startup recommendation as its first line; the
        // disk-space case does not.
        EXPECT_EQ(m.text.startsWith(kRecommendation + '\n'), c.recommends) << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(c.says)) << m.text.toStdString();
        // The old file must be byte-for-byte as before, with no copy left.
        EXPECT_EQ(fileBytes(f.pictureDb()), before);
        EXPECT_FALSE(QFileInfo::exists(f.copy()));
        EXPECT_TRUE(program.module().state().SlideTimeFrom.isEmpty());

        ASSERT_TRUE(mainWindowBack(program));
        EXPECT_EQ(program.module().passwordPrompt(), nullptr);
        EXPECT_EQ(listed(program), f.carNames());
        // Bringing the main window back adds no second message.
        EXPECT_EQ(program.dialogs.messages.size(), 1u);
    }
}

// The program killed while the compaction window shows, seen from outside: whenever it dies, the
// next start opens every picture and leaves no compacted copy behind.
TEST(Compaction, KilledWhileTheWindowShowsTheNextStartOpensEveryPicture) {
    FILE_STORE_ONLY("compaction into a copy of the file (on a server the server's VACUUM: server_program_test)");
    // Runs the helper binary on the folder with the kill point and waits up to a minute. A child
    // still running after that fails the exit-status checks.
    const auto runChild = [](const QString& folder, long killAt) {
        auto child = std::make_unique<QProcess>();
        child->start(QStringLiteral(MAINTENANCE_CHILD), {folder, QString::number(killAt)});
        child->waitForFinished(60000);
        return child;
    };
    // A folder with pictures as a fresh start would see it.
    const auto makeFolder = [](TestProgram& program, QList<QByteArray>& pictures) {
        for (int i = 0; i < 5; ++i) {
            pictures << testpics::encode(testpics::pattern(200 + 10 * i, 150), "png");
            program.addPicture(QStringLiteral("picture %1").arg(i), pictures.back(), "PNG");
        }
        db::Statement(*program.openPictureFile(), "DELETE FROM Pictures WHERE PhotoDescription = 'picture 4'")
            .step();
        pictures.removeLast();
    };

    // How many points the whole work passes.
    long points = 0;
    {
        TestProgram program;
        QList<QByteArray> pictures;
        makeFolder(program, pictures);
        // With -1 the child is never killed. It prints on stdout how many points the whole work
        // passed.
        const auto child = runChild(program.folder(), -1);
        ASSERT_EQ(child->exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(child->exitCode(), 0) << child->readAllStandardError().toStdString();
        points = child->readAllStandardOutput().trimmed().toLong();
        // More than three points keeps the kill points apart. With four points the loop kills at
        // 1, 2, 3, 4 and then 0.
        ASSERT_GT(points, 3);
    }

    // The first point, the middle of the copying, the last before the copy replaces the file, the
    // last of all, and the second before the main window comes back.
    for (const long killAt : {1L, points / 2, points - 1, points, 0L}) {
        SCOPED_TRACE(killAt);
        TestProgram program;
        QList<QByteArray> pictures;
        makeFolder(program, pictures);
        const auto child = runChild(program.folder(), killAt);
        // SIGKILL shows as a crash exit; a normal exit means the kill point was never reached.
        ASSERT_EQ(child->exitStatus(), QProcess::CrashExit) << child->readAllStandardError().toStdString();

        program.start();
        ASSERT_TRUE(program.form().isVisible());
        EXPECT_FALSE(QFileInfo::exists(db::files::compactedCopyPath(program.folder())));
        // No file matching PicturesC* may remain, whatever its exact name.
        EXPECT_TRUE(QDir(program.folder()).entryList({"PicturesC*"}, QDir::Files).isEmpty());
        ASSERT_EQ(listed(program).size(), pictures.size());
        for (int i = 0; i < pictures.size(); ++i) {
            // Each picture must display, and its stored blob must equal the original bytes.
            program.form().selectListIndex(i);
            const QImage shown = program.form().navigator().currentPicture();
            EXPECT_FALSE(shown.isNull()) << i;
            db::RecordSet& rs = program.session().Adodc1().recordset();
            // Asking for one byte more than the size makes the check fail if the blob holds extra
            // bytes.
            EXPECT_EQ(rs.getChunk(pictures[i].size() + 1), pictures[i]) << i;
        }
        // A start after any kill reports nothing.
        EXPECT_TRUE(program.dialogs.messages.empty())
            << program.dialogs.messageTexts().join('\n').toStdString();
    }
}

} // namespace
