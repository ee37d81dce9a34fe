// The thumbnail store in use: a thumbnail kept when a picture is added, made when first needed,
// gone with its picture and kept by compaction; the thumbnails window drawn from it.
#include "session/session.h"
#include "support/test_pictures.h"
#include "support/test_program.h"

#include "app/form1.h"
#include "app/picture_list_part.h"
#include "db/connection.h"
#include "db/data_control.h"
#include "db/database_files.h"
#include "db/statement.h"
#include "db/thumbnail_store.h"
#include "imaging/picture_fitting.h"
#include "imaging/picture_loader.h"
#include "imaging/processing_host.h"
#include "imaging/thumbnail_image.h"
#include "look/look.h"
#include "look/twips.h"
#include "pictures/add_sequence.h"
#include "pictures/picture_commands.h"
#include "viewers/thumbnail_rules.h"
#include "viewers/thumbnails_window.h"
#include "viewers/viewers_part.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Pictures told apart by their blue, with a smooth ramp that survives scaling and JPEG alike.
QImage tinted(const QSize& size, int blue) {
    QImage img = testpics::ramp(size.width(), size.height());
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            line[x] = qRgb(qRed(line[x]), qGreen(line[x]), blue);
    }
    return img;
}

// Half transparent: its left half shows what lies beneath.
QImage halfTransparent(const QSize& size, int blue) {
    QImage img = tinted(size, blue).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width() / 2; ++x)
            img.setPixel(x, y, qRgba(255, 255, 255, 0));
    return img;
}

// How a picture looks in a cell of the thumbnails window: fitted by its natural size, laid over
// the grid's colour.
QImage expectedCell(const QImage& picture, const QSize& shown) {
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(look::kPanel);
    QPainter(&flat).drawImage(0, 0, picture);
    return flat.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QRect expectedPlace(int k, const QSize& natural) {
    const QSize fitted = fitting::fit({twips(natural.width()), twips(natural.height())},
                                      {thumbs::kCellSize, thumbs::kCellSize});
    const QRect place = thumbs::thumbnailRect(k, fitted);
    return twRect(place.x(), place.y(), place.width(), place.height());
}

// The mean difference of the colour channels of two pictures; 255 when their sizes differ.
double meanDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return 255;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
                   std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    return sum / (3.0 * x.width() * x.height());
}

// What a thumbnail may differ from its picture by, on average, after JPEG and two scalings; the
// pictures of a test differ by at least 40 in blue everywhere.
constexpr double kTolerance = 5;

std::optional<db::Thumbnail> stored(const TestProgram& program, qint64 id) {
    return program.openPictureDb()->findThumbnail(id);
}

qint64 idOf(TestProgram& program, const QString& name) {
    db::RecordSet rs(program.openPictureDb(), db::RecordSource::pictures(false));
    return rs.recordCount() > 0 && rs.find(db::Criterion::nameEquals(name)) ? rs.currentId() : 0;
}

// Reads stored thumbnails as the program does, through a decoding process of the test's own.
imaging::PictureLoader& thumbnailReader() {
    static imaging::ProcessingHost host;
    static imaging::PictureLoader loader(host);
    return loader;
}

// The store holds the thumbnail of a picture: its natural size, and a thumbnail that looks like it.
void expectKept(const TestProgram& program, qint64 id, const QImage& picture, const std::string& what) {
    const auto found = stored(program, id);
    ASSERT_TRUE(found) << what;
    EXPECT_EQ(QSize(found->width, found->height), picture.size()) << what;
    const QImage thumbnail = imaging::readThumbnail(thumbnailReader(), found->jpeg, picture.size());
    ASSERT_FALSE(thumbnail.isNull()) << what;
    EXPECT_EQ(thumbnail.size(), imaging::thumbnailSize(picture.size())) << what;
    EXPECT_LE(meanDifference(thumbnail, expectedCell(picture, thumbnail.size())), kTolerance) << what;
}


void closeThumbnails(TestProgram& program) {
    program.module().thumbnailsWindow()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return !program.module().thumbnailsWindow() && program.module().mainWindow() &&
               program.module().mainWindow()->isVisible();
    }));
}

// What a page shows, cell by cell.
struct Cell {
    QString label;
    bool shown;
    QRect place;
    QImage image;
    bool operator==(const Cell&) const = default;
};
std::vector<Cell> cellsOf(const Form28& w) {
    std::vector<Cell> cells;
    for (int k = 1; k <= thumbs::kCells; ++k) {
        const QLabel* image = w.Image1(k);
        cells.push_back({w.Label1(k)->isVisible() ? w.Label1(k)->text() : QString(), image->isVisible(),
                         image->isVisible() ? image->geometry() : QRect(),
                         image->isVisible() ? image->pixmap().toImage() : QImage()});
    }
    return cells;
}

// Each cell shows its picture, in its place, from position 1.
void expectPage(const std::vector<Cell>& cells, const std::vector<QImage>& pictures,
                const std::string& what) {
    for (int k = 1; k <= thumbs::kCells; ++k) {
        const Cell& c = cells[size_t(k - 1)];
        if (k > int(pictures.size())) {
            EXPECT_FALSE(c.shown) << what << ", cell " << k;
            continue;
        }
        const QImage& picture = pictures[size_t(k - 1)];
        EXPECT_TRUE(c.label.startsWith(QStringLiteral("%1-").arg(k))) << what << ", cell " << k;
        ASSERT_TRUE(c.shown) << what << ", cell " << k;
        EXPECT_EQ(c.place, expectedPlace(k, picture.size())) << what << ", cell " << k;
        EXPECT_LE(meanDifference(c.image, expectedCell(picture, c.place.size())), kTolerance)
            << what << ", cell " << k;
    }
}

} // namespace

TEST(ThumbnailStore, KeptWhenAddedGoneWithItsPictureKeptByCompaction) {
    TestProgram program;
    program.start();
    QTemporaryDir sources;
    const QImage jpegPicture = tinted({600, 300}, 40), pngPicture = halfTransparent({40, 30}, 120),
                 pasted = tinted({300, 500}, 200);
    struct Added {
        const char* name;
        QImage picture;
        std::function<void()> add;
    };
    const Added added[] = {
        {"wide", jpegPicture,
         [&] {
             const QString path = sources.filePath(QStringLiteral("wide.jpg"));
             ASSERT_TRUE(testpics::writeFile(path, testpics::encode(jpegPicture, "jpg", 95)));
             program.dialogs.openAnswers.push_back(path);
             program.form().addSequence().CmdPicturesXraysOpen_Click();
         }},
        {"small", pngPicture,
         [&] {
             const QString path = sources.filePath(QStringLiteral("small.png"));
             ASSERT_TRUE(testpics::writeFile(path, testpics::encode(pngPicture, "png")));
             program.dialogs.openAnswers.push_back(path);
             program.form().addSequence().CmdPicturesXraysOpen_Click();
         }},
        {"pasted", pasted,
         [&] {
             QGuiApplication::clipboard()->setImage(pasted);
             program.dialogs.inputAnswers.push_back(QStringLiteral("pasted"));
             program.form().addSequence().pastePicture();
         }},
    };
    std::map<std::string, qint64> ids;
    for (const Added& a : added) {
        a.add();
        ids[a.name] = idOf(program, QString::fromLatin1(a.name));
        ASSERT_NE(ids[a.name], 0) << a.name;
        expectKept(program, ids[a.name], a.picture, a.name);
    }
    EXPECT_TRUE(program.dialogs.messages.empty());

    program.form().pictureList().setListIndex(1); // small
    program.form().pictureCommands().CmdPicturesXraysCut_Click();
    EXPECT_FALSE(stored(program, ids["small"]));

    const auto before = stored(program, ids["wide"]);
    program.module().CompactPictureDatabase();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const Module1& m = program.module();
            return m.mainWindow() && m.mainWindow()->isVisible() && !m.compactionWindow();
        },
        10000));
    EXPECT_EQ(program.dialogs.messages.size(), 1u) << "only the question whether to remove";
    ASSERT_TRUE(stored(program, ids["wide"]));
    EXPECT_EQ(stored(program, ids["wide"])->jpeg, before->jpeg);
    expectKept(program, ids["pasted"], pasted, "pasted, after compaction");
    EXPECT_FALSE(stored(program, ids["small"]));
}

// A page made from the pictures, and the same page drawn from the store once their bytes are gone,
// show the same cells, places, labels and pictures.
TEST(ThumbnailStore, PageFromTheStoreMatchesThePageFromThePictures) {
    TestProgram program;
    const QSize shapes[] = {{600, 300}, {50, 80}, {300, 150}, {90, 1200}, {1500, 1500}, {20, 20}};
    std::vector<QImage> pictures;
    std::vector<qint64> ids;
    for (int i = 0; i < 26; ++i) {
        const bool png = i % 5 == 4;
        pictures.push_back(png ? halfTransparent(shapes[i % 6], 40 * (i % 6))
                               : tinted(shapes[i % 6], 40 * (i % 6)));
        ids.push_back(program.addPicture(QStringLiteral("Picture %1").arg(i + 1),
                                         testpics::encode(pictures.back(), png ? "png" : "jpg", 95),
                                         png ? QStringLiteral("PNG") : QStringLiteral("JPG")));
    }
    program.start();
    for (const qint64 id : ids)
        ASSERT_FALSE(stored(program, id)) << "no thumbnail yet";

    Form28& first = program.openThumbnails();
    const std::vector<Cell> fromPictures = cellsOf(first);
    pictures.resize(thumbs::kCells);
    expectPage(fromPictures, pictures, "made from the pictures");
    closeThumbnails(program);
    for (int i = 0; i < 26; ++i) {
        if (i < thumbs::kCells)
            expectKept(program, ids[size_t(i)], pictures[size_t(i)], "cell " + std::to_string(i + 1));
        else
            EXPECT_FALSE(stored(program, ids[size_t(i)])) << "not on the page, not made";
    }

    for (const qint64 id : ids)
        program.replacePictureBytes(id, {});
    const std::vector<Cell> fromStore = cellsOf(program.openThumbnails());
    EXPECT_TRUE(fromStore == fromPictures);
    expectPage(fromStore, pictures, "drawn from the store");
    EXPECT_TRUE(program.dialogs.messages.empty());
}

// A damaged thumbnail is made again from its picture, never shown broken.
TEST(ThumbnailStore, DamagedThumbnailIsMadeAgainFromThePicture) {
    TestProgram program;
    const QImage picture = tinted({600, 300}, 90);
    const QByteArray good = imaging::makeThumbnail(picture, picture.size(), look::kPanel);
    const std::pair<const char*, QByteArray> damage[] = {
        {"not a picture", "these bytes are no JPEG"},
        {"cut short", good.left(good.size() / 2)},
        {"another size", testpics::encode(tinted({64, 64}, 90), "jpg")},
        {"empty", QByteArray()},
    };
    std::vector<qint64> ids;
    for (const auto& [what, bytes] : damage) {
        ids.push_back(
            program.addPicture(QString::fromLatin1(what), testpics::encode(picture, "jpg", 95), "JPG"));
        program.openPictureDb()->putThumbnails({{ids.back(), {600, 300, bytes}}});
    }
    program.start();
    const std::vector<Cell> cells = cellsOf(program.openThumbnails());
    expectPage(cells, std::vector<QImage>(std::size(damage), picture), "damaged thumbnails");
    for (size_t i = 0; i < ids.size(); ++i)
        expectKept(program, ids[i], picture, damage[i].first);
    EXPECT_TRUE(program.dialogs.messages.empty());
}

// A photograph its camera recorded as turned: earlier builds kept its thumbnail on its side, with the
// stored size. Such a thumbnail is made again, upright, and kept so.
TEST(ThumbnailStore, ThumbnailKeptOnItsSideByAnEarlierBuildIsMadeAgainUpright) {
    TestProgram program;
    const QImage asStored = tinted({600, 300}, 120);
    const QImage seen = testpics::seenAs(asStored, 6);
    const qint64 id = program.addPicture(
        QStringLiteral("phone"), testpics::withExifOrientation(testpics::encode(asStored, "jpg", 95), 6), "JPG");
    // As an earlier build kept it: the stored picture made small, a plain JPEG, the stored size.
    const QSize sideways = imaging::thumbnailSize(asStored.size());
    program.openPictureDb()->putThumbnails(
        {{id, {600, 300, testpics::encode(expectedCell(asStored, sideways), "jpg", 85)}}});
    program.start();
    const std::vector<Cell> cells = cellsOf(program.openThumbnails());
    expectPage(cells, {seen}, "made again upright");
    expectKept(program, id, seen, "kept upright");
    EXPECT_TRUE(imaging::isUprightThumbnail(stored(program, id)->jpeg));
}

// A file of an earlier build gets the table when it is opened; its pictures get their thumbnails
// when the thumbnails window first needs them.
TEST(ThumbnailStore, MadeWhenFirstNeededForAnEarlierFile) {
    FILE_STORE_ONLY("a file an earlier build made");
    TestProgram program(false, TestProgram::Keys::Older);
    const QString path = db::files::pictureDatabasePath(program.folder());
    ASSERT_TRUE(QFile::copy(QStringLiteral(FIXTURES_DIR "/earlier_build.mdb"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    program.setPictureOption(2, QString()); // no user password to ask for
    const QImage picture = tinted({400, 200}, 160);
    const qint64 added = program.addPicture("added", testpics::encode(picture, "jpg", 95), "JPG");
    program.start();
    const std::vector<Cell> cells = cellsOf(program.openThumbnails());
    // The earlier file's five records hold bytes that are no picture: empty cells with their labels.
    for (int k = 1; k <= 5; ++k) {
        EXPECT_FALSE(cells[size_t(k - 1)].shown) << k;
        EXPECT_FALSE(stored(program, k)) << k;
    }
    EXPECT_TRUE(cells[5].label.startsWith(QStringLiteral("6-added")));
    EXPECT_EQ(cells[5].place, expectedPlace(6, picture.size()));
    expectKept(program, added, picture, "added to the earlier file");
}
