// Renaming and removing the current picture.
#include "support/test_pictures.h"
#include "support/test_program.h"
#include "session/session.h"

#include "app/form1.h"
#include "app/picture_display_part.h"
#include "app/picture_list_part.h"
#include "db/connection.h"
#include "db/data_control.h"
#include "pictures/picture_commands.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// PNG bytes of a test pattern of the given size.
QByteArray png(int w, int h) {
    return testpics::encode(testpics::pattern(w, h), "png");
}

// A started program with pictures of these names; each picture is as wide as its position + 10.
class Commands : public ::testing::Test {
  protected:
    // Picture i (counting from 0) is 10 + i pixels wide and 8 high, so its width tells which
    // picture is displayed. For example, width 10 is the first one added.
    void start(const QStringList& names, bool sort = false) {
        int i = 0;
        for (const QString& n : names)
            program.addPicture(n, png(10 + i++, 8), QStringLiteral("PNG"));
        program.start();
        if (sort) {
            // Sorting is switched on through setting 3. ExitOnUnload is cleared first so that
            // reloading the main window to apply the setting does not end the program.
            program.setSetting(3, QStringLiteral("Sort"));
            program.module().state().ExitOnUnload = false;
            program.module().ReloadMainWindow();
        }
        // Dialogs raised during start-up are cleared, so a test counts only the dialogs its own
        // actions raise.
        program.dialogs.clear();
    }
    Form1& form() { return program.form(); }
    PictureListPart& list() { return form().pictureList(); }
    PictureCommands& commands() { return form().pictureCommands(); }
    db::RecordSet& rs() { return program.session().Adodc3().recordset(); }
    QStringList items() { return comboItems(list().combo()); }
    // Names in the database, in the order they were added.
    QStringList storedNames() {
        db::RecordSet all(program.session().Adodc3().store(), db::RecordSource::pictures(false));
        QStringList out;
        for (int p = 1; p <= all.recordCount(); ++p)
            out << all.nameAt(p);
        return out;
    }
    // The answer is queued before the click, and the rename handler takes it as the reply to its
    // input box. An empty answer stands for a cancelled or cleared box.
    void rename(int index, const QString& answer) {
        list().setListIndex(index);
        program.dialogs.inputAnswers.push_back(answer);
        commands().CmdPicturesXraysRname_Click();
    }
    bool waitCursorAnywhere() {
        // The wait cursor may be set on the form, the image or the frame, so all three are
        // checked.
        PictureDisplayPart& d = form().pictureDisplay();
        return form().cursor().shape() == Qt::WaitCursor || d.image()->cursor().shape() == Qt::WaitCursor ||
               d.frame()->cursor().shape() == Qt::WaitCursor;
    }

    TestProgram program;
};

} // namespace

TEST_F(Commands, EmptyDatabaseOnlyBeeps) {
    start({});
    commands().CmdPicturesXraysRname_Click();
    commands().CmdPicturesXraysCut_Click();
    EXPECT_EQ(program.dialogs.beeps, 2);
    EXPECT_TRUE(program.dialogs.inputs.empty());
    EXPECT_TRUE(program.dialogs.messages.empty());
}

TEST_F(Commands, RenameWhileThePromptShowsOnlyBeeps) {
    start({"one", "two"});
    // Starting Timer3 puts the find prompt in the list. A rename then beeps, asks nothing, and
    // stops the timer.
    form().Timer3().start();
    ASSERT_EQ(list().listText(), PictureListPart::findPrompt());
    commands().CmdPicturesXraysRname_Click();
    EXPECT_EQ(program.dialogs.beeps, 1);
    EXPECT_TRUE(program.dialogs.inputs.empty());
    EXPECT_FALSE(form().Timer3().isActive());
}

TEST_F(Commands, RenameCancelledOrClearedKeepsTheName) {
    start({"one", "two"});
    rename(1, QString());
    ASSERT_EQ(program.dialogs.inputs.size(), 1u);
    EXPECT_EQ(program.dialogs.inputs[0].prompt, QStringLiteral("Enter New Picture Name"));
    EXPECT_EQ(program.dialogs.inputs[0].title, QStringLiteral("Rename Picture"));
    // The input box offers the current name of the selected picture, here "two" at index 1. An
    // empty reply leaves the name as it was and the record not in edit.
    EXPECT_EQ(program.dialogs.inputs[0].defaultText, QStringLiteral("two"));
    EXPECT_EQ(storedNames(), (QStringList{"one", "two"}));
    EXPECT_FALSE(rs().isEditing());
}

TEST_F(Commands, RenamedPictureSelectedAtItsNewPlace) {
    start({"b", "c", "d"}, true);
    form().Timer3().start();
    rename(0, QStringLiteral("O'Hara"));
    EXPECT_FALSE(form().Timer3().isActive());
    EXPECT_TRUE(program.dialogs.messages.empty());
    EXPECT_EQ(storedNames(), (QStringList{"O'Hara", "c", "d"}));
    // Once sorted, "O'Hara" comes after "d", and the selection follows the picture to index 2. Its
    // width of 10 shows that the same picture, the first one added, is still displayed.
    EXPECT_EQ(items(), (QStringList{"c", "d", "O'Hara"}));
    EXPECT_EQ(list().listIndex(), 2);
    EXPECT_EQ(form().pictureDisplay().picture().width(), 10);
}

TEST_F(Commands, RenameToAnotherPicturesNameRefusedAndLaterMovesWork) {
    start({"Alpha", "Beta", "Gamma"});
    // "ALPHA" differs from "Alpha" only in letter case and is refused. Two messages appear: first
    // "Error#6: " followed by the description, then the description on its own.
    rename(1, QStringLiteral("ALPHA"));
    ASSERT_EQ(program.dialogs.messages.size(), 2u);
    const QString description = program.dialogs.messages[1].text;
    EXPECT_FALSE(description.isEmpty());
    EXPECT_EQ(program.dialogs.messages[0].text, QStringLiteral("Error#6: ") + description);
    EXPECT_EQ(program.dialogs.messages[0].buttons, MsgButtons::Ok);
    EXPECT_TRUE(program.dialogs.messages[0].title.isEmpty());
    EXPECT_EQ(items(), (QStringList{"Alpha", "Beta", "Gamma"}));
    EXPECT_FALSE(rs().isEditing());
    // Moving on neither retries the refused name nor reports anything.
    list().ComdADOMove_Click(2);
    list().ComdADOMove_Click(1);
    list().ComdADOMove_Click(4);
    EXPECT_EQ(program.dialogs.messages.size(), 2u);
    EXPECT_EQ(list().listText(), QStringLiteral("Gamma"));
    EXPECT_EQ(storedNames(), (QStringList{"Alpha", "Beta", "Gamma"}));
    // A good name afterwards goes through.
    rename(1, QStringLiteral("Delta"));
    EXPECT_EQ(storedNames(), (QStringList{"Alpha", "Delta", "Gamma"}));
    EXPECT_EQ(list().listIndex(), 1);
}

// A name that differs from another picture's only in how its characters were composed is that name;
// a picture may take its own name in another composition.
TEST_F(Commands, RenameToAnotherPicturesNameInAnotherCompositionRefused) {
    start({QStringLiteral("Café"), QStringLiteral("Beta")});
    // "CAFE" followed by U+0301, a combining acute accent, is "Café" written with a different
    // composition and in capitals, so it is refused. Picture 0 may, however, take its own name
    // decomposed, and the name is stored exactly as typed.
    rename(1, QStringLiteral("CAFE\u0301"));
    ASSERT_EQ(program.dialogs.messages.size(), 2u);
    EXPECT_EQ(program.dialogs.messages[0].text, QStringLiteral("Error#6: ") + program.dialogs.messages[1].text);
    EXPECT_EQ(storedNames(), (QStringList{QStringLiteral("Café"), QStringLiteral("Beta")}));
    program.dialogs.clear();
    rename(0, QStringLiteral("cafe\u0301"));
    EXPECT_TRUE(program.dialogs.messages.empty());
    EXPECT_EQ(storedNames(), (QStringList{QStringLiteral("cafe\u0301"), QStringLiteral("Beta")}));
}

struct RemoveRow {
    const char* label;
    int count;
    int selected;
    // expectedIndex is the list position after the removal. For example, removing the last of
    // three leaves index 1, "B".
    int expectedIndex; // -1: empty list
    const char* expectedText;
};

class Remove : public Commands, public ::testing::WithParamInterface<RemoveRow> {};

TEST_P(Remove, SelectsTheFollowingOrTheNewLastPicture) {
    const RemoveRow& r = GetParam();
    // The first count names of A, B and C.
    const QStringList names = QStringList{"A", "B", "C"}.mid(0, r.count);
    start(names);
    list().setListIndex(r.selected);
    form().Timer3().start();
    // No answer is queued, and the expected names show that the removal goes ahead. The question
    // must also stop Timer3.
    commands().CmdPicturesXraysCut_Click();
    ASSERT_EQ(program.dialogs.messages.size(), 1u);
    EXPECT_EQ(program.dialogs.messages[0].text, QStringLiteral("Remove Picture from the DataBase?"));
    EXPECT_EQ(program.dialogs.messages[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(program.dialogs.messages[0].icon, MsgIcon::None);
    EXPECT_FALSE(form().Timer3().isActive());
    QStringList left = names;
    left.removeAt(r.selected);
    EXPECT_EQ(storedNames(), left);
    EXPECT_EQ(items(), left);
    EXPECT_EQ(list().listIndex(), r.expectedIndex);
    EXPECT_EQ(list().listText(), QString::fromUtf8(r.expectedText));
    if (r.expectedIndex >= 0) {
        // The record set counts from 1, so list index i corresponds to absolutePosition i + 1.
        EXPECT_EQ(rs().absolutePosition(), r.expectedIndex + 1);
    }
    EXPECT_FALSE(waitCursorAnywhere());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Remove,
    ::testing::Values(RemoveRow{"First", 3, 0, 0, "B"}, RemoveRow{"Middle", 3, 1, 1, "C"},
                      RemoveRow{"Last", 3, 2, 1, "B"}, RemoveRow{"OfTwoTheLast", 2, 1, 0, "A"},
                      RemoveRow{"Only", 1, 0, -1, "Click + Icon on the Tool Bar to ADD a Picture "}),
    [](const ::testing::TestParamInfo<RemoveRow>& row) { return std::string(row.param.label); });

TEST_F(Commands, HiddenCommandButtonsRunTheHandlers) {
    start({"A"});
    // The command buttons are found by object name. Both are hidden, yet clicking them still runs
    // their handlers.
    auto* cut = form().findChild<QPushButton*>(QStringLiteral("CmdPicturesXraysCut"));
    auto* rename = form().findChild<QPushButton*>(QStringLiteral("CmdPicturesXraysRname"));
    ASSERT_TRUE(cut && rename);
    EXPECT_TRUE(cut->isHidden() && rename->isHidden());
    rename->click(); // the list shows its prompt
    EXPECT_EQ(program.dialogs.beeps, 1);
    cut->click();
    EXPECT_TRUE(storedNames().isEmpty());
}

TEST_F(Commands, RemoveAnsweredNoChangesNothing) {
    start({"A", "B"});
    list().setListIndex(1);
    program.dialogs.messageAnswers.push_back(MsgResult::No);
    bool waitDuringQuestion = true;
    // Records whether a wait cursor showed while the Yes/No question was open; none may show while
    // the user is being asked.
    program.dialogs.onMessage = [&](const FakeDialogs::Message&) {
        waitDuringQuestion = waitCursorAnywhere();
    };
    commands().CmdPicturesXraysCut_Click();
    EXPECT_FALSE(waitDuringQuestion);
    EXPECT_FALSE(waitCursorAnywhere());
    EXPECT_EQ(storedNames(), (QStringList{"A", "B"}));
    EXPECT_EQ(list().listIndex(), 1);
}

TEST_F(Commands, RemoveShowsTheWaitCursorWhileDeleting) {
    start({"A", "B"});
    list().setListIndex(0);
    bool waitWhileRelisting = false;
    // currentChanged fires while the list is rebuilt after the deletion, and a wait cursor must be
    // showing at least once during that.
    QObject::connect(&program.session().Adodc3(), &db::DataControl::currentChanged, &form(),
                     [&] { waitWhileRelisting = waitWhileRelisting || waitCursorAnywhere(); });
    commands().CmdPicturesXraysCut_Click();
    EXPECT_TRUE(waitWhileRelisting);
    EXPECT_FALSE(waitCursorAnywhere());
    EXPECT_EQ(storedNames(), QStringList{"B"});
}

// A removal the database refuses (another program holds the file) is told, and the picture stays.
TEST_F(Commands, ARefusedRemovalIsTold) {
    // Runs only where the pictures lie in a file that another connection can lock.
    FILE_STORE_ONLY("another program holding the file's lock");
    start({"A", "B"});
    list().setListIndex(1);
    const auto holder = program.openPictureFile();
    // Taken while the question is open: the removal then waits for the lock, and gives up.
    program.dialogs.onMessage = [&](const FakeDialogs::Message& m) {
        // The exclusive lock is taken while the Yes/No question is open, so the deletion that
        // follows meets the lock. The ROLLBACK afterwards releases it.
        if (m.buttons == MsgButtons::YesNo) holder->exec("BEGIN EXCLUSIVE");
    };
    commands().CmdPicturesXraysCut_Click();
    holder->exec("ROLLBACK");
    ASSERT_FALSE(program.dialogs.messages.empty());
    const FakeDialogs::Message& told = program.dialogs.messages.back();
    EXPECT_TRUE(told.text.startsWith(QStringLiteral("The picture was not removed.\n\n")))
        << told.text.toStdString();
    EXPECT_TRUE(told.text.contains(QStringLiteral("in use by another program"))) << told.text.toStdString();
    EXPECT_EQ(told.icon, MsgIcon::Exclamation);
    EXPECT_EQ(storedNames(), (QStringList{"A", "B"}));
    EXPECT_FALSE(waitCursorAnywhere());
}
