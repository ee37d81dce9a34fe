// The picture list, finding by typing, navigation and the current picture display.
#include "support/test_pictures.h"
#include "support/test_program.h"
#include "session/session.h"

#include "app/form1.h"
#include "app/picture_display_part.h"
#include "imaging/picture_fitting.h"
#include "app/picture_list_part.h"
#include "app/size_text.h"
#include "look/twips.h"
#include "db/data_control.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Small encoded test patterns: PNG bytes for display sizes, and JPEG bytes as the default content
// of each Browse picture.
QByteArray png(int w, int h) { return testpics::encode(testpics::pattern(w, h), "png"); }
QByteArray jpg(int w, int h) { return testpics::encode(testpics::pattern(w, h), "jpg"); }

// A program with pictures named in this order (each a small JPEG).
struct Browse {
    // Pictures are written to the database before start. The sort setting is written after start,
    // and only Sort reloads the main window, clearing ExitOnUnload first as AddPictures::start
    // does.
    TestProgram program;
    explicit Browse(const QStringList& names, const QString& sort = QStringLiteral("NoSort")) {
        for (const QString& n : names)
            program.addPicture(n, jpg(40, 30), QStringLiteral("JPG"));
        program.start();
        program.setSetting(3, sort);
        if (sort == QLatin1String("Sort")) {
            program.module().state().ExitOnUnload = false;
            program.module().ReloadMainWindow();
        }
    }
    Form1& form() { return program.form(); }
    PictureListPart& list() { return form().pictureList(); }
    db::RecordSet& rs() { return program.session().Adodc3().recordset(); }
    QStringList items() { return comboItems(list().combo()); }
    // Each character is appended and textEdited emitted by hand, as typing would. setText alone
    // does not emit textEdited, so the find would never run.
    void type(const QString& text) {
        QLineEdit* edit = list().combo()->lineEdit();
        edit->clear();
        for (const QChar c : text) {
            edit->setText(edit->text() + c);
            emit edit->textEdited(edit->text());
        }
    }
    // Gives an empty string when the recordset has no current record, so "no match" can be told
    // from a match.
    QString current() { return rs().hasCurrent() ? rs().value(QStringLiteral("PhotoDescription")).toString() : QString(); }
};

} // namespace

// With no records the list shows the add prompt and the display its placeholder, and all four move
// buttons run without changing anything.
TEST(Browse, EmptyDatabaseShowsAddPromptAndPlaceholder) {
    Browse b({});
    EXPECT_EQ(b.list().listText(), PictureListPart::emptyPrompt());
    EXPECT_EQ(b.list().combo()->count(), 0);
    EXPECT_TRUE(b.form().pictureDisplay().isPlaceholder());
    EXPECT_FALSE(b.form().pictureDisplay().labelWH()->isVisible());
    for (int i = 1; i <= 4; ++i)
        b.list().ComdADOMove_Click(i); // nothing to move to, nothing fails
    EXPECT_EQ(b.rs().recordCount(), 0);
}

// NoSort keeps insertion order; Sort orders alphabetically without regard to case.
// absolutePosition counts from 1, so list index i must put the recordset on record i + 1.
TEST(Browse, ListOrderFollowsSortOptionAndItemIsPositionPlusOne) {
    const QStringList names{"delta", "Alpha", "charlie", "Bravo"};
    for (const auto& [sort, expected] :
         std::vector<std::pair<QString, QStringList>>{{"NoSort", names}, {"Sort", {"Alpha", "Bravo", "charlie", "delta"}}}) {
        Browse b(names, sort);
        EXPECT_EQ(b.items(), expected) << sort.toStdString();
        EXPECT_EQ(b.program.module().state().SortByName, sort == QLatin1String("Sort"));
        for (int i = 0; i < expected.size(); ++i) {
            b.list().setListIndex(i);
            EXPECT_EQ(b.rs().absolutePosition(), i + 1);
            EXPECT_EQ(b.current(), expected[i]);
        }
    }
}

// At start the first record is current and shown while the list selects nothing (index -1) and
// shows the find prompt. The position box reads "1 / 3" and text4 shows the type, JPG.
TEST(Browse, FirstRecordShownWithPromptAndNoSelection) {
    Browse b({"one", "two", "three"});
    EXPECT_EQ(b.list().listText(), PictureListPart::findPrompt());
    EXPECT_EQ(b.list().listIndex(), -1);
    EXPECT_EQ(b.rs().absolutePosition(), 1);
    EXPECT_EQ(b.list().text2()->text(), QStringLiteral("1 / 3"));
    EXPECT_EQ(b.list().text4()->text(), QStringLiteral("JPG"));
    EXPECT_FALSE(b.form().pictureDisplay().picture().isNull());
}

// The filter matches the category without regard to case, so "kids' room" is listed too. The
// apostrophe in the value raises no message.
TEST(Browse, CategoryFilterListsOnlyThatCategoryWithApostrophe) {
    TestProgram program;
    program.addPicture("a", jpg(10, 10), "JPG", "Kids' Room");
    program.addPicture("b", jpg(10, 10), "JPG", "Cars");
    program.addPicture("c", jpg(10, 10), "JPG", "kids' room");
    program.start();
    program.module().state().FilterByCategory = true;
    program.module().state().FilterCategory = QStringLiteral("Kids' Room");
    program.form().pictureList().CmdPictures_Click();
    EXPECT_EQ(comboItems(program.form().pictureList().combo()), (QStringList{"a", "c"}));
    EXPECT_TRUE(program.dialogs.messages.empty());
}

// Fewer than three characters do nothing. A search runs forward from the current record and
// matches anywhere in a name without regard to case, leaving the list selection alone. With no
// match the recordset sits at EOF and the display and boxes are empty, and the next search starts
// again from the first record.
TEST(Browse, FindByTyping) {
    Browse b({"Harbour", "garden", "Harbour at sunset", "50% off_*", "O'Brien"});
    b.list().setListIndex(1); // garden
    b.type("ha");             // two characters: nothing happens
    EXPECT_EQ(b.current(), QStringLiteral("garden"));
    EXPECT_FALSE(b.form().pictureDisplay().picture().isNull());

    b.type("har"); // from garden forward: "Harbour at sunset"
    EXPECT_EQ(b.current(), QStringLiteral("Harbour at sunset"));
    EXPECT_EQ(b.list().listIndex(), 1) << "the search leaves the selection alone";

    b.type("zzz"); // no match: empty display and boxes
    EXPECT_TRUE(b.rs().eof());
    EXPECT_TRUE(b.form().pictureDisplay().picture().isNull());
    EXPECT_TRUE(b.list().text1()->text().isEmpty());
    EXPECT_TRUE(b.list().text2()->text().isEmpty());

    b.type("HAR"); // starts again from the first record, without regard to case
    EXPECT_EQ(b.current(), QStringLiteral("Harbour"));
    EXPECT_EQ(b.list().text2()->text(), QStringLiteral("1 / 5"));

    for (const auto& [typed, expected] : std::vector<std::pair<QString, QString>>{
             {"0% o", "50% off_*"}, {"f_*", "50% off_*"}, {"'br", "O'Brien"}, {"%_x", QString()}}) {
        b.rs().moveFirst();
        b.type(typed);
        EXPECT_EQ(b.current(), expected) << typed.toStdString();
    }
}

// Typing finds a name however the characters on either side were composed.
TEST(Browse, FindByTypingInAnotherComposition) {
    // Typed text in upper case or with combining accents finds names written either precomposed or
    // with combining accents.
    Browse b({"Harbour", "Café au lait", "cre\u0300me"});
    for (const auto& [typed, expected] : std::vector<std::pair<QString, QString>>{
             {"CAFE\u0301", "Café au lait"}, {"e\u0301 au", "Café au lait"}, {"CRÈME", "cre\u0300me"}}) {
        b.rs().moveFirst();
        b.type(typed);
        EXPECT_EQ(b.current(), expected) << typed.toStdString();
    }
}

// Move 1 is previous, 2 next, 3 first and 4 last, and each stops at the ends without failing. A
// move stops Timer3, and a real click on Move Next advances without leaving focus on the button.
TEST(Browse, NavigationStopsAtBothEndsAndHandsFocusAway) {
    Browse b({"a", "b", "c"});
    b.form().Timer3().start();
    b.list().ComdADOMove_Click(1); // previous on the first: nothing
    EXPECT_EQ(b.rs().absolutePosition(), 1);
    EXPECT_FALSE(b.form().Timer3().isActive());
    b.list().ComdADOMove_Click(4);
    EXPECT_EQ(b.list().listIndex(), 2);
    EXPECT_EQ(b.list().text2()->text(), QStringLiteral("3 / 3"));
    b.list().ComdADOMove_Click(2); // next on the last: nothing
    EXPECT_EQ(b.rs().absolutePosition(), 3);
    b.list().ComdADOMove_Click(1);
    EXPECT_EQ(b.list().listIndex(), 1);
    b.list().ComdADOMove_Click(3);
    EXPECT_EQ(b.list().listIndex(), 0);
    b.list().ComdADOMove_Click(2);
    EXPECT_EQ(b.current(), QStringLiteral("b"));
    auto* next = b.form().findChild<QWidget*>(QStringLiteral("ComdADOMove2"));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->toolTip(), QStringLiteral("Move Next"));
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(b.current(), QStringLiteral("c"));
    EXPECT_FALSE(next->hasFocus());
}

// One rule fits the main window's frame, the slide show's window and the thumbnails' cells.
TEST(Fitting, OneRuleForFrameWindowAndCells) {
    // Sizes are in twips; the pixel counts in the case comments assume fifteen twips per pixel.
    const QSize frame(5410, 4155), frameKeep(5415, 4155), window(800, 600), cell(1500, 1500);
    struct Case {
        QSize box, keepBelow, natural, expected;
    };
    // A picture smaller than keepBelow in both directions keeps its natural size; otherwise it is
    // scaled by the tighter side and the other side is cut down. For 9600x7200 in the frame, 7200
    // x 5410 / 9600 = 4057.5, expected 4057.
    const Case cases[] = {
        {frame, frameKeep, {9600, 7200}, {5410, 4057}},  // 640 x 480 pixels: frame width, height in proportion
        {frame, frameKeep, {3000, 1500}, {3000, 1500}},  // natural size, never enlarged
        {frame, frameKeep, {6000, 30000}, {831, 4155}},  // tall: frame height
        {frame, frameKeep, {45000, 7500}, {5410, 901}},  // wide
        {frame, frameKeep, {5415, 1500}, {5410, 1498}},  // exactly the keeping width is fitted
        {window, window, {100, 100}, {100, 100}},        // smaller than the window: natural size
        {window, window, {1600, 500}, {800, 250}},       // twice the width: window width, half the height
        {window, window, {100, 2000}, {30, 600}},        // tall and narrow: window height
        {window, window, {799, 599}, {799, 599}},        // just smaller in both directions
        {window, window, {800, 100}, {800, 100}},        // as wide as the window: fitted to the same width
        {window, window, {790, 700}, {677, 600}},        // higher only: enlarged to the window's height
        {cell, cell, {750, 1200}, {750, 1200}},          // 50 x 80 pixels in a cell: natural size
        {cell, cell, {4500, 2250}, {1500, 750}},         // 300 x 150 pixels: cell width
        {cell, cell, {1500, 1500}, {1500, 1500}},        // exactly the cell
        {cell, cell, {600, 3000}, {300, 1500}},          // tall: cell height
        {cell, cell, {0, 40}, {0, 0}},                   // no picture
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitting::fit(c.natural, c.box, c.keepBelow), c.expected)
            << c.natural.width() << "x" << c.natural.height() << " in " << c.box.width() << "x" << c.box.height();
}

TEST(Display, PictureFittedCentredWithPixelSize) {
    TestProgram program;
    program.addPicture("vga", jpg(640, 480), "JPG");
    program.addPicture("small", png(200, 100), "PNG");
    program.start();
    Form1& form = program.form();
    PictureDisplayPart& display = form.pictureDisplay();
    form.pictureList().setListIndex(0);
    // The VGA picture fills the frame width and is centred vertically: (4155 - 4057) / 2 = 49
    // twips from the top, converted with px.
    EXPECT_EQ(display.image()->geometry(), QRect(0, px((4155 - 4057) / 2), px(5410), px(4057)));
    EXPECT_EQ(display.labelWH()->text(), QStringLiteral(" 640 x 480 "));
    EXPECT_TRUE(display.labelWH()->isVisible());

    form.pictureList().setListIndex(1);
    EXPECT_EQ(display.image()->size(), QSize(200, 100));
    // The 200x100 PNG is 3000x1500 twips, under the frame, so it keeps its size and is centred on
    // both axes.
    EXPECT_EQ(display.image()->pos(), QPoint(px((5410 - 3000) / 2), px((4155 - 1500) / 2)));
    EXPECT_EQ(display.labelWH()->text(), QStringLiteral(" 200 x 100 "));
}

TEST(Display, KilobyteText) {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    // Bytes are divided by 1000 and rounded half to even: 2500 gives 2, 3500 gives 4, and
    // 1,234,567 gives 1235 with the locale's thousands separator. A result of zero leaves only "
    // K".
    EXPECT_EQ(size_text::kilobytes(1234567, us), QStringLiteral("1,235 K"));
    EXPECT_EQ(size_text::kilobytes(1234567, de), QStringLiteral("1.235 K"));
    EXPECT_EQ(size_text::kilobytes(2500, us), QStringLiteral("2 K"));
    EXPECT_EQ(size_text::kilobytes(3500, us), QStringLiteral("4 K"));
    EXPECT_EQ(size_text::kilobytes(499, us), QStringLiteral(" K"));
    EXPECT_EQ(size_text::kilobytes(500, us), QStringLiteral(" K")); // half to even: 0
    EXPECT_EQ(size_text::kilobytes(501, us), QStringLiteral("1 K"));
}

// Pictures are decoded in memory: no decrypted copy of a shown picture lies in the folder.
TEST(Display, ShownWithoutDecryptedCopies) {
    TestProgram program;
    program.addPicture("p", png(30, 20), "PNG");
    program.addPicture("g", testpics::encodeGif(testpics::blocks(30, 20)), "GIF");
    program.addPicture("t", png(30, 20), "tif"); // PNG bytes under a TIFF type: the TIFF reader refuses them
    program.start();
    Form1& form = program.form();
    // The PNG and GIF records decode to 30x20 without the view-file box; the third record shows
    // it. No TmpPic file is left either way.
    for (int i : {0, 1}) {
        form.pictureList().setListIndex(i);
        EXPECT_EQ(form.pictureDisplay().picture().size(), QSize(30, 20)) << i;
        EXPECT_FALSE(form.pictureDisplay().viewFileBox()->isVisible()) << i;
    }
    form.pictureList().setListIndex(2);
    EXPECT_TRUE(form.pictureDisplay().viewFileBox()->isVisible());
    EXPECT_EQ(QDir(program.folder()).entryList({"TmpPic*"}, QDir::Files), QStringList());
}

TEST(Display, UnreadableRecordsShowViewFileBoxWithoutMessage) {
    TestProgram program;
    const QByteArray good = jpg(50, 40);
    // Four records no reader can show: text bytes, the first third of a JPEG, no bytes at all, and
    // the header made by bmpHeaderOnly(60000, 60000).
    program.addPicture("text", "just a text document, not a picture", "TXT");
    program.addPicture("truncated", good.left(good.size() / 3), "JPG");
    program.addPicture("empty", QByteArray(), "JPG");
    program.addPicture("bomb", testpics::bmpHeaderOnly(60000, 60000), "BMP");
    const qint64 shortId = program.addPicture("short", good, "JPG");
    program.addPicture("good", good, "JPG");
    { // PhotoSize claims more bytes than are stored
        // PhotoSize is edited directly in the database before start, so the program reads a size
        // ten times the stored byte count.
        auto conn = program.openPictureDb();
        db::RecordSet rs(conn, db::RecordSource::pictures(false));
        rs.find(db::Criterion::idEquals(shortId));
        rs.setValue("PhotoSize", QString::number(good.size() * 10));
        rs.update();
    }
    program.start();
    Form1& form = program.form();
    PictureDisplayPart& display = form.pictureDisplay();
    // Each unreadable record gets the view-file box, painted in the frame colour at px(1950), with
    // no picture and no size label. The position box still follows the selection.
    for (int i = 0; i < 4; ++i) {
        form.pictureList().setListIndex(i);
        EXPECT_TRUE(display.viewFileBox()->isVisible()) << i;
        EXPECT_TRUE(display.picture().isNull()) << i;
        EXPECT_FALSE(display.labelWH()->isVisible()) << i;
        EXPECT_EQ(display.viewFileBox()->palette().color(QPalette::Base), PictureDisplayPart::frameColourAt(px(1950)));
        EXPECT_EQ(form.pictureList().text2()->text(), QStringLiteral("%1 / 6").arg(i + 1));
    }
    form.pictureList().setListIndex(4); // fewer bytes than PhotoSize: the stored ones still decode
    form.pictureList().setListIndex(5);
    EXPECT_FALSE(display.viewFileBox()->isVisible());
    EXPECT_EQ(display.picture().size(), QSize(50, 40));
    // None of the failures showed a message box.
    EXPECT_TRUE(program.dialogs.messages.empty());
}
