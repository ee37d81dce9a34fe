// The main window as a whole: the tool bar and its command map, the side panel, the JPEG slider,
// the two widths and the options, the keyboard.
#include "support/test_pictures.h"
#include "support/scoped_environment.h"
#include "support/test_program.h"

#include "app/detail_fields_part.h"
#include "app/form1.h"
#include "app/qt_services.h"
#include "app/jpeg_quality_slider.h"
#include "app/menu_bar_part.h"
#include "app/picture_display_part.h"
#include "app/picture_list_part.h"
#include "app/side_panel_part.h"
#include "app/tool_bar_part.h"
#include "app/window_layout_part.h"
#include "look/focus_frame.h"
#include "look/twips.h"
#include "pictures/browser_pane.h"
#include "pictures/paint_program.h"
#include "session/session.h"
#include "viewers/slide_show_window.h"
#include "viewers/thumbnails_window.h"
#include "viewers/viewers_part.h"

#include "db/data_control.h"

#include <QCheckBox>
#include <QDialog>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QCalendarWidget>
#include <QFontInfo>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <cmath>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Encodes a test pattern of w by h pixels as PNG bytes. The fixtures below use 40 by 30, and the
// sort test uses 8 by 8.
QByteArray png(int w, int h) { return testpics::encode(testpics::pattern(w, h), "png"); }

// A started program holding pictures "A", "B" and "C".
struct Window {
    // Adds the pictures before the program starts, naming them by consecutive characters from 'A'
    // and putting each in category "Cats". With 30 pictures the names run past 'Z' into '[' and
    // the characters after it.
    explicit Window(int pictures = 3) {
        for (int i = 0; i < pictures; ++i)
            program.addPicture(QString(QChar('A' + i)), png(40, 30), QStringLiteral("PNG"), QStringLiteral("Cats"));
        program.start();
        // Drops the dialogs that starting the program recorded, so each test counts only the
        // dialogs its own steps raise.
        program.dialogs.clear();
    }
    Form1& form() { return program.form(); }
    SidePanelPart& panel() { return form().sidePanel(); }
    // Reads one column of the first record (position 1) of the options record source in the
    // settings database. The tests here read 3 for the sort option, 4 for compression and 5 for
    // the stored width.
    QString storedSetting(int ordinal) {
        db::RecordSet rs(program.openSettingsDb(), db::RecordSource::options());
        rs.setAbsolutePosition(1);
        return rs.value(ordinal).toString();
    }
    // The pointer moving over w, with no button held.
    void moveOver(QWidget* w, QPoint at = {3, 3}) {
        // The move event carries no pressed buttons and is sent straight to w, so hover handling
        // runs without a real pointer. The global position is mapped from `at` so that it agrees
        // with the local one.
        QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(w, &move);
    }

    // Each Window owns its own program, so every fixture is a fresh start.
    TestProgram program;
};

// A started program whose window opens at a stored width.
void startAtWidth(TestProgram& program, const char* width) {
    // The width is written only after start, so the first window opens as usual and only the
    // reload below picks up the stored width. ExitOnUnload is cleared before the reload, as the
    // other tests here do before calling ReloadMainWindow.
    program.start();
    program.setSetting(5, QLatin1String(width));
    program.module().state().ExitOnUnload = false;
    program.module().ReloadMainWindow();
}

} // namespace

// ---- the tool bar ---------------------------------------------------------------------------

TEST(ToolBar, ButtonsStandAtTheirPlacesInTheirOrder) {
    Window w;
    ToolBarPart& bar = w.form().toolBar();
    // The positions are twips converted by px. The strip's top at 830 is the bar's top at 360 plus
    // its height of 470.
    EXPECT_EQ(bar.toolBar()->geometry(), QRect(0, px(360), w.form().width(), px(470)));
    EXPECT_EQ(bar.strip()->geometry(), QRect(0, px(830), w.form().width(), px(30)));
    // The table lists each button's index, its left edge in twips and its tooltip. The indexes are
    // not in left-to-right order: index 1 is leftmost at 48 and index 0 follows at 372. Adjacent
    // lefts differ by 312 to 336 twips, and every button is 288 twips square with its top at 24.
    const struct {
        int index, left;
        const char* tip;
    } places[] = {{1, 48, "Add Picture"},        {0, 372, "Paste Picture from Clipboard"},
                  {3, 696, "Rename Picture"},    {2, 1008, "Delete Picture"},
                  {4, 1320, "Full Screen"},      {6, 1656, "Slide Show"},
                  {7, 1968, "Thumbnails"},       {5, 2292, "View in Editor"},
                  {10, 2616, "View in MSPaint"}, {11, 2928, "View in Browser"},
                  {9, 3252, "Help"}};
    for (const auto& p : places) {
        QLabel* b = bar.button(p.index);
        ASSERT_NE(b, nullptr) << p.index;
        EXPECT_EQ(b->geometry(), twRect(p.left, 24, 288, 288)) << p.index;
        EXPECT_EQ(b->toolTip(), QLatin1String(p.tip)) << p.index;
        EXPECT_FALSE(b->pixmap().isNull()) << p.index;
    }
    // Index 8 has no button, so the eleven rows above cover indexes 0 to 11 without 8.
    EXPECT_EQ(bar.button(8), nullptr);
}

TEST(ToolBar, HeldButtonKeepsTheWholeBarInItsBrighterRamp) {
    Window w;
    ToolBarPart& bar = w.form().toolBar();
    // Rename is used because a run command would show up as an input box (see the command table
    // below), so an empty inputs list proves nothing ran.
    QLabel* rename = bar.button(3);
    QTest::mousePress(rename, Qt::LeftButton);
    EXPECT_TRUE(bar.pressedLook());
    // Released off the button: the bar rests again and nothing runs.
    QTest::mouseRelease(rename, Qt::LeftButton, {}, QPoint(-20, 5));
    EXPECT_FALSE(bar.pressedLook());
    EXPECT_TRUE(w.program.dialogs.inputs.empty());
}

// Every index runs the command the map gives it; the pane over the picture is hidden first where
// the map says so.
TEST(ToolBar, EveryButtonRunsItsCommand) {
    // Any QSettings built without a format now uses INI files, the same format as the paint
    // program entry written below.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // Each row pairs a button index with a check of the visible effect its command leaves after
    // one click.
    const struct {
        int index;
        std::function<bool(Window&)> ran;
    } rows[] = {
        {0, [](Window& w) {
             // The clipboard is cleared before every click, so pasting can only end in this
             // message.
             return w.program.dialogs.messageTexts() == QStringList{"There is No Valid Picture Data on the Clipboard"};
         }},
        {1, [](Window& w) { return w.program.dialogs.openFilters.size() == 1; }},
        {2, [](Window& w) { return w.program.dialogs.messageTexts() == QStringList{"Remove Picture from the DataBase?"}; }},
        {3, [](Window& w) { return w.program.dialogs.inputs.size() == 1 && w.program.dialogs.inputs[0].title == "Rename Picture"; }},
        {4, [](Window& w) {
             // Full Screen is told apart by the slide show window being visible while its Command3
             // stays hidden.
             Form27* s = w.form().viewers().slideShowWindow();
             return s && s->isVisible() && !s->Command3()->isVisible();
         }},
        {5, [](Window& w) {
             // The editor gets a temporary file named TmpPic.png, opened once through the shell.
             return w.program.shell.opened.size() == 1 && w.program.shell.opened[0].endsWith("/TmpPic.png");
         }},
        {6, [](Window& w) { return w.form().Timer3().isActive(); }},
        {7, [](Window& w) { return QTest::qWaitFor([&] { return w.program.module().thumbnailsWindow() != nullptr; }); }},
        {9, [](Window& w) { return w.form().browserPane().isPaneVisible(); }},
        {10, [](Window& w) {
             // The program started is the /bin/true entry stored in the test's configuration
             // below, given the temporary file as its only argument.
             return w.program.shell.started.size() == 1 && w.program.shell.started[0].program == "/bin/true" &&
                    w.program.shell.started[0].arguments == QStringList{"TmpPic.png"};
         }},
        {11, [](Window& w) { return w.form().browserPane().isPaneVisible(); }},
    };
    // The paint program comes from the user's own configuration, here one of the test's.
    const QTemporaryDir config;
    // Both config and configHome outlive the loop, so every row's program sees the same
    // Programs/Paint entry.
    const ScopedEnvironment configHome("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // The temporary QSettings is destroyed at the end of the statement, which writes the entry out
    // before any row runs.
    QSettings(paint_program::configurationPath(), QSettings::IniFormat).setValue("Programs/Paint", "/bin/true");
    for (const auto& r : rows) {
        SCOPED_TRACE(r.index);
        // A fresh Window for each row keeps dialogs, shell records and open viewers from one
        // command out of the next row's check.
        Window w;
        // Selects the first picture, so commands that act on the current picture have one.
        w.form().pictureList().setListIndex(0);
        QGuiApplication::clipboard()->clear();
        w.program.dialogs.clear();
        // Only the delete row asks this question, and the No answer keeps the picture. The other
        // rows leave the answer unused.
        w.program.dialogs.messageAnswers.push_back(MsgResult::No); // the remove question
        QTest::mouseClick(w.form().toolBar().button(r.index), Qt::LeftButton);
        EXPECT_TRUE(r.ran(w));
    }
}

TEST(ToolBar, ViewerButtonsDoNothingWithoutPictures) {
    // With no pictures, the MSPaint (10) and Browser (11) buttons must neither beep, start a
    // program nor show the pane.
    Window w(0);
    for (int index : {10, 11})
        QTest::mouseClick(w.form().toolBar().button(index), Qt::LeftButton);
    EXPECT_EQ(w.program.dialogs.beeps, 0);
    EXPECT_TRUE(w.program.shell.started.empty());
    EXPECT_FALSE(w.form().browserPane().isPaneVisible());
}

// ---- the side panel -------------------------------------------------------------------------

TEST(SidePanel, OpensUnderFileLightsOneEntryAndClosesOnTheMovesThatLeave) {
    Window w;
    SidePanelPart& panel = w.panel();
    QLabel* file = w.form().menuBar().fileLabel();
    EXPECT_EQ(file->geometry(), twRect(100, 75, 600, 250));
    // Hovering turns the File label's text white, pressing makes it bold, and releasing restores
    // the weight and opens the panel.
    w.moveOver(file);
    EXPECT_EQ(file->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    QTest::mousePress(file, Qt::LeftButton);
    EXPECT_TRUE(file->font().bold());
    QTest::mouseRelease(file, Qt::LeftButton);
    EXPECT_FALSE(file->font().bold());
    ASSERT_TRUE(panel.isOpen());
    EXPECT_EQ(panel.panel()->geometry(), twRect(50, 315, 2700, 3330));

    w.moveOver(panel.caption(4)); // "Copy to Clipboard"
    EXPECT_EQ(panel.litBar(), 4);
    // Once the pointer is over the panel, the File label loses its white hover colour.
    EXPECT_EQ(file->palette().color(QPalette::WindowText), QColor(227, 227, 251));
    // An entry's icon lights the same bar as its caption.
    w.moveOver(panel.icon(5));
    EXPECT_EQ(panel.litBar(), 5);
    w.moveOver(panel.LabelSort()); // the option rows are never lit
    EXPECT_EQ(panel.litBar(), -1);
    w.moveOver(panel.caption(1));
    EXPECT_EQ(panel.litBar(), 1);

    // Leaving over the menu bar closes it; a bar stays lit until the next opening.
    w.moveOver(w.form().menuBar().menuBar(), {400, 5});
    EXPECT_FALSE(panel.isOpen());
    QTest::mouseClick(file, Qt::LeftButton);
    EXPECT_TRUE(panel.isOpen());
    // No bar is lit after a fresh opening, even though bar 1 was lit when the panel closed.
    EXPECT_EQ(panel.litBar(), -1);
    // Clicking "File" again changes nothing but stops the slide show.
    w.form().Timer3().start();
    QTest::mouseClick(file, Qt::LeftButton);
    EXPECT_TRUE(panel.isOpen());
    EXPECT_FALSE(w.form().Timer3().isActive());

    // Each leaving widget is tested on its own, with the panel reopened through open() every time.
    // The widget's object name labels any failure.
    for (QWidget* leave : {w.form().toolBar().toolBar(), w.form().pictureDisplay().frame()}) {
        panel.open();
        w.moveOver(leave, {2, 2});
        EXPECT_FALSE(panel.isOpen()) << leave->objectName().toStdString();
    }
}

TEST(SidePanel, AnEntryClosesThePanelAndRuns) {
    Window w;
    SidePanelPart& panel = w.panel();
    panel.open();
    // Caption 0 runs the About message, whose text names the database file.
    QTest::mouseClick(panel.caption(0), Qt::LeftButton);
    EXPECT_FALSE(panel.isOpen());
    ASSERT_EQ(w.program.dialogs.messages.size(), 1u);
    EXPECT_EQ(w.program.dialogs.messages[0].title, QStringLiteral("About Corvanta"));
    EXPECT_TRUE(w.program.dialogs.messages[0].text.contains(QStringLiteral("Corvanta.mdb")));
    // A cancelled save ends quietly.
    panel.open();
    // No save answer is queued here. The unchanged message count and the zero beeps show the
    // command stopped after asking where to save.
    QTest::mouseClick(panel.caption(1), Qt::LeftButton);
    EXPECT_EQ(w.program.dialogs.saveRequests.size(), 1u);
    EXPECT_EQ(w.program.dialogs.messages.size(), 1u);
    EXPECT_EQ(w.program.dialogs.beeps, 0);
}

// ---- the JPEG quality slider ----------------------------------------------------------------

TEST(JpegSlider, QualityFollowsTheKnobAndStopsAtTheTrackEnds) {
    // qualityAt maps the knob's left edge in twips linearly, 5 twips a step from 1775 (0) to 2275
    // (100). For example, 2025 gives 250/5 = 50 and 2270 gives 99. It does not clamp: 1760 gives
    // -15/5 = -3, so stopping at the ends is left to the drag.
    const std::pair<int, int> places[] = {{2275, 100}, {1775, 0}, {2025, 50}, {2270, 99}, {1760, -3}};
    for (const auto& [left, quality] : places)
        EXPECT_EQ(JpegQualitySlider::qualityAt(left), quality) << left;

    Window w;
    w.panel().open();
    JpegQualitySlider& slider = w.panel().slider();
    QPushButton* knob = slider.knob();
    EXPECT_EQ(slider.quality(), 100);
    // The press lands at x 3 inside the knob and shows the read-out with the current quality.
    QTest::mousePress(knob, Qt::LeftButton, {}, QPoint(3, 5));
    EXPECT_TRUE(slider.readOut()->isVisible());
    EXPECT_EQ(slider.readOut()->text(), QStringLiteral("100"));
    // Dragging left by whole pixels: three quality steps a pixel; far past the end it stops at 0.
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 5), knob->mapToGlobal(QPointF(1, 5)), Qt::NoButton,
                     Qt::LeftButton, {});
    // The move is 2 pixels left of the press point and gives 100 to 94, three steps a pixel. That
    // means 15 twips a pixel at 5 twips a step.
    QApplication::sendEvent(knob, &move);
    EXPECT_EQ(slider.quality(), 94);
    EXPECT_EQ(slider.readOut()->text(), QStringLiteral("94"));
    // Repeating the same point keeps lowering the quality, so the drag follows the knob as it
    // moves. Forty more moves of 6 steps each would go far below 0, yet the quality stays at 0.
    for (int i = 0; i < 40; ++i)
        QApplication::sendEvent(knob, &move);
    EXPECT_EQ(slider.quality(), 0);
    // A pointer outside the knob moves nothing.
    QMouseEvent outside(QEvent::MouseMove, QPointF(-30, 5), knob->mapToGlobal(QPointF(-30, 5)), Qt::NoButton,
                        Qt::LeftButton, {});
    // At x -30 the pointer is outside the knob, and the quality stays where it was.
    QApplication::sendEvent(knob, &outside);
    EXPECT_EQ(slider.quality(), 0);
    // Releasing the knob hides the read-out again.
    QTest::mouseRelease(knob, Qt::LeftButton, {}, QPoint(3, 5));
    EXPECT_FALSE(slider.readOut()->isVisible());
}

// ---- the two widths and the options ---------------------------------------------------------

TEST(Layout, TheHandleSwitchesTheWidthFromTheStoredValue) {
    const struct {
        const char* stored;
        int first, second;
    } rows[] = {{"6650", 11500, 6650}, {"11500", 6650, 11500}, {"7000", 6650, 11500}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.stored);
        TestProgram program;
        startAtWidth(program, r.stored);
        WindowLayoutPart& layout = program.form().layout();
        for (int expected : {r.first, r.second}) {
            QTest::mouseClick(layout.imageResize(), Qt::LeftButton);
            Form1& form = program.form();
            EXPECT_EQ(form.width(), WindowLayoutPart::clientWidthFor(expected));
            db::RecordSet rs(program.openSettingsDb(), db::RecordSource::options());
            rs.setAbsolutePosition(1);
            // Every click writes the new width to column 5 of the options record.
            EXPECT_EQ(rs.value(5).toString(), QString::number(expected));
            // The handle's centre on the right edge; the window centred across the screen.
            EXPECT_EQ(layout.imageResize()->x() + layout.imageResize()->width() / 2, form.width());
            EXPECT_EQ(layout.imageResize()->y(), px(3492));
            EXPECT_EQ(layout.imageResize()->toolTip(), QStringLiteral("Resze"));
            const int screenWidth = form.screen()->geometry().width();
            // Uses integer division on both halves: the screen's half-width minus half the frame
            // width.
            EXPECT_EQ(form.x(), screenWidth / 2 - form.frameGeometry().width() / 2);
        }
    }
}

TEST(Layout, SortOptionReloadsOnceKeepingTheFilter) {
    Window w;
    // Added last, this picture's name still sorts before "A", so finding it first in the list
    // after the reload shows the sort took effect.
    w.program.addPicture(QStringLiteral("0 first by name"), png(8, 8), "PNG", "Cats");
    w.program.module().state().FilterByCategory = true;
    w.program.module().state().FilterCategory = QStringLiteral("Cats");
    w.program.module().state().ExitOnUnload = false;
    // Reloading with the filter set makes the filter part of the window that the sort option will
    // replace.
    w.program.module().ReloadMainWindow();
    const Form1* before = w.program.module().mainWindow();
    w.panel().open();
    QTest::mouseClick(w.panel().CheckSort(), Qt::LeftButton);
    // The sort option replaces the main window, which is seen as a new mainWindow pointer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.program.module().mainWindow() != before; }));
    Form1& form = w.form();
    EXPECT_EQ(w.storedSetting(3), QStringLiteral("Sort"));
    EXPECT_TRUE(form.CheckSort().isChecked());
    EXPECT_TRUE(w.program.module().state().FilterByCategory);
    EXPECT_EQ(comboItems(form.pictureList().combo()).first(), QStringLiteral("0 first by name"));
    EXPECT_EQ(w.program.session().Adodc3().recordset().absolutePosition(), 1);
    // No password prompt is open after the reload.
    EXPECT_EQ(w.program.module().passwordPrompt(), nullptr);
    // Once: the box set by the new window's start wrote nothing and reloaded nothing.
    const Form1* reloaded = w.program.module().mainWindow();
    // Pending events are run to show that the replacement window's own setup of the box queues no
    // second reload.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.program.module().mainWindow(), reloaded);
}

TEST(Layout, CompressionOptionIsStoredAndClosesThePanelWithoutAReload) {
    Window w;
    const Form1* before = w.program.module().mainWindow();
    EXPECT_TRUE(w.form().CheckCompress().isChecked());
    w.panel().open();
    // The click lands on the option's label rather than the box, and the label alone toggles the
    // box from checked to unchecked.
    QTest::mouseClick(w.panel().LabelCompress(), Qt::LeftButton);
    EXPECT_FALSE(w.form().CheckCompress().isChecked());
    EXPECT_FALSE(w.panel().isOpen());
    EXPECT_EQ(w.storedSetting(4), QStringLiteral("NOCompress"));
    QCoreApplication::processEvents();
    // The same window is still in place after pending events, so compression needs no reload.
    EXPECT_EQ(w.program.module().mainWindow(), before);
}

// ---- the keyboard ---------------------------------------------------------------------------

// Tab walks the visible controls in reading order; what the narrow window cuts off takes no focus.
TEST(Keyboard, TabWalksTheVisibleControlsInReadingOrder) {
    for (const char* width : {"6650", "11500"}) {
        SCOPED_TRACE(width);
        TestProgram program;
        startAtWidth(program, width);
        Form1& form = program.form();
        form.activateWindow();
        QWidget* first = form.findChild<QWidget*>(QStringLiteral("ComboPictXrays"));
        first->setFocus();
        QStringList walked;
        // The walk follows the focus chain from the combo and ends on returning to it. It also
        // stops once 40 names are collected, so it always ends.
        for (QWidget* w = first; walked.size() < 40; w = w->nextInFocusChain()) {
            if (w == first && !walked.isEmpty())
                break;
            // Only controls that are shown, take Tab focus, pass no focus to a proxy and have a
            // name are counted.
            if (w->isVisible() && w->focusPolicy() & Qt::TabFocus && !w->focusProxy() &&
                !w->objectName().isEmpty())
                walked << w->objectName();
        }
        // At 6650 the right-column controls must be missing from the walk; at 11500 they must be
        // in it. CommandSetfocus is never in it.
        const bool narrow = QLatin1String(width) == QLatin1String("6650");
        const QStringList left = {"ComboPictXrays", "ComdADOMove3", "ComdADOMove1", "ComdADOMove2", "ComdADOMove4",
                                  "TextField16", "TextField11", "TextField15", "TextField20"};
        EXPECT_EQ(walked.mid(0, left.size()), left);
        for (const char* right : {"TextField14", "TextField13", "ComboGender", "ComboCategory", "CmdADDCateg"})
            EXPECT_EQ(walked.contains(QLatin1String(right)), !narrow) << right;
        EXPECT_FALSE(walked.contains(QStringLiteral("CommandSetfocus")));
        if (!narrow) {
            EXPECT_LT(walked.indexOf("TextField12"), walked.indexOf("ComboCategory"));
        }
    }
}

namespace {

bool cutOff(const QWidget& window, const QWidget* w) {
    // A control counts as cut off unless its whole rectangle, mapped into the window, lies inside
    // the window. Partly visible controls count too.
    return !window.rect().contains(QRect(w->mapTo(&window, QPoint(0, 0)), w->size()));
}

// Every key that reaches a control the window's edge cuts off, by the control's name.
class CutOffKeys : public QObject {
public:
    // The filter is installed on the application, so it sees key events for every object before
    // they arrive.
    explicit CutOffKeys(Form1& form) : form_(form) { qApp->installEventFilter(this); }
    QStringList reached;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* w = qobject_cast<QWidget*>(watched);
        // Records key presses and shortcut overrides that reach a cut-off widget inside the form,
        // except the list's focus sink. Each record is the widget's name, a space and the key's
        // text.
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) && w &&
            form_.isAncestorOf(w) && w != form_.pictureList().focusSink() && cutOff(form_, w))
            reached << w->objectName() + QLatin1Char(' ') + static_cast<QKeyEvent*>(event)->text();
        // Returns false, so every event goes on unchanged to its target.
        return false;
    }

private:
    Form1& form_;
};

// A key as the window system delivers it: to whichever control holds the focus (or an open list).
void press(Form1& form, Qt::Key key) { QTest::keyClick(form.windowHandle(), key); }

// What holds the focus is shown; names the step that broke the rule.
::testing::AssertionResult focusShown(Form1& form, int step) {
    // The check passes when nothing holds the focus, when the focus sink holds it, or when the
    // focused widget is outside the form or fully inside it.
    QWidget* focused = QApplication::focusWidget();
    if (!focused || focused == form.pictureList().focusSink() || !form.isAncestorOf(focused) ||
        !cutOff(form, focused))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "key " << step << " left the focus in "
                                         << focused->objectName().toStdString() << ", which the window cuts off";
}

// The main window at the narrow width, started afresh with one picture, shown and active.
struct ActiveWindow : Window {
    // A width other than 6650 reloads the window at that stored width. With 6650 the window is
    // used as Window started it.
    explicit ActiveWindow(const char* width = "6650") : Window(1) {
        if (QLatin1String(width) != QLatin1String("6650"))
            startAtWidth(program, width);
        form().activateWindow();
        // Records whether the window became active. The tests assert it because the keys go to the
        // window handle and depend on its focus.
        active = QTest::qWaitForWindowActive(&form());
    }
    bool active = false;
};

} // namespace

// No sequence of keys writes into a box the narrow window cuts off, whatever finding by typing does to
// the list and the picture on the way.
TEST(Keyboard, NoKeySequenceReachesWhatTheNarrowWindowCutsOff) {
    struct Sequence {
        const char* what;
        std::vector<Qt::Key> round;
        int rounds;
    };
    // Each round is pressed `rounds` times: 30 by 3 gives 90 keys, the other rows give 120 each.
    const Sequence sequences[] = {
        {"Tab, two letters", {Qt::Key_Tab, Qt::Key_A, Qt::Key_B}, 30},
        {"Tab, three letters (finds by typing)", {Qt::Key_Tab, Qt::Key_A, Qt::Key_B, Qt::Key_C}, 30},
        {"Shift+Tab, three letters", {Qt::Key_Backtab, Qt::Key_A, Qt::Key_B, Qt::Key_C}, 30},
        {"Tab, the list's keys, letters",
         {Qt::Key_Tab, Qt::Key_Down, Qt::Key_Return, Qt::Key_F4, Qt::Key_Escape, Qt::Key_A, Qt::Key_B, Qt::Key_C},
         15},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.what);
        ActiveWindow w;
        ASSERT_TRUE(w.active);
        Form1& form = w.form();
        // Built after the window is active, so only this sequence's keys are recorded. It is
        // destroyed at the end of each iteration.
        const CutOffKeys keys(form);
        int step = 0;
        for (int round = 0; round < sequence.rounds; ++round)
            for (Qt::Key key : sequence.round) {
                press(form, key);
                // Stops at the first key that leaves the focus in a cut-off control, and the step
                // number names that key.
                ASSERT_TRUE(focusShown(form, ++step));
            }
        EXPECT_EQ(keys.reached, QStringList());
    }
}

// A box that holds the focus when the window narrows over it hands the focus on; the program cannot
// give it back; the navigation's own sink below the edge still takes it.
TEST(Keyboard, NeitherNarrowingNorTheProgramLeavesTheFocusInAControlCutOff) {
    ActiveWindow w("11500");
    ASSERT_TRUE(w.active);
    Form1& form = w.form();
    auto* education = form.findChild<QLineEdit*>(QStringLiteral("TextField12"));
    // TextField12 is in the right column, present only at the wide width, so it holds the focus
    // before the narrowing.
    QTest::mouseClick(education, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(QApplication::focusWidget(), education);
    // Narrows the window with the same handler the handle's click runs.
    form.layout().ImageResize_Click();
    ASSERT_LT(form.width(), px(6660));
    EXPECT_TRUE(focusShown(form, 0));
    const CutOffKeys keys(form);
    for (Qt::Key key : {Qt::Key_X, Qt::Key_Y})
        press(form, key);
    EXPECT_EQ(keys.reached, QStringList());
    // The typed X and Y reached no cut-off box, and the education box stays empty.
    EXPECT_EQ(education->text(), QString());

    auto* description = form.findChild<QWidget*>(QStringLiteral("TextField11"));
    description->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), description);
    // The call is refused: the focus stays on the description box.
    form.findChild<QWidget*>(QStringLiteral("TextField0"))->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), description);

    // Moving the record puts the focus on the list's focus sink, which focusShown exempts.
    form.pictureList().ComdADOMove_Click(2);
    EXPECT_EQ(QApplication::focusWidget(), form.pictureList().focusSink());
}

// The focused control wears a white frame at its edge; the frame moves with the focus.
TEST(Keyboard, TheFocusedControlIsFramed) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    Form1& form = w.form();
    QWidget* description = form.findChild<QWidget*>(QStringLiteral("TextField11"));
    QWidget* notes = form.findChild<QWidget*>(QStringLiteral("TextField15"));
    // The check samples four points on the box's rectangle: top-left, top middle, left middle and
    // bottom-right. Each must be the frame colour.
    const auto edgeIsWhite = [&](QWidget* box) {
        const QImage shot = form.grab().toImage();
        const QRect r(box->mapTo(&form, QPoint(0, 0)), box->size());
        for (QPoint p : {r.topLeft(), QPoint(r.center().x(), r.top()), QPoint(r.left(), r.center().y()),
                         r.bottomRight()})
            if (shot.pixelColor(p) != look::FocusFrame::kColour)
                return false;
        // A point just below the centre must not be the frame colour, so a box filled with that
        // colour does not pass as framed.
        return shot.pixelColor(r.center() + QPoint(0, 2)) != look::FocusFrame::kColour;
    };
    EXPECT_FALSE(edgeIsWhite(description));
    // Tabs at most 20 times, so a chain that never reaches the description box fails the assert
    // instead of looping.
    for (int step = 0; step < 20 && QApplication::focusWidget() != description; ++step)
        press(form, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), description);
    EXPECT_TRUE(edgeIsWhite(description));
    // One more Tab reaches TextField15, which follows TextField11 in the reading order the Tab
    // test checks.
    press(form, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), notes);
    EXPECT_TRUE(edgeIsWhite(notes));
    EXPECT_FALSE(edgeIsWhite(description));
}

TEST(Keyboard, TabLeavesTheMultiLineBoxes) {
    Window w;
    for (const char* name : {"TextField15", "TextField9", "TextField10"}) {
        auto* box = w.form().findChild<QPlainTextEdit*>(QLatin1String(name));
        ASSERT_NE(box, nullptr) << name;
        // With tabChangesFocus set, Tab moves the focus on instead of inserting a tab character.
        EXPECT_TRUE(box->tabChangesFocus()) << name;
    }
}

TEST(Keyboard, EscapeAndArrowsInTheSlideShowAndThumbnails) {
    Window w(30);
    w.form().pictureList().setListIndex(1);
    // List index 1 is the second picture, record position 2, so Right moves to 3 and two Lefts
    // then move to 1.
    w.form().viewers().CmdPicturesXraysZoom_Click(1);
    Form27* slides = w.form().viewers().slideShowWindow();
    ASSERT_TRUE(slides && slides->isVisible());
    QTest::keyClick(slides, Qt::Key_Right);
    EXPECT_EQ(w.program.session().Adodc3().recordset().absolutePosition(), 3);
    QTest::keyClick(slides, Qt::Key_Left);
    QTest::keyClick(slides, Qt::Key_Left);
    EXPECT_EQ(w.program.session().Adodc3().recordset().absolutePosition(), 1);
    QTest::keyClick(slides, Qt::Key_Escape);
    // Escape hides the slide show window.
    EXPECT_FALSE(slides->isVisible());

    w.form().viewers().CmdPicturesXraysThumb_Click();
    // The thumbnails window is ready once it exists, has finished filling and the main window is
    // gone.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        Form28* t = w.program.module().thumbnailsWindow();
        return t && !t->isFilling() && !w.program.module().mainWindow();
    }));
    Form28* thumbnails = w.program.module().thumbnailsWindow();
    QTest::keyClick(thumbnails, Qt::Key_PageDown);
    // PageDown moves the start position from 1 to 25, 24 pictures further on.
    EXPECT_EQ(w.program.module().state().ThumbStartPosition, 25);
    QTest::keyClick(thumbnails, Qt::Key_PageUp);
    EXPECT_EQ(w.program.module().state().ThumbStartPosition, 1);
    QTest::keyClick(thumbnails, Qt::Key_PageUp); // off on the first page
    EXPECT_EQ(w.program.module().state().ThumbStartPosition, 1);
    QTest::keyClick(thumbnails, Qt::Key_Escape);
    // Escape brings the main window back and closes the thumbnails, with the record back at
    // position 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.program.module().mainWindow() && !w.program.module().thumbnailsWindow(); }));
    EXPECT_EQ(w.program.session().Adodc3().recordset().absolutePosition(), 1);
}

// ---- readable labels --------------------------------------------------------------------------

TEST(Labels, PixelSizeStaysInsideTheWindowAndOffTheRightColumn) {
    for (const char* width : {"6650", "11500"}) {
        SCOPED_TRACE(width);
        TestProgram program;
        startAtWidth(program, width);
        PictureDisplayPart& display = program.form().pictureDisplay();
        // A 10000 by 10000 picture gives the longest size text these tests use.
        display.setPicture(QImage(10000, 10000, QImage::Format_Mono));
        const QRect label = display.labelWH()->geometry();
        EXPECT_EQ(display.labelWH()->text(), QStringLiteral(" 10000 x 10000 "));
        // The label's right edge must stay inside both the form and the limit at 6660 twips,
        // whichever is smaller.
        EXPECT_LE(label.right(), std::min(program.form().width(), px(6660)) - 1);
        // A long size text may move left of 5595 twips, while a short one stays at exactly 5595.
        EXPECT_LE(label.left(), px(5595));
        display.setPicture(QImage(64, 48, QImage::Format_Mono));
        EXPECT_EQ(display.labelWH()->x(), px(5595)) << "a short size keeps its place";
    }
}

TEST(Labels, CalendarShowsWeekdaysWithoutWeekNumbers) {
    Window w;
    // The calendar shows no week-number column and uses short day names as headings.
    EXPECT_EQ(w.form().MonthView1().verticalHeaderFormat(), QCalendarWidget::NoVerticalHeader);
    EXPECT_EQ(w.form().MonthView1().horizontalHeaderFormat(), QCalendarWidget::ShortDayNames);
}

namespace {

// The contrast ratio of two colours as the readability guidelines for the web define it (1 to 21).
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        // Each channel is linearised from its 0 to 1 value: small values are divided by 12.92,
        // larger ones go through the 2.4 power curve.
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter luminance goes on top, so the order of a and b does not matter. White on black
    // gives 1.05 / 0.05 = 21, and equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// Every weekday heading is the whole short name, fits its column and reads against its row; the day
// cells, the month and the year read too, and the whole month lies inside the popup.
TEST(Labels, CalendarHeadingsAreWholeReadableAndInside) {
    Window w;
    QCalendarWidget& calendar = w.form().MonthView1();
    calendar.setSelectedDate({2026, 9, 30}); // the longest month name, a month over six weeks
    // Clicking field 16, the first box of the left column, opens the calendar.
    w.form().detailFields().TextField_Click(16);
    ASSERT_TRUE(calendar.isVisible());
    // Runs pending events so the opened calendar is laid out before its sizes are measured.
    QApplication::processEvents();

    // The table view is found by the object name Qt gives it. Row 0 holds the weekday headings,
    // and row 3 is a row of day cells.
    auto* view = calendar.findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(view, nullptr);
    const QAbstractItemModel& model = *view->model();
    // The margin is the style's focus frame margin plus one, kept free on both sides of each
    // heading.
    const int margin = calendar.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &calendar) + 1;
    QStringList headings;
    for (int column = 0; column < model.columnCount(); ++column) {
        const QModelIndex heading = model.index(0, column);
        const QString text = heading.data().toString();
        headings << text;
        const QFont font = heading.data(Qt::FontRole).value<QFont>();
        EXPECT_LE(QFontMetrics(font).horizontalAdvance(text), view->columnWidth(column) - 2 * margin) << qPrintable(text);
        // A heading must be at least 7 points and reach a contrast of at least 4.5 against its
        // background.
        EXPECT_GE(QFontInfo(font).pointSizeF(), 7) << qPrintable(text);
        EXPECT_GE(contrast(heading.data(Qt::ForegroundRole).value<QColor>(),
                           heading.data(Qt::BackgroundRole).value<QColor>()),
                  4.5)
            << qPrintable(text);
        const QModelIndex day = model.index(3, column);
        EXPECT_GE(contrast(day.data(Qt::ForegroundRole).value<QColor>(), day.data(Qt::BackgroundRole).value<QColor>()),
                  4.5)
            << qPrintable(day.data().toString());
    }
    QStringList names;
    // The expected headings are the locale's short names from Monday to Sunday, so the first
    // column must be Monday.
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        names << QLocale().dayName(day, QLocale::ShortFormat);
    EXPECT_EQ(headings, names);
    const int lastRow = model.rowCount() - 1;
    // The last row's bottom must lie within the viewport, so no week of the month is cut off.
    EXPECT_LE(view->rowViewportPosition(lastRow) + view->rowHeight(lastRow), view->viewport()->height());

    auto* bar = calendar.findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
    ASSERT_NE(bar, nullptr);
    for (const char* name : {"qt_calendar_monthbutton", "qt_calendar_yearbutton"}) {
        auto* button = calendar.findChild<QToolButton*>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        // The month button shows the locale's standalone name for September, and the year button
        // shows "2026".
        EXPECT_EQ(button->text(), QLatin1String(name) == QLatin1String("qt_calendar_monthbutton")
                                      ? QLocale().standaloneMonthName(9)
                                      : QStringLiteral("2026"));
        // A width below the size hint would clip the text. Each button must also lie inside the
        // calendar and read against the navigation bar.
        EXPECT_GE(button->width(), button->sizeHint().width()) << name;
        EXPECT_TRUE(calendar.rect().contains(QRect(button->mapTo(&calendar, QPoint()), button->size()))) << name;
        EXPECT_GE(contrast(button->palette().color(QPalette::ButtonText), bar->palette().color(QPalette::Window)), 4.5)
            << name;
    }
}

// The rename and paste input boxes are wide enough for their titles.
TEST(Labels, InputBoxesAreWideEnoughForTheirTitles) {
    // These are the real Qt dialogs. The single shot is queued before inputBox and runs once the
    // modal box's own event loop starts.
    QtDialogs dialogs;
    for (const QString& title : {QStringLiteral("Rename Picture"), QStringLiteral("Pasting Picture from Clipboard")}) {
        int width = 0, titleWidth = 0;
        QTimer::singleShot(0, [&] {
            // Measures the box and its title, then rejects the box to end inputBox. If no modal
            // box is found, width stays 0 and the check fails.
            if (QWidget* box = QApplication::activeModalWidget()) {
                width = box->width();
                titleWidth = box->fontMetrics().horizontalAdvance(title);
                static_cast<QDialog*>(box)->reject();
            }
        });
        // The cast calls inputBox through the Dialogs base type.
        static_cast<Dialogs&>(dialogs).inputBox(nullptr, QStringLiteral("Enter Picture Name"), title, {});
        EXPECT_GT(width, titleWidth + 100) << title.toStdString();
    }
}
