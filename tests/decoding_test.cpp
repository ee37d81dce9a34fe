// Pictures through the program's own routes: hostile files through Add Picture, the display and the
// thumbnails (refused, and the window goes on answering); legitimate large pictures shown and made
// into thumbnails; and a picture that will not finish decoding given up with Escape in the window.
#include "support/hostile_pictures.h"
#include "support/test_pictures.h"
#include "support/test_program.h"

#include "app/form1.h"
#include "app/picture_display_part.h"
#include "app/picture_list_part.h"
#include "pictures/add_sequence.h"
#include "viewers/thumbnails_window.h"
#include "viewers/viewers_part.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

constexpr int kPageWait = 120'000; // ms; a page of pictures each stopped by its budget takes a while

QString sizeLabel(const QSize& size) {
    return QStringLiteral(" %1 x %2 ").arg(size.width()).arg(size.height());
}

// The shown picture's state: refused shows "View File" and no size; shown, the picture and its size.
void expectShown(Form1& form, const QSize& shownAs) {
    PictureDisplayPart& display = form.pictureDisplay();
    if (!shownAs.isValid()) {
        EXPECT_TRUE(display.viewFileBox()->isVisible());
        EXPECT_FALSE(display.labelWH()->isVisible());
        return;
    }
    EXPECT_FALSE(display.viewFileBox()->isVisible());
    EXPECT_TRUE(display.image()->isVisible());
    EXPECT_EQ(display.labelWH()->text(), sizeLabel(shownAs));
}


constexpr QRgb kTopLeftColour = qRgb(220, 180, 60);

// A legal picture of the size given, cheap to make: a few blocks of colour, which every format packs
// small and decodes at its usual cost a pixel.
QImage largePicture(const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(qRgb(40, 90, 150));
    QPainter painter(&image);
    painter.fillRect(QRect(QPoint(0, 0), size / 2), QColor(kTopLeftColour));
    painter.fillRect(QRect(QPoint(size.width() / 2, size.height() / 2), size / 2), QColor(30, 160, 70));
    return image;
}

} // namespace

TEST(HostilePictures, AreRefusedWhenAddedShownOrMadeIntoThumbnailsAndTheWindowAnswers) {
    TestProgram program;
    const QByteArray plain = testpics::encode(testpics::pattern(120, 90), "jpg");
    program.addPicture(QStringLiteral("0 plain"), plain, QStringLiteral("JPG"));
    program.start();
    // Every file is stored as it is; converting a BMP on the way in is tried below.
    program.form().CheckCompress().setChecked(false);
    QTemporaryDir files;
    const QList<testpics::HostilePicture> table = testpics::hostilePictures();
    for (const testpics::HostilePicture& h : table) {
        SCOPED_TRACE(h.what.toStdString());
        const QString path = files.filePath(h.name);
        ASSERT_TRUE(testpics::writeFile(path, h.bytes));
        // Added: stored as it is (a file that shows no picture is stored all the same), then shown.
        const int before = program.form().pictureList().combo()->count();
        program.dialogs.openAnswers.push_back(path);
        program.form().addSequence().CmdPicturesXraysOpen_Click();
        ASSERT_EQ(program.form().pictureList().combo()->count(), before + 1);
        ASSERT_EQ(program.form().pictureList().listText(), QFileInfo(h.name).completeBaseName());
        expectShown(program.form(), h.shownAs);
        // The window answers: the plain picture is shown as ever, then the new one again.
        const int added = program.form().pictureList().listIndex();
        program.form().pictureList().setListIndex(0);
        expectShown(program.form(), QSize(120, 90));
        program.form().pictureList().setListIndex(added);
        expectShown(program.form(), h.shownAs);
        program.dialogs.clear();
    }

    // A BMP to be converted to JPEG on the way in is not stored when it cannot be decoded.
    program.form().CheckCompress().setChecked(true);
    const int count = program.form().pictureList().combo()->count();
    const QString bmp = files.filePath(QStringLiteral("converted.bmp"));
    ASSERT_TRUE(testpics::writeFile(bmp, testpics::bmpRle8Full(10600, 10600)));
    program.dialogs.openAnswers.push_back(bmp);
    program.form().addSequence().CmdPicturesXraysOpen_Click();
    EXPECT_EQ(program.form().pictureList().combo()->count(), count);
    EXPECT_EQ(program.dialogs.messageTexts(), QStringList{bmp + QStringLiteral(" Empty or Not Found.")});

    // A page of thumbnails: an empty cell for each refused picture, a thumbnail for the others.
    ASSERT_LE(table.size() + 1, 24);
    Form28& page = program.openThumbnails(kPageWait);
    for (int k = 1; k <= int(table.size()) + 1; ++k) {
        const QString label = page.Label1(k)->text();
        SCOPED_TRACE(label.toStdString());
        const auto row = std::find_if(table.begin(), table.end(), [&](const testpics::HostilePicture& h) {
            return label.endsWith(QFileInfo(h.name).completeBaseName().left(15));
        });
        const bool shown = row == table.end() || row->shownAs.isValid();
        EXPECT_EQ(!page.Image1(k)->pixmap().isNull(), shown);
    }
}

TEST(LargePictures, AreShownAndMadeIntoThumbnails) {
    // One fixture a format: a 100-megapixel camera JPEG, a panorama PNG and a scanned TIFF.
    const struct {
        const char* name;
        const char* format;
        QSize size;
    } cases[] = {
        {"camera", "jpg", {11648, 8736}},
        {"panorama", "png", {12000, 8000}},
        {"scan", "tif", {9000, 9000}},
    };
    TestProgram program;
    for (const auto& c : cases)
        program.addPicture(QString::fromLatin1(c.name), testpics::encode(largePicture(c.size), c.format),
                           QString::fromLatin1(c.format).toUpper());
    program.start();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].name);
        program.form().pictureList().setListIndex(i);
        expectShown(program.form(), cases[i].size);
        // What is drawn comes from the picture: the blocks' colours, not an empty frame.
        const QImage drawn = program.form().pictureDisplay().image()->pixmap().toImage();
        QImage topLeft(1, 1, QImage::Format_RGB32);
        topLeft.fill(kTopLeftColour);
        EXPECT_LE(testpics::maxChannelDifference(drawn.copy(2, 2, 1, 1), topLeft), 4);
    }
    Form28& page = program.openThumbnails(kPageWait);
    for (int k = 1; k <= int(std::size(cases)); ++k)
        EXPECT_FALSE(page.Image1(k)->pixmap().isNull()) << k;
}

TEST(SlowPictures, EscapeGivesUpTheDecodeWhileTheWindowPaintsAndTakesNoOtherCommand) {
    TestProgram program;
    program.decoderProgram = QStringLiteral(DECODER_DOUBLE);
    program.addPicture(QStringLiteral("A plain"), testpics::encode(testpics::pattern(120, 90), "jpg"),
                       QStringLiteral("JPG"));
    program.addPicture(QStringLiteral("B stuck"), QByteArray("HANG"), QStringLiteral("JPG"));
    program.addPicture(QStringLiteral("C after"), testpics::encode(testpics::pattern(60, 40), "jpg"),
                       QStringLiteral("JPG"));
    program.start();
    Form1& form = program.form();
    PictureListPart& list = form.pictureList();
    list.setListIndex(0);
    expectShown(form, QSize(120, 90));

    // While the picture decodes: the frame is asked to paint, Next is clicked and the slide show
    // ticks (neither may start a command), and at last Escape is pressed.
    int paints = 0;
    struct PaintCounter : QObject {
        int& paints;
        explicit PaintCounter(int& p) : paints(p) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter(paints);
    form.pictureDisplay().frame()->installEventFilter(&counter);
    int paintsWhileDecoding = 0;
    QTimer::singleShot(150, &form, [&] { form.pictureDisplay().frame()->update(); });
    QTimer::singleShot(350, &form, [&] {
        paintsWhileDecoding = paints;
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("ComdADOMove2")), Qt::LeftButton);
        form.viewers().Timer3_Timer();
    });
    QTimer::singleShot(500, &form, [&] { QTest::keyClick(&form, Qt::Key_Escape); });
    list.setListIndex(1);

    EXPECT_GT(paintsWhileDecoding, 0);
    EXPECT_EQ(list.listIndex(), 1);
    EXPECT_TRUE(form.pictureDisplay().viewFileBox()->isVisible());
    EXPECT_TRUE(program.dialogs.messages.empty());
    // The window goes on: the next picture is shown by a fresh decoding process.
    list.setListIndex(2);
    expectShown(form, QSize(60, 40));
}
