// Full screen, the slide show and the thumbnails window.
#include "support/test_pictures.h"
#include "support/test_program.h"
#include "session/session.h"

#include "app/form1.h"
#include "app/picture_display_part.h"
#include "app/picture_list_part.h"
#include "look/twips.h"
#include "viewers/slide_show_rules.h"
#include "viewers/slide_show_window.h"
#include "viewers/thumbnail_rules.h"
#include "viewers/thumbnails_window.h"
#include "viewers/viewers_part.h"

#include "db/connection.h"
#include "db/data_control.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A small valid PNG of testpics::pattern at w by h, e.g. png(12, 9) for the numbered pictures.
QByteArray png(int w, int h) {
    return testpics::encode(testpics::pattern(w, h), "png");
}

// One record to add: xtent becomes PhotoXtent and defaults to PNG, and an empty category leaves
// the Category field unset.
struct Pic {
    Pic(const char* n, QByteArray b, const char* x = "PNG", const char* c = "")
        : name(QLatin1String(n)), bytes(std::move(b)), xtent(QLatin1String(x)), category(QLatin1String(c)) {}
    // For names built at run time; category stays empty.
    Pic(QString n, QByteArray b) : name(std::move(n)), bytes(std::move(b)), xtent(QStringLiteral("PNG")) {}
    QString name;
    QByteArray bytes;
    QString xtent;
    QString category;
};

// Adds records through one connection: quicker than one connection per record.
void addPictures(const TestProgram& program, const std::vector<Pic>& pics) {
    // One RecordSet over one connection serves every record, each added with addNew, its fields,
    // its bytes as one chunk, then update.
    db::RecordSet rs(program.openPictureDb(), db::RecordSource::pictures(false));
    for (const Pic& p : pics) {
        rs.addNew();
        rs.setValue(QStringLiteral("PhotoDescription"), p.name);
        rs.setValue(QStringLiteral("PhotoXtent"), p.xtent);
        // PhotoSize holds the byte count as text, e.g. "0" for an empty picture.
        rs.setValue(QStringLiteral("PhotoSize"), QString::number(p.bytes.size()));
        if (!p.category.isEmpty()) rs.setValue(QStringLiteral("Category"), p.category);
        rs.appendChunk(p.bytes);
        rs.update();
    }
}

// n small pictures named Pic01, Pic02, ...
std::vector<Pic> numbered(int n) {
    std::vector<Pic> pics;
    const QByteArray bytes = png(12, 9);
    // The width of 2 with zero fill gives Pic01 for 1 and Pic20 for 20, so the names sort in
    // numeric order up to 99.
    for (int i = 1; i <= n; ++i)
        pics.push_back({QStringLiteral("Pic%1").arg(i, 2, 10, QLatin1Char('0')), bytes});
    return pics;
}

// Each test owns one TestProgram; start adds the records before the program starts, so the list
// holds them from the first load.
class Viewers : public ::testing::Test {
  protected:
    void start(const std::vector<Pic>& pics) {
        addPictures(program, pics);
        program.start();
    }
    Form1& form() { return program.form(); }
    ViewersPart& viewers() { return form().viewers(); }
    Form27& slides() {
        Form27* w = viewers().slideShowWindow();
        // Throws instead of returning null, so a test that expected a window fails at once.
        if (!w) throw std::runtime_error("no slide-show window");
        return *w;
    }
    // The session's Adodc3 recordset; the tests read its absolutePosition as 1-based.
    db::RecordSet& rs() { return program.session().Adodc3().recordset(); }
    ProgramState& state() { return program.module().state(); }

    // Opens the thumbnails at a list position and waits until the first page is laid out.
    Form28& openThumbnails(int position) {
        // The list index is 0-based, the position 1-based: position 5 is index 4.
        form().pictureList().setListIndex(position - 1);
        // The tool bar clicks the main window's hidden button.
        auto* hidden = form().findChild<QPushButton*>(QStringLiteral("CmdPicturesXraysThumb"));
        // EXPECT, not ASSERT, because this function returns a reference; the click happens only
        // when the button was found.
        EXPECT_TRUE(hidden && !hidden->isVisible());
        if (hidden) hidden->click();
        // Waits until the window exists, has finished filling its first page, and the main window
        // is gone.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            Form28* w = program.module().thumbnailsWindow();
            return w && !w->isFilling() && !program.module().mainWindow();
        }));
        return *program.module().thumbnailsWindow();
    }
    bool backInMainWindow() {
        // True once the thumbnails window is gone and a main window shows again, within qWaitFor's
        // default timeout.
        return QTest::qWaitFor([&] {
            return !program.module().thumbnailsWindow() && program.module().mainWindow() &&
                   program.module().mainWindow()->isVisible();
        });
    }

    TestProgram program;
};

// The positions shown on a page, from the visible labels, in cell order; and which images show.
struct Page {
    std::vector<int> positions;
    std::vector<bool> imageShown;
};
Page pageOf(const Form28& w) {
    Page p;
    for (int k = 1; k <= thumbs::kCells; ++k) {
        // Every cell's outline stays visible, even on a page with fewer pictures than cells.
        EXPECT_TRUE(w.Shape1(k)->isVisible()) << "every cell keeps its outline, cell " << k;
        // Cells with hidden labels are skipped, so positions holds only the filled cells, in cell
        // order.
        if (!w.Label1(k)->isVisible()) continue;
        // An unreadable label gives -1, which never matches an expected position.
        p.positions.push_back(thumbs::positionFromLabel(w.Label1(k)->text()).value_or(-1));
        p.imageShown.push_back(w.Image1(k)->isVisible());
    }
    return p;
}
std::vector<int> range(int first, int last) {
    // Inclusive at both ends; empty when first exceeds last.
    std::vector<int> v;
    for (int i = first; i <= last; ++i)
        v.push_back(i);
    return v;
}

} // namespace

// --- Rules without widgets --------------------------------------------------------------------

TEST(SlideShowRules, TimerWrapsButNextAndPreviousStopAtTheEnds) {
    // The timer wraps from the last position to 1, and from 0 to 1.
    EXPECT_EQ(slideshow::timerStep(1, 3), 2);
    EXPECT_EQ(slideshow::timerStep(3, 3), 1);
    EXPECT_EQ(slideshow::timerStep(0, 3), 1);
    // Next and previous give no position at the ends instead of wrapping.
    EXPECT_EQ(slideshow::nextPosition(2, 3), 3);
    EXPECT_EQ(slideshow::nextPosition(3, 3), std::nullopt);
    EXPECT_EQ(slideshow::previousPosition(2), 1);
    EXPECT_EQ(slideshow::previousPosition(1), std::nullopt);
}

TEST(SlideShowRules, SecondsBox) {
    // Zero, negative, empty and non-numeric text give no interval; "7s" gives 7000, so leading
    // digits are read and the rest ignored.
    const std::pair<QString, std::optional<int>> cases[] = {
        {"0", std::nullopt}, {"", std::nullopt}, {"x", std::nullopt}, {"-5", std::nullopt},
        {"1", 1000},         {"10", 10000},      {"99", 99000},       {"7s", 7000},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(slideshow::secondsBoxInterval(text), expected) << text.toStdString();
}

TEST(SlideShowRules, CaptionLine) {
    // Position, a slash, the count, four spaces, then the name.
    EXPECT_EQ(slideshow::captionLine(3, 12, QStringLiteral("Harbour")), QStringLiteral("3 / 12    Harbour"));
}

TEST(SlideShowRules, CentredInTheWindow) {
    // Centred: (800 - 100) / 2 = 350 and (600 - 100) / 2 = 250.
    EXPECT_EQ(slideshow::centredIn({100, 100}, {800, 600}), QRect(350, 250, 100, 100));
}

TEST(ThumbnailRules, Paging) {
    // Pages hold 24 cells: from 7 the next page starts at 31, the previous one at 7 - 24, raised
    // to 1; from 49 it starts at 25.
    EXPECT_EQ(thumbs::nextPageStart(7), 31);
    EXPECT_EQ(thumbs::previousPageStart(7), 1);
    EXPECT_EQ(thumbs::previousPageStart(49), 25);
    struct Case {
        int count, start;
        bool next, previous;
    };
    // Next is on while the next page start is within count: 25 from 1 gives 25, on; 24 from 1
    // gives 25, off; 48 from 25 gives 49, off. Previous is on whenever start is above 1.
    const Case cases[] = {{30, 1, true, false},  {30, 25, false, true}, {40, 7, true, true},
                          {40, 31, false, true}, {24, 1, false, false}, {25, 1, true, false},
                          {48, 25, false, true}, {49, 25, true, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(thumbs::nextEnabled(c.count, c.start), c.next) << c.count << " from " << c.start;
        EXPECT_EQ(thumbs::previousEnabled(c.start), c.previous) << c.count << " from " << c.start;
    }
}

TEST(ThumbnailRules, GridAndLabels) {
    // Six cells to a row, 1700 twips apart across and 1800 down from 200, 200: cell 6 is at x 200
    // + 5 * 1700 = 8700, cell 24 in row 4 at y 200 + 3 * 1800 = 5600.
    const std::pair<int, QPoint> cases[] = {{1, {200, 200}},  {2, {1900, 200}},  {6, {8700, 200}},
                                            {7, {200, 2000}}, {13, {200, 3800}}, {24, {8700, 5600}}};
    for (const auto& [k, at] : cases)
        EXPECT_EQ(thumbs::cellOrigin(k), at) << k;
    // Four rows: 200 + 4 * 1800 = 7400 twips.
    EXPECT_EQ(thumbs::gridHeight(4), 7400);
    // The label is the position, a dash and the name's first 15 characters, "Harbour at suns".
    EXPECT_EQ(thumbs::cellLabel(12, QStringLiteral("Harbour at sunset")),
              QStringLiteral("12-Harbour at suns"));
    // The position is read from before the first dash, so dashes in the name do not matter; text
    // without a dash gives none.
    EXPECT_EQ(thumbs::positionFromLabel(QStringLiteral("17-Harbour-2")), 17);
    EXPECT_EQ(thumbs::positionFromLabel(QStringLiteral("no dash")), std::nullopt);
}

TEST(ThumbnailRules, PlaceInTheCell) {
    // Centred in the 1500-twip cell: (1500 - 750) / 2 = 375 across, (1500 - 1200) / 2 = 150 down;
    // cell 8 starts at 1900, 2000 and a 1500 by 750 thumbnail sits 375 down.
    EXPECT_EQ(thumbs::thumbnailRect(1, {750, 1200}), QRect(200 + 375, 200 + 150, 750, 1200));
    EXPECT_EQ(thumbs::thumbnailRect(8, {1500, 750}), QRect(1900, 2000 + 375, 1500, 750));
}

// --- Full screen and slide show -------------------------------------------------------------

TEST_F(Viewers, EmptyListBeepsAndOpensNothing) {
    start({});
    // Both modes, full screen (1) and slide show (2), beep once each on an empty list.
    viewers().CmdPicturesXraysZoom_Click(1);
    viewers().CmdPicturesXraysZoom_Click(2);
    EXPECT_EQ(program.dialogs.beeps, 2);
    EXPECT_TRUE(!viewers().slideShowWindow() || !viewers().slideShowWindow()->isVisible());
    viewers().CmdPicturesXraysThumb_Click();
    // Lets the event loop turn, so a window opened later would also be seen.
    QTest::qWait(0);
    EXPECT_EQ(program.module().thumbnailsWindow(), nullptr);
    EXPECT_TRUE(state().ExitOnUnload) << "the main window can still be closed";
}

TEST_F(Viewers, OnePictureFullScreenButNoSlideShow) {
    start({{"only", png(40, 30)}});
    // Started by hand, to show that full screen stops a show already running.
    form().Timer3().start();
    viewers().CmdPicturesXraysZoom_Click(1);
    Form27& w = slides();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Slide Show"));
    EXPECT_FALSE(form().Timer3().isActive()) << "full screen stops the slide show";
    // In full screen the show's buttons and boxes stay hidden and only the picture shows.
    for (QWidget* c : {static_cast<QWidget*>(w.Command1()), static_cast<QWidget*>(w.Command3()),
                       static_cast<QWidget*>(w.Text1()), static_cast<QWidget*>(w.Text2())})
        EXPECT_FALSE(c->isVisible());
    EXPECT_TRUE(w.Image1()->isVisible());
    // A picture smaller than the screen keeps its natural size.
    EXPECT_EQ(w.Image1()->size(), QSize(40, 30));

    // Clicking the picture hides the window; slide show with one picture then opens nothing and
    // does not beep.
    QTest::mouseClick(w.Image1(), Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    viewers().CmdPicturesXraysZoom_Click(2);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(form().Timer3().isActive());
    EXPECT_EQ(program.dialogs.beeps, 0);
}

TEST_F(Viewers, SlideShowStepsAndWraps) {
    start(numbered(3));
    // The hidden button the tool bar clicks to start a show.
    auto* hidden = form().findChild<QPushButton*>(QStringLiteral("CmdPicturesXraysZoom2"));
    ASSERT_NE(hidden, nullptr);
    hidden->click();
    Form27& w = slides();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.Command3()->isVisible());
    EXPECT_TRUE(form().Timer3().isActive());
    // 3000 ms matches the seconds box's default "3".
    EXPECT_EQ(form().Timer3().interval(), 3000);
    EXPECT_EQ(w.Text2()->text(), QStringLiteral("1 / 3    Pic01"));
    EXPECT_EQ(w.Text1()->text(), QStringLiteral("3"));
    EXPECT_EQ(w.Text1()->maxLength(), 2);
    EXPECT_EQ(w.Text1()->toolTip(), QStringLiteral("Timer (Seconds)"));
    // The show starts at list index 0, position 1.
    EXPECT_EQ(form().pictureList().listIndex(), 0);

    const QString expected[] = {"2 / 3    Pic02", "3 / 3    Pic03", "1 / 3    Pic01"};
    for (const QString& caption : expected) {
        // Each call is one timer step: 1 to 2, 2 to 3, then back to 1; the main list's text and
        // counter follow the caption's two halves.
        viewers().Timer3_Timer();
        EXPECT_EQ(w.Text2()->text(), caption);
        EXPECT_EQ(form().pictureList().listText(), caption.section(QStringLiteral("    "), 1));
        EXPECT_EQ(form().pictureList().text2()->text(), caption.section(QStringLiteral("    "), 0, 0));
        EXPECT_FALSE(form().pictureDisplay().picture().isNull());
    }
    EXPECT_TRUE(form().Timer3().isActive());
    // The real timer drives the same steps.
    form().Timer3().setInterval(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rs().absolutePosition() == 2; }));
}

TEST_F(Viewers, NextAndPreviousStopTheTimerAndDoNotWrap) {
    start(numbered(3));
    viewers().CmdPicturesXraysZoom_Click(2);
    Form27& w = slides();
    // Previous on the first position moves nowhere but still stops the timer.
    QTest::mouseClick(w.Command2(), Qt::LeftButton); // previous on the first
    EXPECT_FALSE(form().Timer3().isActive());
    EXPECT_EQ(rs().absolutePosition(), 1);
    QTest::mouseClick(w.Command3(), Qt::LeftButton); // play
    EXPECT_TRUE(form().Timer3().isActive());
    // Two steps forward from 1 reach 3; stepping by hand stops the timer.
    QTest::mouseClick(w.Command1(), Qt::LeftButton);
    QTest::mouseClick(w.Command1(), Qt::LeftButton);
    EXPECT_FALSE(form().Timer3().isActive());
    EXPECT_EQ(w.Text2()->text(), QStringLiteral("3 / 3    Pic03"));
    QTest::mouseClick(w.Command1(), Qt::LeftButton); // next on the last
    EXPECT_EQ(rs().absolutePosition(), 3);
    QTest::mouseClick(w.Command2(), Qt::LeftButton);
    EXPECT_EQ(w.Text2()->text(), QStringLiteral("2 / 3    Pic02"));
    // List index 1 is position 2.
    EXPECT_EQ(form().pictureList().listIndex(), 1);
    QTest::mouseClick(w.Command3(), Qt::LeftButton);
    // Play restarts the timer and stop ends it again.
    QTest::mouseClick(w.Command4(), Qt::LeftButton); // stop
    EXPECT_FALSE(form().Timer3().isActive());
    EXPECT_TRUE(program.dialogs.messages.empty());
}

TEST_F(Viewers, SecondsBoxSetsTheIntervalForThisShowOnly) {
    start(numbered(3));
    viewers().CmdPicturesXraysZoom_Click(2);
    Form27& w = slides();
    QLineEdit* box = w.Text1();
    // "0" and an empty box are refused: the interval stays 3000 and SlideTimeFrom stays empty.
    box->selectAll();
    QTest::keyClicks(box, "0");
    EXPECT_EQ(form().Timer3().interval(), 3000);
    EXPECT_TRUE(state().SlideTimeFrom.isEmpty());
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(form().Timer3().interval(), 3000);
    EXPECT_TRUE(state().SlideTimeFrom.isEmpty());

    // The box was emptied above, so this types exactly "10": 10 seconds, 10000 ms.
    QTest::keyClicks(box, "10");
    EXPECT_EQ(form().Timer3().interval(), 10000);
    EXPECT_EQ(state().SlideTimeFrom, QStringLiteral("TimeFromForm27"));
    viewers().Timer3_Timer();
    viewers().Timer3_Timer();
    EXPECT_EQ(form().Timer3().interval(), 10000) << "holds for every later step";
    EXPECT_TRUE(form().Timer3().isActive());

    // A new show: the first step still comes after 10 seconds, the later ones after 3.
    QTest::mouseClick(w.Image1(), Qt::LeftButton);
    form().pictureList().ComdADOMove_Click(3);
    viewers().CmdPicturesXraysZoom_Click(2);
    EXPECT_TRUE(state().SlideTimeFrom.isEmpty());
    EXPECT_EQ(w.Text1()->text(), QStringLiteral("3"));
    // A new show resets the box to "3" and clears SlideTimeFrom, yet the timer keeps 10000 until
    // its first step sets 3000.
    EXPECT_EQ(form().Timer3().interval(), 10000);
    viewers().Timer3_Timer();
    EXPECT_EQ(form().Timer3().interval(), 3000);
}

TEST_F(Viewers, ClosingKeepsTheShowGoingUntilAMainWindowCommand) {
    struct Command {
        const char* name;
        std::function<void(Form1&)> run;
    };
    // Each command is a main-window action that must stop a show still running behind the closed
    // window.
    const Command commands[] = {
        {"click on the picture",
         [](Form1& f) { QTest::mouseClick(f.pictureDisplay().image(), Qt::LeftButton); }},
        {"click on the frame",
         [](Form1& f) { QTest::mouseClick(f.pictureDisplay().frame(), Qt::LeftButton, {}, QPoint(2, 2)); }},
        {"move next", [](Form1& f) { f.pictureList().ComdADOMove_Click(2); }},
        {"move previous", [](Form1& f) { f.pictureList().ComdADOMove_Click(1); }},
        {"full screen", [](Form1& f) { f.viewers().CmdPicturesXraysZoom_Click(1); }},
    };
    start(numbered(4));
    for (const Command& c : commands) {
        viewers().CmdPicturesXraysZoom_Click(2);
        Form27& w = slides();
        // A click near the bottom-right corner misses the picture; it hides the window but leaves
        // Timer3 running.
        QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(w.width() - 5, w.height() - 5)); // the background
        EXPECT_FALSE(w.isVisible()) << c.name;
        EXPECT_TRUE(form().Timer3().isActive()) << c.name;
        const int before = rs().absolutePosition();
        viewers().Timer3_Timer();
        // With four pictures the step wraps: before 4 gives 4 % 4 + 1 = 1.
        EXPECT_EQ(rs().absolutePosition(), before % 4 + 1) << "still stepping in the main window";
        c.run(form());
        EXPECT_FALSE(form().Timer3().isActive()) << c.name;
        // Closed so the next command begins with a freshly opened show.
        w.close();
    }
}

TEST_F(Viewers, PictureFittedToTheWindowAndCentred) {
    start({});
    viewers().CmdPicturesXraysZoom_Click(1); // makes the window; the list is empty
    QWidget probe;
    probe.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // Expected sizes scale to the available screen W by H: 2W by H/2 halves to W by H/4, W/8 by 2H
    // halves to W/16 by H, and 100 by 100 stays.
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    const int W = screen.width(), H = screen.height();
    struct Case {
        const char* what;
        QSize picture, shown;
    };
    const Case cases[] = {
        {"small", {100, 100}, {100, 100}},
        {"twice the width", {2 * W, H / 2}, {W, H / 4}},
        {"tall and narrow", {W / 8, 2 * H}, {W / 16, H}},
    };
    std::vector<Pic> pics;
    for (const Case& c : cases)
        pics.push_back({c.what, png(c.picture.width(), c.picture.height())});
    addPictures(program, pics);
    // The records were added after the program started; reloading the list brings them in.
    form().pictureList().CmdPictures_Click();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        form().pictureList().setListIndex(i);
        viewers().CmdPicturesXraysZoom_Click(1);
        Form27& w = slides();
        // The window fills the available screen, so fitting and centring are measured against it.
        ASSERT_EQ(w.size(), screen);
        EXPECT_EQ(w.Image1()->size(), cases[i].shown) << cases[i].what;
        EXPECT_EQ(w.Image1()->geometry().center(), w.rect().center()) << cases[i].what;
        QTest::mouseClick(w.Image1(), Qt::LeftButton);
    }
}

TEST_F(Viewers, DamagedRecordShowsNothingAndTheShowGoesOn) {
    // The broken record at position 2 hides the picture without a message, and the timer keeps
    // running to position 3.
    start({{"good1", png(20, 20)},
           {"broken", QByteArray("this is not a picture"), "JPG"},
           {"good2", png(30, 20)}});
    viewers().CmdPicturesXraysZoom_Click(2);
    Form27& w = slides();
    viewers().Timer3_Timer();
    EXPECT_EQ(w.Text2()->text(), QStringLiteral("2 / 3    broken"));
    EXPECT_FALSE(w.Image1()->isVisible());
    EXPECT_TRUE(form().Timer3().isActive());
    viewers().Timer3_Timer();
    EXPECT_EQ(w.Text2()->text(), QStringLiteral("3 / 3    good2"));
    EXPECT_TRUE(w.Image1()->isVisible());
    EXPECT_EQ(w.Image1()->size(), QSize(30, 20));
    EXPECT_TRUE(program.dialogs.messages.empty());
}

// --- Thumbnails -------------------------------------------------------------------------------

TEST_F(Viewers, ThumbnailPaging) {
    enum Button { None, Next, Previous };
    // A step presses one button or none, then checks the positions shown and both buttons' states.
    struct Step {
        Button press;
        std::vector<int> positions;
        bool nextOn, previousOn;
    };
    struct Case {
        int count, openAt;
        std::vector<Step> steps;
    };
    // 30 from 1 gives 1-24, then 25-30 and back; 40 from 7 starts the page at 7, previous goes to
    // 1 and next to 31; 24 fit on one page with both buttons off.
    const Case cases[] = {
        {30,
         1,
         {{None, range(1, 24), true, false},
          {Next, range(25, 30), false, true},
          {Previous, range(1, 24), true, false}}},
        {40, 7, {{None, range(7, 30), true, true}, {Previous, range(1, 24), true, false}}},
        {40, 7, {{None, range(7, 30), true, true}, {Next, range(31, 40), false, true}}},
        {24, 1, {{None, range(1, 24), false, false}}},
    };
    for (const Case& c : cases) {
        // A TestProgram of its own per case, so the counts of pictures do not mix.
        TestProgram p;
        addPictures(p, numbered(c.count));
        p.start();
        p.form().pictureList().setListIndex(c.openAt - 1);
        p.form().viewers().CmdPicturesXraysThumb_Click();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return p.module().thumbnailsWindow() && !p.module().thumbnailsWindow()->isFilling(); }));
        Form28& w = *p.module().thumbnailsWindow();
        // The main window is destroyed while the thumbnails are open.
        EXPECT_EQ(p.module().mainWindow(), nullptr)
            << "the main window is gone while the thumbnails are open";
        EXPECT_TRUE(p.module().state().bThumbnailsOpen);
        for (const Step& s : c.steps) {
            if (s.press == Next) QTest::mouseClick(w.Command1(), Qt::LeftButton);
            if (s.press == Previous) QTest::mouseClick(w.Command2(), Qt::LeftButton);
            const Page page = pageOf(w);
            EXPECT_EQ(page.positions, s.positions) << c.count << " opened at " << c.openAt;
            // All pictures are valid, so every labelled cell shows its image.
            EXPECT_EQ(std::count(page.imageShown.begin(), page.imageShown.end(), true),
                      int(s.positions.size()));
            EXPECT_EQ(w.Command1()->isEnabled(), s.nextOn) << c.count << " opened at " << c.openAt;
            EXPECT_EQ(w.Command2()->isEnabled(), s.previousOn) << c.count << " opened at " << c.openAt;
            // Cells past the last position keep their images hidden.
            for (int k = int(s.positions.size()) + 1; k <= thumbs::kCells; ++k)
                EXPECT_FALSE(w.Image1(k)->isVisible());
        }
        if (c.count == 30) {
            EXPECT_EQ(w.Label1(1)->text(), QStringLiteral("1-Pic01"));
        }
        w.close();
        // Waits for the main window before the next case, as this program is destroyed at the end
        // of the iteration.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return p.module().mainWindow() && !p.module().thumbnailsWindow(); }));
    }
}

TEST_F(Viewers, ThumbnailWindowLook) {
    start({{"Harbour at sunset in May", png(12, 9)}});
    Form28& w = openThumbnails(1);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Thumbnails"));
    // px converts twips to pixels, so the window's size is given in twips.
    EXPECT_EQ(w.size(), QSize(px(10644), px(7920)));
    EXPECT_EQ(w.Picture1()->geometry(), twRect(120, 315, 10425, 7400));
    EXPECT_EQ(w.Label1(1)->text(), QStringLiteral("1-Harbour at suns"));
    EXPECT_EQ(w.Image1(1)->toolTip(), QStringLiteral("Click to View Picture"));
    EXPECT_EQ(w.Shape1(24)->geometry(), twRect(8700, 5600, 1500, 1500));
    EXPECT_EQ(w.Label1(7)->geometry(), twRect(200, 2000 + 1500, 1500, 200));
    const QImage shot = w.grab().toImage();
    // Lines every 30 twips (2 pixels) from the bottom edge up; the first visible one is 2 pixels up.
    EXPECT_EQ(shot.pixelColor(3, shot.height() - 2), QColor(49, 49, 75)) << "the ramp's bottom line";
    EXPECT_NEAR(shot.pixelColor(3, 0).red(), 66, 1) << "the ramp's top line";
    EXPECT_NEAR(shot.pixelColor(3, 0).blue(), 101, 1) << "the ramp's top line";
    // The first image's object name is Image11, its base name with the cell number.
    EXPECT_EQ(w.findChild<QWidget*>(QStringLiteral("Image11")), w.Image1(1));
}

TEST_F(Viewers, ThumbnailsKeepOrSmallSizeAndCentre) {
    start({{"tall", png(50, 80)}, {"wide", png(300, 150)}});
    Form28& w = openThumbnails(1);
    const QRect cell1 = w.Shape1(1)->geometry(), cell2 = w.Shape1(2)->geometry();
    // 50 by 80 fits the cell, so it keeps its natural size and is centred to within a pixel.
    EXPECT_EQ(w.Image1(1)->size(), QSize(50, 80));
    EXPECT_NEAR(w.Image1(1)->geometry().center().x(), cell1.center().x(), 1);
    EXPECT_NEAR(w.Image1(1)->geometry().center().y(), cell1.center().y(), 1);
    // 300 by 150 is scaled to the cell's 1500-twip width and half that height, flush with the
    // cell's left edge.
    EXPECT_EQ(w.Image1(2)->size(), QSize(px(1500), px(750)));
    EXPECT_EQ(w.Image1(2)->x(), cell2.x());
    EXPECT_NEAR(w.Image1(2)->geometry().center().y(), cell2.center().y(), 1);
}

TEST_F(Viewers, DamagedRecordLeavesAnEmptyCellAndThePageGoesOn) {
    // Bytes that are no picture and empty bytes both keep their labels but hide their images; the
    // page still reaches position 4.
    start({{"good", png(20, 20)},
           {"broken", QByteArray("not a picture at all"), "JPG"},
           {"empty", QByteArray()},
           {"after", png(20, 10)}});
    Form28& w = openThumbnails(1);
    const Page page = pageOf(w);
    EXPECT_EQ(page.positions, range(1, 4));
    EXPECT_EQ(page.imageShown, (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(w.Label1(2)->text(), QStringLiteral("2-broken"));
    EXPECT_TRUE(program.dialogs.messages.empty());
}

TEST_F(Viewers, OrderAndFilterOfTheMainListHold) {
    addPictures(program, {{"delta", png(8, 8), "PNG", "Sea"},
                          {"alpha", png(8, 8), "PNG", "Land"},
                          {"charlie", png(8, 8), "PNG", "Sea"},
                          {"bravo", png(8, 8), "PNG", "Sea"}});
    program.start();
    // The sort setting takes effect once the main window is reloaded.
    program.setSetting(3, QStringLiteral("Sort"));
    state().ExitOnUnload = false;
    program.module().ReloadMainWindow();
    // The Sea filter leaves bravo, charlie and delta, so opening at 2 puts charlie in the first
    // cell.
    state().FilterByCategory = true;
    state().FilterCategory = QStringLiteral("Sea");
    form().pictureList().CmdPictures_Click();
    Form28& w = openThumbnails(2);
    EXPECT_EQ(w.Label1(1)->text(), QStringLiteral("2-charlie"));
    EXPECT_EQ(w.Label1(2)->text(), QStringLiteral("3-delta"));
    // Clicking the second cell returns to delta, in the sorted and filtered list.
    QTest::mouseClick(w.Image1(2), Qt::LeftButton);
    ASSERT_TRUE(backInMainWindow());
    EXPECT_EQ(form().pictureList().listText(), QStringLiteral("delta"));
}

TEST_F(Viewers, ThumbnailClickReturnsToThatPicture) {
    start(numbered(20));
    // QPointer turns null when the main window is destroyed.
    QPointer<Form1> before = &form();
    Form28& w = openThumbnails(5);
    QTest::qWait(0);
    EXPECT_TRUE(before.isNull()) << "the main window was destroyed";
    EXPECT_EQ(state().ReselectPosition, 5);
    // The page starts at 5, so cell 13 holds 5 + 12 = 17.
    EXPECT_EQ(w.Label1(13)->text(), QStringLiteral("17-Pic17"));
    QTest::mouseClick(w.Image1(13), Qt::LeftButton);
    ASSERT_TRUE(backInMainWindow());
    EXPECT_EQ(rs().absolutePosition(), 17);
    EXPECT_EQ(form().pictureList().listIndex(), 16);
    // The counter reads position slash count.
    EXPECT_EQ(form().pictureList().text2()->text(), QStringLiteral("17/20"));
    EXPECT_FALSE(form().pictureDisplay().picture().isNull());
    EXPECT_FALSE(state().bThumbnailsOpen);
    EXPECT_TRUE(state().ThumbReturn.isEmpty());
    EXPECT_TRUE(state().ExitOnUnload) << "closing the main window ends the program again";
}

TEST_F(Viewers, CloseReturnsToThePictureCurrentBefore) {
    start(numbered(20));
    Form28& w = openThumbnails(5);
    // Paging does not change the position the window returns to.
    QTest::mouseClick(w.Command1(), Qt::LeftButton); // another page does not change where we return
    w.close();
    ASSERT_TRUE(backInMainWindow());
    EXPECT_EQ(rs().absolutePosition(), 5);
    EXPECT_EQ(form().pictureList().listIndex(), 4);
    EXPECT_EQ(form().pictureList().text2()->text(), QStringLiteral("5/20"));
    // The position to reselect is cleared once the main window shows it again.
    EXPECT_EQ(state().ReselectPosition, 0);
    EXPECT_FALSE(state().bThumbnailsOpen);
    // No exit code: the main window's closing did not end the program.
    EXPECT_TRUE(program.exitCodes().empty());
}

TEST_F(Viewers, ClosingWhileFillingStopsThePage) {
    start(numbered(30));
    int labelsAtClose = -1;
    bool filled = false;
    QTimer poll;
    poll.setInterval(0);
    // Polls each turn of the event loop; once the window is filling and the third label shows, it
    // counts the labels, watches for pageFilled and closes the window.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        Form28* w = program.module().thumbnailsWindow();
        if (!w || !w->isFilling() || !w->Label1(3)->isVisible()) return;
        QObject::connect(w, &Form28::pageFilled, [&] { filled = true; });
        labelsAtClose = int(pageOf(*w).positions.size());
        poll.stop();
        w->close();
    });
    poll.start();
    // List index 6 is position 7, where the close must return.
    form().pictureList().setListIndex(6);
    viewers().CmdPicturesXraysThumb_Click();
    ASSERT_TRUE(backInMainWindow());
    QTest::qWait(0);
    // At least three labels were up, fewer than a full page of 24.
    EXPECT_GE(labelsAtClose, 3);
    EXPECT_LT(labelsAtClose, 24);
    EXPECT_FALSE(filled) << "the page stopped filling";
    EXPECT_EQ(rs().absolutePosition(), 7);
    EXPECT_EQ(form().pictureList().text2()->text(), QStringLiteral("7/30"));
}
