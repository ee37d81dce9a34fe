// The main window's commands as a whole: a command is never cut in half by the window going away,
// and no command drops the edits of the record it leaves.
#include "support/test_pictures.h"
#include "support/test_program.h"

#include "app/form1.h"
#include "app/picture_list_part.h"
#include "app/categories_part.h"
#include "pictures/add_sequence.h"
#include "pictures/picture_commands.h"
#include "pictures/picture_drop.h"
#include "session/session.h"
#include "viewers/viewers_part.h"

#include "db/data_control.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Every refused save in these tests starts with this text. The field's own refusal line follows
// after a blank line, and the list click also puts "Error#7: " in front.
const QString kTooLong = QStringLiteral(
    "The field is too small to accept the amount of data you attempted to add. Try inserting or pasting less "
    "data.");

QByteArray png(int w, int h) { return testpics::encode(testpics::pattern(w, h), "png"); }

// A started program holding pictures "A", "B" and "C", with the first one selected.
struct Commands {
    // The name list is selected at index 0, so the first record is current at absolute position 1.
    // Dialogs are cleared so each test sees only its own.
    Commands() {
        for (const char* name : {"A", "B", "C"})
            program.addPicture(QLatin1String(name), png(40, 30), QStringLiteral("PNG"), QStringLiteral("Cats"));
        program.start();
        program.form().pictureList().setListIndex(0);
        program.dialogs.clear();
    }
    Form1& form() { return program.form(); }
    db::RecordSet& records() { return program.session().Adodc3().recordset(); }
    int storedCount() {
        // Counts saved rows through a fresh record set, apart from the program's own controls.
        return db::RecordSet(program.openPictureDb(), db::RecordSource::pictures(false)).recordCount();
    }
    QString source(const QString& name, const QByteArray& bytes) {
        // Writes the bytes into the temporary folder, giving open dialogs and drops a real file.
        const QString path = sources.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(testpics::writeFile(path, bytes));
        return path;
    }
    // The window manager's close, and the event loop running as it does under an open dialog.
    void closeWindowMeanwhile() {
        // Does nothing once the main window is gone.
        if (!program.module().mainWindow())
            return;
        program.form().close();
        // Two passes let the close request be handled; the window must still exist afterwards,
        // because its command is still running.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_NE(program.module().mainWindow(), nullptr) << "the window went while its command ran";
    }

    TestProgram program;
    QTemporaryDir sources;
};

void typeInto(QWidget* w, const QString& text) {
    // For a combo, the text goes into its line edit. selectAll makes the keys replace the old
    // text. Other widget types are left alone.
    if (auto* combo = qobject_cast<QComboBox*>(w))
        w = combo->lineEdit();
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        line->selectAll();
        QTest::keyClicks(line, text);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        plain->selectAll();
        QTest::keyClicks(plain, text);
    }
}

} // namespace

// Closing the main window while a command waits for the user: the command finishes on the window
// and records it began with, and the program ends once it has returned.
TEST(CommandsCannotBeCutInHalf, CloseWhileADialogIsOpen) {
    struct Row {
        const char* label;
        std::function<void(Commands&)> run;
        std::function<void(Commands&)> check;
    };
    // Each row starts a command whose dialog closes the window, then checks what the command
    // saved.
    const Row rows[] = {
        {"remove question",
         [](Commands& c) {
             // The close happens while the remove question shows. The fake's default answer then
             // lets the remove go ahead, leaving two rows.
             c.program.dialogs.onMessage = [&c](const FakeDialogs::Message&) { c.closeWindowMeanwhile(); };
             c.form().pictureCommands().CmdPicturesXraysCut_Click();
         },
         [](Commands& c) { EXPECT_EQ(c.storedCount(), 2); }},
        {"rename input box",
         [](Commands& c) {
             // The new name is queued before the input box opens, and the window is closed from
             // inside it.
             c.program.dialogs.inputAnswers.push_back(QStringLiteral("Renamed"));
             c.program.dialogs.onInput = [&c](const FakeDialogs::Input&) { c.closeWindowMeanwhile(); };
             c.form().pictureCommands().CmdPicturesXraysRname_Click();
         },
         [](Commands& c) {
             db::RecordSet rs(c.program.openPictureDb(), db::RecordSource::pictures(false));
             EXPECT_TRUE(rs.find(db::Criterion::nameEquals(QStringLiteral("Renamed"))));
         }},
        {"large file alert",
         [](Commands& c) {
             // Compression is off so the file keeps its size. It is padded with zeros to 3,000,001
             // bytes, and the window is closed while the large-file message shows; the picture is
             // still added.
             c.form().CheckCompress().setChecked(false);
             QByteArray big = testpics::encode(testpics::pattern(20, 20), "bmp");
             big.append(QByteArray(3'000'001 - big.size(), '\0'));
             c.program.dialogs.openAnswers.push_back(c.source(QStringLiteral("Big.bmp"), big));
             c.program.dialogs.onMessage = [&c](const FakeDialogs::Message&) { c.closeWindowMeanwhile(); };
             c.form().addSequence().CmdPicturesXraysOpen_Click();
         },
         [](Commands& c) { EXPECT_EQ(c.storedCount(), 4); }},
        {"progress of dropped files",
         [](Commands& c) {
             QList<QUrl> urls;
             for (const char* name : {"D.png", "E.png", "F.png"})
                 urls << QUrl::fromLocalFile(c.source(QLatin1String(name), png(8, 8)));
             // Closes after the first of the three files; all three are still added and summed up
             // in one message.
             c.program.dialogs.onProgressStep = [&c](int done) {
                 if (done == 1)
                     c.closeWindowMeanwhile();
             };
             c.form().pictureDrop().dropFiles(urls);
         },
         [](Commands& c) {
             EXPECT_EQ(c.storedCount(), 6);
             EXPECT_EQ(c.program.dialogs.messageTexts(), QStringList{"Added 3 of 3 files."});
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        Commands c;
        row.run(c);
        // Hooks are cleared so that later dialogs do not try to close the window again.
        c.program.dialogs.onMessage = nullptr;
        c.program.dialogs.onInput = nullptr;
        c.program.dialogs.onProgressStep = nullptr;
        // Returned: now the close goes ahead and ends the program.
        QTRY_COMPARE(c.program.exitCodes().size(), size_t(1));
        EXPECT_EQ(c.program.module().mainWindow(), nullptr);
        row.check(c);
    }
}

// A refused pending edit stops every command that would leave the record or make a new one: the
// refusal names the field, the record stays current with all its edits, and nothing else happens.
TEST(EditsAreNeverDropped, EveryCommandSavesFirstOrStops) {
    struct Field {
        const char* box;
        QString value;
        QString refusal;
    };
    // Each value is over its limit: 60 against 50 for Category and Gender, 151 against 150 for
    // Company.
    const Field fields[] = {
        {"TextField14", QString(60, QLatin1Char('c')), QStringLiteral("The Category is too long: 50 characters at most.")},
        {"TextField10", QString(151, QLatin1Char('k')), QStringLiteral("The Company is too long: 150 characters at most.")},
        {"ComboGender", QString(60, QLatin1Char('g')), QStringLiteral("The Gender is too long: 50 characters at most.")},
    };
    struct Command {
        const char* label;
        QString prefix;
        std::function<void(Commands&)> run;
    };
    // Each of these would leave the current record or make a new one.
    const Command commands[] = {
        {"add", {}, [](Commands& c) {
             c.program.dialogs.openAnswers.push_back(c.source(QStringLiteral("New.png"), png(8, 8)));
             c.form().addSequence().CmdPicturesXraysOpen_Click();
         }},
        {"paste", {}, [](Commands& c) {
             QGuiApplication::clipboard()->setImage(testpics::pattern(8, 8));
             c.program.dialogs.inputAnswers.push_back(QStringLiteral("Pasted"));
             c.form().addSequence().pastePicture();
         }},
        {"rename", {}, [](Commands& c) {
             c.program.dialogs.inputAnswers.push_back(QStringLiteral("Renamed"));
             c.form().pictureCommands().CmdPicturesXraysRname_Click();
         }},
        {"remove", {}, [](Commands& c) { c.form().pictureCommands().CmdPicturesXraysCut_Click(); }},
        {"drop", {}, [](Commands& c) {
             c.form().pictureDrop().dropFiles({QUrl::fromLocalFile(c.source(QStringLiteral("D.png"), png(8, 8))),
                                               QUrl::fromLocalFile(c.source(QStringLiteral("E.png"), png(8, 8)))});
             // The drop stops before any progress dialog opens.
             EXPECT_TRUE(c.program.dialogs.progresses.empty());
         }},
        {"category filter", {}, [](Commands& c) {
             c.form().categories().combo()->setEditText(QStringLiteral("Cats"));
             QTest::mouseClick(c.form().categories().filterBox(), Qt::LeftButton);
         }},
        {"list click", QStringLiteral("Error#7: "), [](Commands& c) { c.form().pictureList().setListIndex(2); }},
        {"navigation", {}, [](Commands& c) { c.form().pictureList().ComdADOMove_Click(2); }},
        {"find by typing", {}, [](Commands& c) {
             QLineEdit* find = c.form().pictureList().combo()->lineEdit();
             find->clear();
             QTest::keyClicks(find, QStringLiteral("Bxy"));
         }},
        {"full screen", {}, [](Commands& c) { c.form().viewers().CmdPicturesXraysZoom_Click(1); }},
        {"slide show", {}, [](Commands& c) { c.form().viewers().CmdPicturesXraysZoom_Click(2); }},
        {"thumbnails", {}, [](Commands& c) { c.form().viewers().CmdPicturesXraysThumb_Click(); }},
    };
    for (const Field& field : fields) {
        // Every field is crossed with every command, each time on a fresh program.
        for (const Command& command : commands) {
            SCOPED_TRACE(std::string(command.label) + " with " + field.box);
            Commands c;
            auto* location = c.form().findChild<QLineEdit*>(QStringLiteral("TextField13"));
            // An unrelated edit that must survive the refusal.
            typeInto(location, QStringLiteral("Kept location"));
            typeInto(c.form().findChild<QWidget*>(QLatin1String(field.box)), field.value);
            command.run(c);
            // Lets any hand-over the command queued run before the checks.
            QCoreApplication::processEvents(); // a hand-over the command may have asked for

            ASSERT_NE(c.program.module().mainWindow(), nullptr);
            EXPECT_EQ(c.program.dialogs.messageTexts(),
                      QStringList{command.prefix + kTooLong + QStringLiteral("\n\n") + field.refusal});
            EXPECT_TRUE(c.program.dialogs.inputs.empty());
            EXPECT_TRUE(c.program.dialogs.openFilters.empty());
            // No row is added or removed, the first record stays current and still editing, and
            // its Location edit is kept both in the buffer and in the box.
            EXPECT_EQ(c.storedCount(), 3);
            EXPECT_EQ(c.records().absolutePosition(), 1);
            EXPECT_TRUE(c.records().isEditing());
            EXPECT_EQ(c.records().value(QStringLiteral("Location")).toString(), QStringLiteral("Kept location"));
            EXPECT_EQ(location->text(), QStringLiteral("Kept location"));
            EXPECT_FALSE(c.form().categories().filterBox()->isChecked());
        }
    }
}
