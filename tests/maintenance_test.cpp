// The password window and the compaction of the picture database.
#include "support/test_pictures.h"
#include "support/test_program.h"

#include "app/form1.h"
#include "app/form3.h"
#include "look/gradient_ramp.h"
#include "look/twips.h"
#include "maintenance/password_window.h"
#include "session/session.h"
#include "session/user_password.h"

#include "db/connection.h"
#include "db/data_control.h"
#include "db/statement.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QVariant storedPassword(const TestProgram& program) {
    db::RecordSet rs(program.openPictureDb(), db::RecordSource::options());
    rs.setAbsolutePosition(1);
    return rs.value(2);
}

// Where the controls stand on the window, in twips: the boxes lie on the panel at 330, 240.
constexpr QPoint kPanel{330, 240};
const QRect kText1 = twRect(kPanel.x() + 2730, kPanel.y() + 530, 2780, 330);
const QRect kText2 = twRect(kPanel.x() + 2730, kPanel.y() + 1020, 2780, 330);
const QRect kCommand1 = twRect(1905, 3000, 1350, 420);
const QRect kCommand2 = twRect(3660, 3000, 1350, 420);

// The password window opened over a started program, driven by where its controls stand.
struct PasswordWindow {
    TestProgram& program;
    Form4 window;

    explicit PasswordWindow(TestProgram& p)
        : program(p), window(p.module().services(), p.session(), &p.form()) {
        window.show();
    }

    // The control under the centre of place, clicked there.
    QWidget* clickAt(const QRect& place) {
        const QPoint at = place.center();
        QWidget* w = window.childAt(at);
        if (w) QTest::mouseClick(w, Qt::LeftButton, {}, w->mapFrom(&window, at));
        return w;
    }
    void type(const QRect& box, const QString& text) {
        QWidget* w = clickAt(box);
        ASSERT_NE(w, nullptr);
        QTest::keyClicks(w, text);
    }
    QLineEdit* box(const char* name) { return window.findChild<QLineEdit*>(name); }
    void fill(const QString& current, const QString& next) {
        type(kText1, current);
        type(kText2, next);
    }
    void confirm() { clickAt(kCommand1); }
};

TEST(PasswordWindow, EntryStateLooksAndStandsAsDesigned) {
    TestProgram program;
    program.start();
    PasswordWindow p(program);
    Form4& w = p.window;
    EXPECT_EQ(w.windowTitle(), "Change Password");
    EXPECT_EQ(w.size(), QSize(px(6804), px(3540)));
    EXPECT_TRUE(w.isModal());
    EXPECT_FALSE(w.windowFlags() &
                 (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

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
    for (const char* name : {"Text1", "Text2"}) {
        EXPECT_EQ(p.box(name)->echoMode(), QLineEdit::Password) << name;
        EXPECT_EQ(p.box(name)->maxLength(), 100) << name;
        EXPECT_TRUE(p.box(name)->text().isEmpty()) << name;
    }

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
        EXPECT_EQ(label->mapTo(&w, QPoint(0, 0)),
                  QPoint(px(kPanel.x() + l.at.x()), px(kPanel.y() + l.at.y())))
            << l.name;
        EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 8.4) << l.name;
        EXPECT_TRUE(label->isVisible()) << l.name;
    }

    // The panel's own colour, and the ramp's lines over the background picture around it.
    const QImage look = w.grab().toImage();
    EXPECT_EQ(look.pixelColor(px(kPanel.x() + 100), px(kPanel.y() + 100)), QColor(106, 106, 128));
    const ramp::Layout lines{twips(w.height()), 30, ramp::Order::BottomUp};
    int rampRows = 0;
    for (int row = 0; row < w.height(); ++row) {
        if (const std::optional<QColor> c = ramp::rowColour(ramp::kSmallWindow, lines, row)) {
            EXPECT_EQ(look.pixelColor(2, row), *c) << "row " << row;
            ++rampRows;
        }
    }
    EXPECT_GT(rampRows, w.height() / 3);
}

enum Stored { None, Hashed, Plain };

// Every way a confirm can go, from the stored password and the two boxes.
TEST(PasswordWindow, ConfirmSetsChangesRemovesOrRefuses) {
    const QString kRefused = "Invalid Current Password";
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
        TestProgram program;
        program.start();
        // Stored while the program runs: the start would have replaced a plain password by its hash.
        if (c.stored != None) {
            program.setPictureOption(2, c.stored == Hashed ? user_password::hash("Secret") : "Old Plain");
            program.session().AdodcForm1Options().refresh();
        }
        const QVariant before = storedPassword(program);
        const QString sessionBefore = program.module().state().SessionPassword;
        PasswordWindow p(program);
        p.fill(c.current, c.next);
        p.confirm();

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
        if (!c.changed) {
            EXPECT_EQ(after, before);
            EXPECT_EQ(program.module().state().SessionPassword, sessionBefore);
            EXPECT_TRUE(p.window.isVisible());
            EXPECT_EQ(p.box("Text1")->text().isEmpty(), c.boxesEmptied || c.current.isEmpty());
            EXPECT_EQ(p.box("Text2")->text().isEmpty(), c.boxesEmptied || c.next.isEmpty());
            if (c.boxesEmptied) {
                EXPECT_EQ(p.window.focusWidget(), p.box("Text1"));
            }
            continue;
        }
        // Stored as a hash of the new password, or Null when there is none; the run knows it too.
        if (c.next.isEmpty()) {
            EXPECT_TRUE(after.isNull()) << after.toString().toStdString();
        } else {
            EXPECT_TRUE(user_password::isHash(after.toString()));
            EXPECT_EQ(user_password::verify(after.toString(), c.next), user_password::Check::Match);
        }
        EXPECT_EQ(program.module().state().SessionPassword, after.toString());

        // Only the message and one centred button are left; that button closes the window.
        for (const char* name : {"Lb1", "Label2", "Label3", "Label4", "Text1", "Text2", "Command2"})
            EXPECT_FALSE(p.window.findChild<QWidget*>(name)->isVisible()) << name;
        const QLabel* label1 = p.window.findChild<QLabel*>("Label1");
        EXPECT_EQ(label1->text(), "Password Changed Successfully");
        EXPECT_DOUBLE_EQ(label1->font().pointSizeF(), 10);
        EXPECT_TRUE(label1->alignment() & Qt::AlignHCenter);
        const QRect centred(p.window.width() / 2 - kCommand1.width() / 2, kCommand1.y(), kCommand1.width(),
                            kCommand1.height());
        EXPECT_EQ(p.clickAt(centred), p.window.findChild<QPushButton*>("Command1"));
        EXPECT_FALSE(p.window.isVisible());
        EXPECT_EQ(p.window.result(), QDialog::Accepted);
    }
}

TEST(PasswordWindow, CancelChangesNothing) {
    TestProgram program;
    program.start();
    PasswordWindow p(program);
    p.fill("", "Never");
    EXPECT_EQ(p.clickAt(kCommand2)->objectName(), "Command2");
    EXPECT_FALSE(p.window.isVisible());
    EXPECT_EQ(p.window.result(), QDialog::Rejected);
    EXPECT_TRUE(storedPassword(program).isNull());
    EXPECT_TRUE(program.module().state().SessionPassword.isEmpty());
    EXPECT_TRUE(program.dialogs.messages.empty());
}

// The pause before saving shows the hourglass; afterwards the pointer is the window's usual one.
TEST(PasswordWindow, HourglassDuringThePause) {
    TestProgram program;
    program.start();
    PasswordWindow p(program);
    p.fill("", "First");
    std::optional<Qt::CursorShape> during;
    QTimer::singleShot(0, &p.window, [&] { during = p.window.cursor().shape(); });
    p.confirm();
    ASSERT_TRUE(p.window.confirmed());
    EXPECT_EQ(during, Qt::WaitCursor);
    EXPECT_EQ(p.window.cursor().shape(), Qt::ArrowCursor);
}

// A save the database refuses is reported; the window stays as it was and nothing is left pending.
TEST(PasswordWindow, RefusedSaveShowsTheDescriptionAndStaysInEntry) {
    TestProgram program;
    db::Statement(
        *program.openPictureDb(),
        "CREATE TRIGGER refuse_options BEFORE UPDATE ON Options BEGIN SELECT RAISE(ABORT, 'the disk is "
        "full'); END")
        .step();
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
    EXPECT_FALSE(program.session().AdodcForm1Options().recordset().isEditing());
}

// Closes the main window, which ends the program.
void endProgram(TestProgram& program) {
    program.form().close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !program.exitCodes().empty(); }, 10000));
}

// The next start asks for the new password; after it is removed, for none. A reload in the same
// run never asks.
TEST(PasswordWindow, NextStartAsksForTheNewPasswordAndAfterRemovalForNone) {
    TestProgram program;
    program.start();
    {
        PasswordWindow p(program);
        p.fill("", "Kept Secret");
        p.confirm();
        ASSERT_TRUE(p.window.confirmed());
    }
    ProgramState& state = program.module().state();
    state.ExitOnUnload = false;
    program.module().ReloadMainWindow();
    EXPECT_TRUE(program.form().isVisible());
    EXPECT_EQ(program.module().passwordPrompt(), nullptr);
    endProgram(program);

    program.start();
    Form3* prompt = program.module().passwordPrompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_FALSE(program.form().isVisible());
    QLineEdit* typed = prompt->findChild<QLineEdit*>("Text1");
    typed->setText("kept secret");
    prompt->Command1_Click();
    EXPECT_FALSE(program.form().isVisible());
    typed->setText("Kept Secret");
    prompt->Command1_Click();
    ASSERT_TRUE(program.form().isVisible());
    {
        PasswordWindow p(program);
        p.fill("Kept Secret", "");
        p.confirm();
        ASSERT_TRUE(p.window.confirmed());
    }
    endProgram(program);

    program.start();
    EXPECT_EQ(program.module().passwordPrompt(), nullptr);
    EXPECT_TRUE(program.form().isVisible());
}

} // namespace
