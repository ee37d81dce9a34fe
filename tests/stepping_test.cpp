// Stepping through the pictures: whether a picture was made ready ahead or is read when it is shown,
// the display always shows the current record's picture.
#include "session/picture_preparer.h"
#include "session/session.h"
#include "support/test_pictures.h"
#include "support/test_program.h"

#include "app/form1.h"
#include "app/picture_display_part.h"
#include "app/picture_list_part.h"
#include "db/connection.h"
#include "db/data_control.h"
#include "db/statement.h"
#include "imaging/picture_fitting.h"
#include "look/twips.h"
#include "pictures/picture_commands.h"
#include "viewers/slide_show_window.h"
#include "viewers/viewers_part.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Picture i (0-based) of a list: a size no other picture has, and every third one a PNG, which is
// read when shown rather than ahead.
QSize sizeOfPicture(int i) {
    return {40 + 3 * i, 30 + i};
}
bool isPng(int i) {
    return i % 3 == 2;
}

// A started program over pictures P01, P02, ...
struct Steps {
    // count pictures P01, P02, ...; the even ones (0-based) in category Sea, the others in Land;
    // JPEGs only, or every third one a PNG.
    void start(int count, const std::function<QSize(int)>& sizeOf = sizeOfPicture, bool somePng = true) {
        for (int i = 0; i < count; ++i) {
            const bool png = somePng && isPng(i);
            const QString name = QStringLiteral("P%1").arg(i + 1, 2, 10, QLatin1Char('0'));
            const QSize size = sizeOf(i);
            const QImage picture = testpics::pattern(size.width(), size.height());
            ids[name] = program.addPicture(name, testpics::encode(picture, png ? "png" : "jpg"),
                                           png ? QStringLiteral("PNG") : QStringLiteral("JPG"),
                                           i % 2 ? QStringLiteral("Land") : QStringLiteral("Sea"));
            sizes[name] = size;
            if (png) pngs << name;
        }
        program.start();
    }
    Form1& form() { return program.form(); }
    PictureDisplayPart& display() { return form().pictureDisplay(); }
    PictureListPart& list() { return form().pictureList(); }
    db::RecordSet& rs() { return program.session().Adodc3().recordset(); }
    QString current() { return rs().value(QStringLiteral("PhotoDescription")).toString(); }

    // The display shows the current record's picture, its size and its place in the list.
    void expectShowsCurrent(const std::string& context) {
        ASSERT_TRUE(rs().hasCurrent()) << context;
        const QString name = current();
        const QSize size = sizes.value(name);
        EXPECT_EQ(display().labelWH()->text(),
                  QStringLiteral(" %1 x %2 ").arg(size.width()).arg(size.height()))
            << context << ", showing " << name.toStdString();
        EXPECT_TRUE(display().image()->isVisible()) << context;
        EXPECT_EQ(display().image()->size(), fittedInFrame(size)) << context;
        EXPECT_FALSE(display().viewFileBox()->isVisible()) << context;
        EXPECT_EQ(list().text2()->text(),
                  QStringLiteral("%1 / %2").arg(rs().absolutePosition()).arg(rs().recordCount()))
            << context;
        EXPECT_EQ(display().picture().size(), size) << context << ": the whole picture";
        EXPECT_LE(display().preparer().keptCount(), PicturePreparer::kMostKept) << context;
    }
    static QSize fittedInFrame(const QSize& size) {
        const QSize fitted =
            fitting::fit({twips(size.width()), twips(size.height())},
                         {PictureDisplayPart::kFrameWidth, PictureDisplayPart::kFrameHeight},
                         {PictureDisplayPart::kFrameWidth + 5, PictureDisplayPart::kFrameHeight});
        return {px(fitted.width()), px(fitted.height())};
    }

    // Waits until the pictures around the current one that can be made ready are.
    void letTheWorkerCatchUp() {
        const int p = rs().absolutePosition(), n = rs().recordCount();
        for (const int around : {p < n ? p + 1 : 1, p - 1}) {
            if (around < 1 || around == p || pngs.contains(rs().nameAt(around))) continue;
            const qint64 id = rs().idAt(around);
            EXPECT_TRUE(QTest::qWaitFor([&] { return display().preparer().find(id) != nullptr; }))
                << "picture " << around << " is made ready";
        }
    }
    static int indexOf(const QString& name) { return name.mid(1).toInt() - 1; }

    TestProgram program;
    QMap<QString, qint64> ids;
    QMap<QString, QSize> sizes;
    QSet<QString> pngs; // read when shown, never ahead
};

enum class Wait { None, SomeEvents, Worker };

} // namespace

TEST(Stepping, FastMovesInBothDirectionsAndAtTheEnds) {
    Steps t;
    t.start(7);
    struct Step {
        int button; // 1 previous, 2 next, 3 first, 4 last
        Wait wait;  // what may happen before the move
        int position;
    };
    const Step steps[] = {
        {2, Wait::None, 2},       {2, Wait::None, 3},       {2, Wait::Worker, 4}, {2, Wait::Worker, 5},
        {1, Wait::None, 4},       {1, Wait::Worker, 3},     {1, Wait::None, 2},   {1, Wait::SomeEvents, 1},
        {1, Wait::Worker, 1},     {4, Wait::Worker, 7},     {2, Wait::Worker, 7}, {1, Wait::Worker, 6},
        {2, Wait::SomeEvents, 7}, {3, Wait::Worker, 1},     {2, Wait::Worker, 2}, {4, Wait::None, 7},
        {3, Wait::None, 1},       {2, Wait::SomeEvents, 2}, {2, Wait::Worker, 3}, {1, Wait::SomeEvents, 2},
    };
    int n = 0;
    for (const Step& s : steps) {
        ++n;
        if (s.wait == Wait::Worker) t.letTheWorkerCatchUp();
        if (s.wait == Wait::SomeEvents) QCoreApplication::processEvents();
        t.list().ComdADOMove_Click(s.button);
        EXPECT_EQ(t.rs().absolutePosition(), s.position) << "step " << n;
        t.expectShowsCurrent("step " + std::to_string(n));
    }
}

// A picture made ready is shown as it was made: its bytes are not read again. One that could not
// be made ready (here its bytes are gone, or are no picture) is read when shown, and then takes the
// "View File" path.
TEST(Stepping, PicturesMadeReadyAreShownWithoutReadingThemAgain) {
    Steps t;
    t.start(
        4, [](int i) { return QSize(40 + i, 30); }, false);
    auto replaceBytes = [&](const QString& name, const QByteArray& replacement) {
        t.program.replacePictureBytes(t.ids[name], replacement);
    };
    t.list().setListIndex(0);
    t.letTheWorkerCatchUp();
    replaceBytes(QStringLiteral("P02"), QByteArray("gone"));
    t.list().ComdADOMove_Click(2);
    EXPECT_EQ(t.current(), QStringLiteral("P02"));
    EXPECT_EQ(t.display().labelWH()->text(), QStringLiteral(" 41 x 30 "));
    EXPECT_EQ(t.display().image()->size(), QSize(41, 30));
    EXPECT_FALSE(t.display().viewFileBox()->isVisible());

    // P04 is broken before the worker reaches it.
    replaceBytes(QStringLiteral("P04"), QByteArray("not a picture"));
    t.list().ComdADOMove_Click(2);
    t.expectShowsCurrent("P03");
    // The previous one is made after the next one: once it is there, P04 was tried.
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.display().preparer().find(t.ids["P02"]) != nullptr; }));
    EXPECT_EQ(t.display().preparer().find(t.ids["P04"]), nullptr);
    t.list().ComdADOMove_Click(2);
    EXPECT_EQ(t.current(), QStringLiteral("P04"));
    EXPECT_TRUE(t.display().viewFileBox()->isVisible());
    EXPECT_FALSE(t.display().labelWH()->isVisible());
    EXPECT_TRUE(t.display().picture().isNull());
    EXPECT_EQ(t.list().text2()->text(), QStringLiteral("4 / 4"));
    EXPECT_TRUE(t.program.dialogs.messages.empty());
}

TEST(Stepping, RightPictureAfterRenameRemoveAndFilter) {
    struct Change {
        const char* what;
        std::function<void(Steps&)> run;
        int count; // pictures listed afterwards
    };
    const Change changes[] = {
        {"rename in a sorted list",
         [](Steps& t) {
             t.program.setSetting(3, QStringLiteral("Sort"));
             t.program.module().state().ExitOnUnload = false;
             t.program.module().ReloadMainWindow();
             t.list().setListIndex(2);
             t.letTheWorkerCatchUp();
             t.program.dialogs.inputAnswers.push_back(QStringLiteral("A renamed"));
             t.form().pictureCommands().CmdPicturesXraysRname_Click();
             t.sizes[QStringLiteral("A renamed")] = t.sizes.take(QStringLiteral("P03"));
             t.pngs << QStringLiteral("A renamed");
         },
         6},
        {"remove",
         [](Steps& t) {
             t.list().setListIndex(3);
             t.letTheWorkerCatchUp();
             t.form().pictureCommands().CmdPicturesXraysCut_Click(); // the question is answered Yes
             t.program.dialogs.clear();
             t.sizes.remove(QStringLiteral("P04"));
         },
         5},
        {"filter",
         [](Steps& t) {
             t.list().setListIndex(1);
             t.letTheWorkerCatchUp();
             t.program.module().state().FilterByCategory = true;
             t.program.module().state().FilterCategory = QStringLiteral("Sea");
             t.list().CmdPictures_Click();
         },
         3},
    };
    for (const Change& c : changes) {
        Steps t;
        t.start(6);
        c.run(t);
        const int count = t.rs().recordCount();
        EXPECT_EQ(count, c.count) << c.what;
        EXPECT_TRUE(t.program.dialogs.messages.empty()) << c.what;
        t.expectShowsCurrent(std::string(c.what) + ", after the change");
        // Through the list and back, with and without the worker's help.
        t.list().ComdADOMove_Click(3);
        for (int p = 2; p <= count; ++p) {
            if (p % 2) t.letTheWorkerCatchUp();
            t.list().ComdADOMove_Click(2);
            EXPECT_EQ(t.rs().absolutePosition(), p) << c.what;
            t.expectShowsCurrent(std::string(c.what) + ", forward to " + std::to_string(p));
        }
        for (int p = count - 1; p >= 1; --p) {
            if (p % 2 == 0) t.letTheWorkerCatchUp();
            t.list().ComdADOMove_Click(1);
            t.expectShowsCurrent(std::string(c.what) + ", back to " + std::to_string(p));
        }
        if (c.what == std::string("filter")) {
            for (int p = 1; p <= count; ++p)
                EXPECT_EQ(Steps::indexOf(t.rs().nameAt(p)) % 2, 0) << "only the filtered category is listed";
        }
    }
}

// The slide show's pictures are made ready at the screen's size once it has run: each step shows
// the right picture fitted to the window by its own size.
TEST(Stepping, SlideShowStepsShowPicturesMadeReadyForTheScreen) {
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    const QSize shapes[] = {{2 * screen.width(), screen.height() / 2},
                            {screen.width() / 8, 2 * screen.height()},
                            {screen.width() + 30, screen.height() + 20},
                            {120, 90}};
    Steps t;
    t.start(
        4, [&](int i) { return shapes[i]; }, false);
    t.form().viewers().CmdPicturesXraysZoom_Click(2);
    Form27& w = *t.form().viewers().slideShowWindow();
    for (int step = 0; step < 6; ++step) {
        const qint64 next = t.rs().idAt(t.rs().absolutePosition() % t.rs().recordCount() + 1);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const PreparedPicture* p = t.display().preparer().find(next);
            return p && p->screenBox == w.size();
        })) << "step "
            << step;
        t.form().viewers().Timer3_Timer();
        const QString name = t.current();
        EXPECT_EQ(w.Image1()->size(), fitting::fit(t.sizes[name], w.size())) << "step " << step;
        EXPECT_TRUE(w.Text2()->text().endsWith(name));
        t.expectShowsCurrent("slide show step " + std::to_string(step));
    }
}

// The worker goes with the main window, also while it still has pictures to make.
TEST(Stepping, TheWindowGoesWhileTheWorkerWorks) {
    Steps t;
    t.start(5, [](int i) { return QSize(1600 + i, 1200); });
    for (int round = 0; round < 3; ++round) {
        t.list().ComdADOMove_Click(2);
        t.program.module().state().ExitOnUnload = false;
        t.program.module().state().ReselectPosition = round + 2;
        t.program.module().ReloadMainWindow();
        EXPECT_EQ(t.rs().absolutePosition(), round + 2);
        t.expectShowsCurrent("after reload " + std::to_string(round));
    }
}
