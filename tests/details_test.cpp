// The record detail boxes: layout, binding to the current record, saving, the calendar and the Link.
#include "support/test_pictures.h"
#include "support/test_program.h"
#include "session/session.h"

#include "app/calendar_popup.h"
#include "app/detail_fields_part.h"
#include "app/form1.h"
#include "app/picture_display_part.h"
#include "app/picture_list_part.h"
#include "look/twips.h"
#include "db/connection.h"
#include "db/data_control.h"
#include "db/record_set.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The opening of every refusal the tests expect; each expected message adds a blank line and a
// sentence naming the field and its limit, as categoryTooLong does below.
const QString kTooLong = QStringLiteral(
    "The field is too small to accept the amount of data you attempted to add. Try inserting or pasting less "
    "data.");

// A started program holding pictures "A", "B" and "C" (shown in that order), on the first one.
struct DetailsFixture {
    TestProgram program;
    // With the default of 3 the names run 'A', 'B', 'C' from 'A' + i, all sharing one 40 x 30 PNG;
    // with 0 the program starts on an empty list, which the beep test relies on.
    explicit DetailsFixture(int pictures = 3) {
        const QByteArray png = testpics::encode(testpics::pattern(40, 30), "png");
        for (int i = 0; i < pictures; ++i)
            program.addPicture(QString(QChar('A' + i)), png, QStringLiteral("PNG"));
        // Every picture is added before start, so the started window already lists them all.
        program.start();
    }
    Form1& form() { return program.form(); }
    DetailFieldsPart& details() { return form().detailFields(); }
    // The window's own recordset, holding any edits not yet saved; its absolutePosition counts
    // from 1 while the picture list index counts from 0.
    db::RecordSet& records() { return program.session().Adodc3().recordset(); }
    template <typename T> T* widget(const QString& name) { return form().findChild<T*>(name); }
    // After starting on A, move(2) leaves absolutePosition at 2 (B) and move(1) brings the window
    // back to A.
    void move(int index) { form().pictureList().ComdADOMove_Click(index); }
    // Opens a second recordset on the picture database, apart from the window's, so it sees only
    // what has been saved; a field never saved reads back as null.
    QVariant stored(const QString& name, const QString& field) {
        db::RecordSet rs(program.openPictureDb(), db::RecordSource::pictures(false));
        rs.find(db::Criterion::nameEquals(name));
        return rs.value(field);
    }
};

// Types into a detail box or combo the way a user does.
void typeInto(QWidget* w, const QString& text) {
    // selectAll first, so typed text replaces whatever the box held instead of being added to it.
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), text);
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        line->selectAll();
        QTest::keyClicks(line, text);
        return;
    }
    // Anything that is neither a combo nor a line edit must be a QPlainTextEdit; the ASSERT_NE
    // returns from this function when it is not.
    auto* plain = qobject_cast<QPlainTextEdit*>(w);
    ASSERT_NE(plain, nullptr);
    plain->selectAll();
    // Each newline becomes a Return key press: "12 Main St\nSpringfield" is typed as two runs with
    // one Return between them.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(plain, Qt::Key_Return);
        QTest::keyClicks(plain, lines[i]);
    }
}

// Reads a box back in the same three kinds as typeInto; any other widget falls through to the
// QPlainTextEdit cast.
QString textOf(QWidget* w) {
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentText();
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return line->text();
    return qobject_cast<QPlainTextEdit*>(w)->toPlainText();
}

// A QPlainTextEdit takes its mouse events on its viewport, so the click goes there; other boxes
// are clicked directly, 5 pixels in from the corner.
void clickOn(QWidget* w) {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        QTest::mouseClick(plain->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    else
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
}

// The object name of a box, the database column it is bound to, and the text typed into it.
struct BoxRow {
    const char* name;
    const char* field;
    const char* value;
};

// Every bound box and combo with a value of its own; typed, not picked, values for the combos.
const BoxRow kBoxes[] = {
    {"TextField14", "Category", "Cars - German"},
    {"TextField13", "Location", "Harbour Road"},
    {"TextField0", "Phone", "555 0101"},
    {"TextField7", "Email", "a@example.org"},
    {"TextField9", "Address", "12 Main St\nSpringfield"},
    {"TextField1", "City", "Springfield"},
    {"TextField2", "State", "IL"},
    {"TextField3", "Zip", "62701"},
    {"TextField8", "IDUs", "X-17"},
    {"TextField10", "Company", "Acme\nWidgets Division"},
    {"TextField5", "Height", "180 cm"},
    {"TextField4", "Weight", "80 kg"},
    {"TextField6", "DOB", "1.2.1990"},
    {"TextField12", "Education", "BSc"},
    {"TextField16", "Date", "any text at all"},
    {"TextField11", "Description", "A picture's description"},
    {"TextField15", "Notes", "first line\nsecond line"},
    {"TextField20", "WorkPhone", "https://example.org/x?y=1"},
    {"ComboGender", "Gender", "Other"},
    {"ComboMartStaus", "MaritalSt", "Engaged"},
};

} // namespace

TEST(Details, EveryBoxRoundTripsThroughTheRecord) {
    DetailsFixture f;
    for (const BoxRow& row : kBoxes)
        typeInto(f.widget<QWidget>(QLatin1String(row.name)), QString::fromUtf8(row.value));
    // Typing into the boxes alone puts the window's recordset into editing.
    EXPECT_TRUE(f.records().isEditing());

    f.move(2); // the move saves the edits
    EXPECT_EQ(f.records().absolutePosition(), 2);
    for (const BoxRow& row : kBoxes) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(textOf(f.widget<QWidget>(QLatin1String(row.name))), QString()) << "B has no details";
        EXPECT_EQ(f.stored("A", QLatin1String(row.field)).toString(), QString::fromUtf8(row.value));
    }
    // FirstName and LastName have no box in kBoxes, so saving A's boxes leaves both of them null.
    EXPECT_TRUE(f.stored("A", "FirstName").isNull());
    EXPECT_TRUE(f.stored("A", "LastName").isNull());

    f.move(1);
    for (const BoxRow& row : kBoxes) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(textOf(f.widget<QWidget>(QLatin1String(row.name))), QString::fromUtf8(row.value));
    }
    EXPECT_FALSE(f.records().isEditing()) << "filling the boxes is not an edit";

    // A fresh main window reads everything back from the database.
    f.program.module().state().ExitOnUnload = false;
    f.program.module().ReloadMainWindow();
    // The fresh main window opens on the record it left, A at position 1.
    ASSERT_EQ(f.records().absolutePosition(), 1);
    for (const BoxRow& row : kBoxes) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(textOf(f.widget<QWidget>(QLatin1String(row.name))), QString::fromUtf8(row.value));
    }
    // TextField17 shows the current record's id as decimal text, even though it is hidden.
    EXPECT_EQ(f.widget<QLineEdit>("TextField17")->text(), QString::number(f.records().currentId()));
}

TEST(Details, ComboPicksAreStoredAndListsKeepTheirOrder) {
    DetailsFixture f;
    auto* gender = f.widget<QComboBox>("ComboGender");
    auto* marital = f.widget<QComboBox>("ComboMartStaus");
    EXPECT_EQ(comboItems(gender), (QStringList{"Male", "Female"}));
    EXPECT_EQ(comboItems(marital), (QStringList{"Single", "Married", "Separated", "Divorced", "Widowed"}));

    // Starting from B's empty boxes, each Down steps one item: two presses reach Female, one
    // reaches Single; the move then saves both picks.
    QTest::keyClick(gender, Qt::Key_Down);
    QTest::keyClick(gender, Qt::Key_Down);
    QTest::keyClick(marital, Qt::Key_Down);
    f.move(2);
    EXPECT_EQ(f.stored("A", "Gender").toString(), QStringLiteral("Female"));
    EXPECT_EQ(f.stored("A", "MaritalSt").toString(), QStringLiteral("Single"));
}

TEST(Details, ClickIntoAnyBoxSavesTheRecord) {
    DetailsFixture f;
    typeInto(f.widget<QWidget>("TextField13"), QStringLiteral("Quay"));
    // Clicking into another box saves the pending edit at once, with no message and no beep.
    clickOn(f.widget<QWidget>("TextField15"));
    EXPECT_FALSE(f.records().isEditing());
    EXPECT_EQ(f.stored("A", "Location").toString(), QStringLiteral("Quay"));
    EXPECT_TRUE(f.program.dialogs.messages.empty());
    EXPECT_EQ(f.program.dialogs.beeps, 0);
}

TEST(Details, ClickWithAnEmptyListBeepsAndDateStillOpensTheCalendar) {
    // With no pictures there is no record, so each click into a box beeps; the Date box still
    // opens the calendar, which takes the count from 1 to 2.
    DetailsFixture f(0);
    clickOn(f.widget<QWidget>("TextField11"));
    EXPECT_EQ(f.program.dialogs.beeps, 1);
    EXPECT_FALSE(f.form().MonthView1().isVisible());
    clickOn(f.widget<QWidget>("TextField16"));
    EXPECT_EQ(f.program.dialogs.beeps, 2);
    EXPECT_TRUE(f.form().MonthView1().isVisible());
    EXPECT_TRUE(f.program.dialogs.messages.empty());
}

TEST(Details, BoxesTakeAtMostTheirLimit) {
    DetailsFixture f;
    const struct {
        const char* name;
        int limit; // 0: unlimited
    } limits[] = {{"TextField14", 150}, {"TextField1", 50}, {"TextField11", 255}, {"TextField20", 150},
                  {"TextField10", 0},   {"TextField9", 0},  {"TextField15", 0}};
    // 400 characters exceed every limit in the table, so each limited box ends at its limit and
    // each unlimited one keeps all 400.
    const QString longText(400, QLatin1Char('w'));
    for (const auto& l : limits) {
        SCOPED_TRACE(l.name);
        QWidget* box = f.widget<QWidget>(QLatin1String(l.name));
        typeInto(box, longText);
        EXPECT_EQ(textOf(box).size(), l.limit ? l.limit : longText.size());
        // The unlimited boxes are exactly the multi-line QPlainTextEdit ones.
        EXPECT_EQ(qobject_cast<QPlainTextEdit*>(box) != nullptr, l.limit == 0) << "multi-line boxes";
    }
}

// A value longer than its column is refused when saved; the edits stay, and no move loses them.
TEST(Details, RefusedSaveIsReportedAndNoMoveLosesTheEdits) {
    DetailsFixture f;
    typeInto(f.widget<QWidget>("TextField13"), QStringLiteral("Kept location"));
    // 51 characters, one over Category's 50; the 151 for Company is refused as well, yet the
    // message below names only Category, the first field that is too long.
    typeInto(f.widget<QWidget>("TextField14"), QString(51, QLatin1Char('c')));
    typeInto(f.widget<QWidget>("TextField10"), QString(151, QLatin1Char('k')));

    // Clicking into the Description box is the save that gets refused.
    clickOn(f.widget<QWidget>("TextField11"));
    ASSERT_EQ(f.program.dialogs.messages.size(), 1u);
    // The refusal names the first field that is too long and its limit.
    const QString categoryTooLong = kTooLong + QStringLiteral("\n\nThe Category is too long: 50 characters at most.");
    EXPECT_EQ(f.program.dialogs.messages[0].text, categoryTooLong);
    EXPECT_TRUE(f.program.dialogs.messages[0].title.isEmpty());
    EXPECT_EQ(f.program.dialogs.messages[0].icon, MsgIcon::None);
    EXPECT_TRUE(f.records().isEditing());
    // Location fitted its column but is not stored either: the refused save writes none of the
    // edits.
    EXPECT_TRUE(f.stored("A", "Location").isNull());

    // Navigation, a list click and finding by typing each report it and stay on the record.
    f.program.dialogs.clear();
    // Four tries, four reports: the list click's report alone carries "Error#7: ", and the three
    // letters of "Bxy" yield only one report between them.
    f.move(2);
    f.move(4);
    f.form().pictureList().setListIndex(2);
    QLineEdit* find = f.form().pictureList().combo()->lineEdit();
    find->clear();
    QTest::keyClicks(find, QStringLiteral("Bxy"));
    EXPECT_EQ(f.program.dialogs.messageTexts(),
              (QStringList{categoryTooLong, categoryTooLong, QStringLiteral("Error#7: ") + categoryTooLong,
                           categoryTooLong}));
    EXPECT_EQ(f.records().absolutePosition(), 1);
    // The list stays in step with the record: list index 0 for absolutePosition 1.
    EXPECT_EQ(f.form().pictureList().listIndex(), f.records().absolutePosition() - 1);
    EXPECT_EQ(f.widget<QLineEdit>("TextField13")->text(), QStringLiteral("Kept location"));
    // The edit is still held in the window's recordset, not only shown in the box.
    EXPECT_EQ(f.records().value("Location").toString(), QStringLiteral("Kept location"));

    // Once both values fit, everything typed is saved together.
    typeInto(f.widget<QWidget>("TextField14"), QStringLiteral("Cars"));
    typeInto(f.widget<QWidget>("TextField10"), QStringLiteral("Acme"));
    f.program.dialogs.clear();
    // Now "Cars" fits Category and "Acme" fits Company, so one move saves them together with the
    // Location typed before the refusals.
    f.move(2);
    EXPECT_TRUE(f.program.dialogs.messages.empty());
    EXPECT_EQ(f.records().absolutePosition(), 2);
    EXPECT_EQ(f.stored("A", "Location").toString(), QStringLiteral("Kept location"));
    EXPECT_EQ(f.stored("A", "Category").toString(), QStringLiteral("Cars"));
    EXPECT_EQ(f.stored("A", "Company").toString(), QStringLiteral("Acme"));
}

TEST(Details, CalendarOpensAboveTheDateBoxAndWritesTheChosenDate) {
    DetailsFixture f;
    QCalendarWidget& calendar = f.form().MonthView1();
    auto* date = f.widget<QLineEdit>("TextField16");
    // Before any click the calendar is set to the test clock's date.
    EXPECT_EQ(calendar.selectedDate(), f.program.clock.date);
    clickOn(date);
    ASSERT_TRUE(calendar.isVisible());
    // Left edges line up with the Date box, and the calendar's bottom edge ends px(200) above the
    // box's top.
    EXPECT_EQ(calendar.pos(), QPoint(date->x(), date->y() - calendar.height() - px(200)));
    clickOn(date); // already open: stays open in the same place
    EXPECT_TRUE(calendar.isVisible());
    EXPECT_EQ(calendar.pos(), QPoint(date->x(), date->y() - calendar.height() - px(200)));

    const QDate chosen(2025, 12, 24);
    // Emitting clicked acts as a click on 24 December: the box takes the date in the locale's
    // short format, the calendar hides and focus returns to the Date box.
    emit calendar.clicked(chosen);
    const QString shortDate = QLocale().toString(chosen, QLocale::ShortFormat);
    EXPECT_EQ(date->text(), shortDate);
    EXPECT_FALSE(calendar.isVisible());
    // Focus arrives only once events are processed, so this waits for it, up to 1000 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return date->hasFocus(); }, 1000));
    f.move(2);
    EXPECT_EQ(f.stored("A", "Date").toString(), shortDate) << "a chosen date is an edit of the record";
}

namespace {

// A point of the bare window background above or below a height.
QPoint backgroundPoint(QWidget& form, int y, bool below) {
    // Scans rows 3 pixels apart, starting 2 pixels above or below y and moving away from it,
    // across columns 3 pixels apart, and returns the first point with no child widget; when none
    // is found it records a failure and returns (0, 0).
    for (int yy = below ? y + 2 : y - 2; below ? yy < form.height() : yy > 0; yy += below ? 3 : -3)
        for (int x = 1; x < form.width(); x += 3)
            if (!form.childAt(QPoint(x, yy)))
                return {x, yy};
    ADD_FAILURE() << "no bare background";
    return {};
}

void sendMouse(QWidget* w, QEvent::Type type, QPoint at) {
    // A move carries no button; a press carries the left button as both the button and the held
    // buttons; the global position is mapped from w.
    QMouseEvent e(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the event to w before returning, so its effect on the calendar can be
    // checked right away.
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST(Details, CalendarHidesOnlyForItsRules) {
    DetailsFixture f;
    Form1& form = f.form();
    QCalendarWidget& calendar = form.MonthView1();
    QWidget* date = f.widget<QWidget>("TextField16");
    const struct {
        const char* what;
        std::function<void()> act;
        bool hides;
    } rules[] = {
        {"move over the background above the Date box",
         [&] { sendMouse(&form, QEvent::MouseMove, backgroundPoint(form, date->y(), false)); }, false},
        {"move over a box below the Date box",
         [&] { sendMouse(&form, QEvent::MouseMove, date->geometry().center() + QPoint(0, px(400))); }, false},
        {"move over the background below the Date box's top",
         [&] { sendMouse(&form, QEvent::MouseMove, backgroundPoint(form, date->y(), true)); }, true},
        {"move over the picture",
         [&] { sendMouse(form.pictureDisplay().image(), QEvent::MouseMove, QPoint(3, 3)); }, true},
        {"click on the background",
         [&] { sendMouse(&form, QEvent::MouseButtonPress, backgroundPoint(form, date->y(), false)); }, true},
        {"focus leaves the calendar", [&] {
             // Focus goes into the calendar first and is waited for there, so the rule checks
             // focus leaving the calendar rather than never having arrived.
             calendar.setFocus();
             EXPECT_TRUE(QTest::qWaitFor([&] { return calendar.isAncestorOf(QApplication::focusWidget()); }, 1000));
             f.widget<QWidget>("TextField11")->setFocus();
         }, true},
    };
    // The focus rule needs the window to be active before focus can change inside it.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    for (const auto& rule : rules) {
        SCOPED_TRACE(rule.what);
        // Each rule starts from a calendar opened by the Date box; a rule that does not hide it
        // leaves it open, and a click on an open calendar keeps it open.
        clickOn(date);
        ASSERT_TRUE(calendar.isVisible());
        rule.act();
        EXPECT_EQ(calendar.isVisible(), !rule.hides);
    }
}

TEST(Details, LinkCaptionOpensTheLinkThroughTheShell) {
    DetailsFixture f;
    auto* caption = f.widget<QLineEdit>("TextLabelField18");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("Link"));
    // A web address with a query, a mailto, a path with a space and a Windows path; each must
    // reach the shell exactly as typed.
    const QString links[] = {"https://example.org/page?q=1&r=2", "mailto:someone@example.org",
                             "/home/user/Documents/a file.pdf", "C:\\Pictures\\x.jpg"};
    for (const QString& link : links) {
        f.program.shell.opened.clear();
        typeInto(f.widget<QWidget>("TextField20"), link);
        // A right-button press on the caption opens the link; afterwards the caption is enabled
        // again and no override cursor is left behind.
        QTest::mousePress(caption, Qt::RightButton, {}, QPoint(3, 3));
        EXPECT_EQ(f.program.shell.opened, std::vector<QString>{link});
        EXPECT_TRUE(caption->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_TRUE(f.program.shell.started.empty()) << "opening is never a command line";

    f.program.shell.opened.clear();
    // Once the link is emptied, a press on the caption opens nothing.
    f.widget<QLineEdit>("TextField20")->selectAll();
    QTest::keyClick(f.widget<QLineEdit>("TextField20"), Qt::Key_Delete);
    QTest::mousePress(caption, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(f.program.shell.opened.empty());
}

TEST(Details, ViewFileBoxAsksForViewInEditorAndOtherCaptionsDoNothing) {
    DetailsFixture f;
    // A press on the View File box emits viewFileRequested once and opens TmpPic.png from the
    // program's folder through the shell.
    QSignalSpy viewFile(&f.details(), &DetailFieldsPart::viewFileRequested);
    QTest::mousePress(f.form().pictureDisplay().viewFileBox(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(viewFile.count(), 1);
    EXPECT_TRUE(f.form().pictureDisplay().viewFileBox()->isEnabled());
    EXPECT_EQ(f.program.shell.opened, std::vector<QString>{f.program.path(QStringLiteral("TmpPic.png"))});
    f.program.shell.opened.clear();
    // A press on another caption, Location's, neither emits the signal nor opens anything.
    QTest::mousePress(f.widget<QWidget>("TextLabelField13"), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(viewFile.count(), 1);
    EXPECT_TRUE(f.program.shell.opened.empty());
    EXPECT_TRUE(f.program.dialogs.messages.empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(Details, LayoutColoursAndShadows) {
    DetailsFixture f;
    const struct {
        int index;
        int caption; // -1: none
        const char* text;
        QRect box;
    } rows[] = {
        {14, 11, "Category", {7790, 1530, 3460, 300}},  {13, 14, "Location", {7790, 1920, 3460, 300}},
        {0, 0, "Phone", {7790, 2310, 3460, 300}},       {7, 4, "E-Mail", {7790, 2700, 3460, 300}},
        {9, 6, "Address", {7790, 3090, 3460, 720}},     {1, 5, "City", {7790, 3900, 1900, 300}},
        {2, -1, "", {9760, 3900, 465, 300}},            {3, -1, "", {10300, 3900, 940, 300}},
        {8, 10, "ID", {7790, 4290, 3460, 300}},         {10, 8, "Company", {7790, 4680, 3460, 720}},
        {5, 1, "Height", {7790, 6360, 1240, 300}},      {4, 7, "Weight", {10040, 6360, 1240, 300}},
        {6, 3, "Birthday", {7790, 6750, 1900, 300}},    {12, 12, "Education", {7790, 7140, 3460, 300}},
        {16, 15, "Date", {1670, 6150, 1275, 300}},      {11, 13, "Description", {1670, 6540, 4300, 300}},
        {15, 16, "Notes", {1670, 6930, 4300, 660}},     {20, 18, "Link", {1670, 7670, 4300, 330}},
    };
    Form1& form = f.form();
    QList<QWidget*> shadows;
    // Collects TextFieldShadow1, 2, ... and stops at the first missing number, so a gap in the
    // numbering ends the count.
    for (int n = 1; auto* s = form.findChild<QWidget*>(QStringLiteral("TextFieldShadow%1").arg(n)); ++n)
        shadows << s;
    // The table has 18 rows, so 18 shadows are expected.
    EXPECT_EQ(shadows.size(), int(std::size(rows))) << "one per box, none for the hidden ID box";
    for (const auto& r : rows) {
        SCOPED_TRACE(r.index);
        auto* box = form.findChild<QWidget*>(QStringLiteral("TextField%1").arg(r.index));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->geometry(), twRect(r.box.x(), r.box.y(), r.box.width(), r.box.height()));
        EXPECT_EQ(box->palette().color(QPalette::Base), QColor(106, 106, 128));
        EXPECT_EQ(box->palette().color(QPalette::Text), QColor(240, 240, 255));
        EXPECT_EQ(box->font().family(), QStringLiteral("Arial"));
        EXPECT_EQ(box->font().pointSizeF(), 9.0);
        if (auto* line = qobject_cast<QLineEdit*>(box)) {
            // Of the line edits, only the Link box, TextField20, has a frame.
            EXPECT_EQ(line->hasFrame(), r.index == 20);
        }
        // Each box's shadow is the one sharing its top-left corner; it is one pixel wider, two
        // pixels taller and black.
        const auto shadow = std::find_if(shadows.begin(), shadows.end(), [&](QWidget* s) {
            return s->pos() == box->pos();
        });
        ASSERT_NE(shadow, shadows.end());
        EXPECT_EQ((*shadow)->size(), box->size() + QSize(1, 2));
        EXPECT_EQ((*shadow)->palette().color(QPalette::Window), QColor(Qt::black));
        EXPECT_TRUE((*shadow)->isVisible());
        if (r.caption < 0)
            continue;
        auto* caption = form.findChild<QLineEdit*>(QStringLiteral("TextLabelField%1").arg(r.caption));
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text(), QLatin1String(r.text));
        EXPECT_TRUE(caption->isReadOnly());
        // A caption's y is px of its box's top plus 20, in the table's units.
        EXPECT_EQ(caption->y(), px(r.box.y() + 20));
        // Caption 18 is the Link caption, the only one with no frame.
        EXPECT_EQ(caption->hasFrame(), r.caption != 18);
        EXPECT_EQ(caption->palette().color(QPalette::Base), QColor(53, 53, 60));
        EXPECT_EQ(caption->palette().color(QPalette::Text), QColor(192, 192, 192));
    }
    EXPECT_EQ(form.findChild<QWidget*>("TextLabelField8")->height(), px(330));
    EXPECT_EQ(form.findChild<QWidget*>("TextLabelField7")->x(), px(9150));
    EXPECT_EQ(form.findChild<QWidget*>("TextLabelField13")->x(), px(525));
    EXPECT_FALSE(form.findChild<QWidget*>("TextField17")->isVisible());
    // Caption number 18 belongs to box 20, so no box bears the number 18.
    EXPECT_EQ(form.findChild<QWidget*>("TextField18"), nullptr);
    EXPECT_EQ(form.findChild<QWidget*>("TextField14")->toolTip(),
              QStringLiteral("Double Click, or Click Category Label, to Enter the Selected Category"));
    auto* header = form.findChild<QLineEdit*>("Text6");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->text(), QStringLiteral("Personal"));
    EXPECT_EQ(header->geometry(), twRect(6660, 5535, 4605, 285));
    for (const char* name : {"ComboGender", "ComboMartStaus", "ComboCategory"}) {
        auto* combo = form.findChild<QComboBox*>(QLatin1String(name));
        ASSERT_NE(combo, nullptr) << name;
        EXPECT_TRUE(combo->isEditable());
        EXPECT_EQ(combo->palette().color(QPalette::Base), QColor(106, 106, 128)) << name;
        EXPECT_EQ(combo->palette().color(QPalette::Text), QColor(240, 240, 255)) << name;
    }
    // The two combos sit on one row, at the same x as the Height and Weight boxes below them.
    EXPECT_EQ(form.findChild<QWidget*>("ComboGender")->pos(), twRect(7790, 5940, 1250, 315).topLeft());
    EXPECT_EQ(form.findChild<QWidget*>("ComboMartStaus")->pos(), twRect(10040, 5940, 1250, 315).topLeft());
}

// A too-long Category still in the boxes when the window is reloaded is reported once, and nothing
// of it is stored.
TEST(Details, ReloadReportsARefusedValueInsteadOfDroppingItUnseen) {
    DetailsFixture f;
    typeInto(f.widget<QWidget>("TextField14"), QString(51, QLatin1Char('c')));
    f.program.module().state().ExitOnUnload = false;
    f.program.module().ReloadMainWindow();
    EXPECT_EQ(f.program.dialogs.messageTexts(),
              QStringList{kTooLong + QStringLiteral("\n\nThe Category is too long: 50 characters at most.")});
    EXPECT_TRUE(f.stored("A", "Category").isNull());
}
