// Photographs as phones, cameras and scanners write them, through the real windows: shown upright
// wherever they are drawn, copied and saved upright, kept byte for byte; today's formats added by
// Add Picture, dropping and pasting, shown, made into thumbnails and saved out under their usual
// endings; and an added picture shown without decoding it a second time.
#include "support/test_pictures.h"
#include "support/test_program.h"

#include "app/form1.h"
#include "app/picture_display_part.h"
#include "app/picture_list_part.h"
#include "db/data_control.h"
#include "db/record_set.h"
#include "db/thumbnail_store.h"
#include "imaging/decoder_process.h"
#include "imaging/picture_fitting.h"
#include "imaging/thumbnail_image.h"
#include "look/twips.h"
#include "pictures/add_sequence.h"
#include "pictures/picture_drop.h"
#include "pictures/picture_export.h"
#include "session/session.h"
#include "viewers/slide_show_window.h"
#include "viewers/thumbnail_rules.h"
#include "viewers/thumbnails_window.h"
#include "viewers/viewers_part.h"

#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

QString sizeLabel(const QSize& size) {
    return QStringLiteral(" %1 x %2 ").arg(size.width()).arg(size.height());
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// How a JPEG file says it is to be turned; none for a file that records nothing.
QImageIOHandler::Transformations recordedTurn(const QByteArray& jpeg) {
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, "jpeg").transformation();
}

struct StoredRecord {
    QString xtent;
    QByteArray bytes;
};
StoredRecord storedRecord(TestProgram& program, const QString& name) {
    db::RecordSet rs(program.session().Adodc3().store(), db::RecordSource::pictures(false));
    if (rs.recordCount() == 0 || !rs.find(db::Criterion::nameEquals(name))) return {};
    return {rs.value(QStringLiteral("PhotoXtent")).toString(), rs.getChunk(rs.actualSize(QStringLiteral("Photo")))};
}

// The size a picture of natural pixels takes in a cell of the thumbnails window.
QSize cellSize(const QSize& natural) {
    const QSize fitted = fitting::fit({twips(natural.width()), twips(natural.height())},
                                      {thumbs::kCellSize, thumbs::kCellSize});
    return {px(fitted.width()), px(fitted.height())};
}


} // namespace

// ---- upright ----

TEST(UprightPictures, EveryOrientationIsShownSizedCopiedSavedAndThumbnailedUpright) {
    TestProgram program;
    // Every corner differs; small enough to be shown at its own size everywhere but the thumbnails.
    const QImage asStored = testpics::blocks(120, 40);
    const QByteArray jpeg = testpics::encode(asStored, "jpg", 95);
    const QImage decoded = QImage::fromData(jpeg, "JPEG");
    std::vector<QByteArray> files;
    std::vector<qint64> ids;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        files.push_back(testpics::withExifOrientation(jpeg, orientation));
        ids.push_back(
            program.addPicture(QStringLiteral("Turned %1").arg(orientation), files.back(), QStringLiteral("JPG")));
    }
    program.start();
    QTemporaryDir saved;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QImage seen = testpics::seenAs(decoded, orientation);
        program.form().pictureList().setListIndex(orientation - 1);
        PictureDisplayPart& display = program.form().pictureDisplay();
        EXPECT_EQ(display.labelWH()->text(), sizeLabel(seen.size()));
        EXPECT_EQ(display.image()->size(), seen.size());
        EXPECT_LE(testpics::maxChannelDifference(display.image()->pixmap().toImage(), seen), 1);
        EXPECT_LE(testpics::maxChannelDifference(display.picture(), seen), 1);

        PictureExport& out = program.form().pictureExport();
        program.dialogs.messageAnswers.push_back(MsgResult::No);
        out.copyToClipboard();
        EXPECT_LE(testpics::maxChannelDifference(QGuiApplication::clipboard()->image(), seen), 1);

        // Save to JPG: upright pixels and no orientation left to turn them again.
        const QString jpg = saved.filePath(QStringLiteral("turned%1.jpg").arg(orientation));
        program.dialogs.saveAnswers.push_back(jpg);
        program.dialogs.messageAnswers.push_back(MsgResult::No);
        out.saveToJpg(100);
        const QByteArray written = readFile(jpg);
        EXPECT_EQ(recordedTurn(written), QImageIOHandler::TransformationNone);
        const QImage seenAsJpeg = QImage::fromData(testpics::encode(seen, "jpg", 100), "JPEG");
        EXPECT_LE(testpics::maxChannelDifference(QImage::fromData(written, "JPEG"), seenAsJpeg), 2);
        // Save to File: the stored bytes, tag and all.
        const QString file = saved.filePath(QStringLiteral("turned%1.jpg.copy").arg(orientation));
        program.dialogs.saveAnswers.push_back(file);
        program.dialogs.messageAnswers.push_back(MsgResult::No);
        out.saveToFile(false);
        EXPECT_EQ(readFile(file), files[std::size_t(orientation - 1)]);

        // Full screen.
        program.form().viewers().CmdPicturesXraysZoom_Click(1);
        Form27* fullScreen = program.form().viewers().slideShowWindow();
        ASSERT_TRUE(fullScreen);
        EXPECT_EQ(fullScreen->Image1()->size(), seen.size());
        fullScreen->close();
    }
    EXPECT_EQ(storedRecord(program, QStringLiteral("Turned 6")).bytes, files[5]);

    // The thumbnails, made upright and kept so.
    Form28& page = program.openThumbnails();
    for (int k = 1; k <= 8; ++k) {
        SCOPED_TRACE(k);
        const QSize seen = testpics::seenAs(decoded, k).size();
        EXPECT_EQ(page.Image1(k)->size(), cellSize(seen));
        const auto kept = program.openPictureDb()->findThumbnail(ids[std::size_t(k - 1)]);
        ASSERT_TRUE(kept);
        EXPECT_EQ(QSize(kept->width, kept->height), seen);
    }
}

// ---- today's formats ----

namespace {

struct TodaysFile {
    const char* name;
    QByteArray bytes;
    const char* storedType;
    const char* ending; // what Save to File proposes
};

// One file of each of today's formats, of picture.
std::vector<TodaysFile> todaysFiles(const QImage& picture) {
    return {
        {"photo.jpeg", testpics::encode(picture, "jpg", 95), "PEG", "jpeg"},
        {"scan.tiff", testpics::encode(picture, "tiff"), "IFF", "tiff"},
        {"web.webp", testpics::encode(picture, "webp", 90), "EBP", "webp"},
        {"phone.heic", testpics::encodeHeif(picture, "heic"), "EIC", "heic"},
        {"camera.heif", testpics::encodeHeif(picture, "heic"), "EIF", "heif"},
        {"new.avif", testpics::encodeHeif(picture, "avif"), "VIF", "avif"},
    };
}

} // namespace

TEST(TodaysFormats, AreAddedShownThumbnailedAndSavedOutUnderTheirUsualEndings) {
    const QImage picture = testpics::ramp(64, 48);
    TestProgram program;
    program.start();
    program.form().CheckCompress().setChecked(true); // stored as they are all the same: none is a BMP
    QTemporaryDir files;
    for (const TodaysFile& f : todaysFiles(picture)) {
        SCOPED_TRACE(f.name);
        ASSERT_FALSE(f.bytes.isEmpty()) << testpics::heifEncoderMissing(f.storedType[0] == 'V' ? "avif" : "heic").toStdString();
        const QString path = files.filePath(QString::fromLatin1(f.name));
        ASSERT_TRUE(testpics::writeFile(path, f.bytes));
        const QString name = QFileInfo(path).completeBaseName();
        program.dialogs.openAnswers.push_back(path);
        program.form().addSequence().CmdPicturesXraysOpen_Click();
        EXPECT_TRUE(program.dialogs.messages.empty());
        ASSERT_EQ(program.form().pictureList().listText(), name);
        const StoredRecord stored = storedRecord(program, name);
        EXPECT_EQ(stored.xtent, QLatin1String(f.storedType));
        EXPECT_EQ(stored.bytes, f.bytes);

        PictureDisplayPart& display = program.form().pictureDisplay();
        EXPECT_FALSE(display.viewFileBox()->isVisible());
        EXPECT_EQ(display.labelWH()->text(), sizeLabel(picture.size()));
        EXPECT_LE(testpics::maxChannelDifference(display.picture(), picture), 16);
        const qint64 id = program.session().Adodc3().recordset().currentId();
        EXPECT_TRUE(program.openPictureDb()->findThumbnail(id)) << "kept when added";

        // Save to File proposes the usual ending and writes the file as it was added.
        const QString out = files.filePath(QStringLiteral("out-") + QString::fromLatin1(f.name));
        program.dialogs.saveAnswers.push_back(out);
        program.dialogs.messageAnswers.push_back(MsgResult::No);
        program.form().pictureExport().saveToFile(false);
        ASSERT_EQ(program.dialogs.saveRequests.size(), 1u);
        EXPECT_EQ(program.dialogs.saveRequests[0],
                  std::make_pair(name + QLatin1Char('.') + QLatin1String(f.ending), QString::fromLatin1(f.ending)));
        EXPECT_EQ(readFile(out), f.bytes);
        // Save to JPG writes the shown picture.
        const QString jpg = files.filePath(name + QStringLiteral(".jpg"));
        program.dialogs.saveAnswers.push_back(jpg);
        program.dialogs.messageAnswers.push_back(MsgResult::No);
        program.form().pictureExport().saveToJpg(100);
        EXPECT_LE(testpics::maxChannelDifference(QImage::fromData(readFile(jpg), "JPEG"), picture), 20);
        program.dialogs.clear();
    }
    // The page of thumbnails shows each.
    Form28& page = program.openThumbnails();
    for (int k = 1; k <= 6; ++k)
        EXPECT_EQ(page.Image1(k)->size(), cellSize(picture.size())) << k;
}

TEST(TodaysFormats, DroppedTogetherAreAllAdded) {
    const QImage picture = testpics::ramp(64, 48);
    TestProgram program;
    program.start();
    QTemporaryDir files;
    QList<QUrl> urls;
    for (const TodaysFile& f : todaysFiles(picture)) {
        const QString path = files.filePath(QString::fromLatin1(f.name));
        ASSERT_TRUE(testpics::writeFile(path, f.bytes));
        urls.append(QUrl::fromLocalFile(path));
    }
    program.form().pictureDrop().dropFiles(urls);
    EXPECT_EQ(program.session().Adodc3().recordset().recordCount(), 6);
    ASSERT_EQ(program.dialogs.messages.size(), 1u);
    EXPECT_EQ(program.dialogs.messages[0].icon, MsgIcon::Information) << program.dialogs.messageTexts()[0].toStdString();
    EXPECT_EQ(program.form().pictureDisplay().labelWH()->text(), sizeLabel(picture.size()));
}

TEST(TodaysFormats, PastedAsTheClipboardNamesThemAndNeverAsTheirContentClaims) {
    const QImage picture = testpics::ramp(64, 48);
    const struct {
        const char* what;
        const char* mimeType;
        QByteArray data;
        bool added;
    } cases[] = {
        {"a WebP picture", "image/webp", testpics::encode(picture, "webp", 100), true},
        {"a HEIC picture", "image/heic", testpics::encodeHeif(picture, "heic"), true},
        {"an AVIF picture", "image/avif", testpics::encodeHeif(picture, "avif"), true},
        {"a PNG called WebP", "image/webp", testpics::encode(picture, "png"), false},
        {"a JPEG called HEIC", "image/heic", testpics::encode(picture, "jpg"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.data.isEmpty());
        TestProgram program;
        program.start();
        auto* mime = new QMimeData;
        mime->setData(QLatin1String(c.mimeType), c.data);
        QGuiApplication::clipboard()->setMimeData(mime);
        program.form().CheckCompress().setChecked(false);
        program.dialogs.inputAnswers.push_back(QStringLiteral("pasted"));
        program.form().addSequence().pastePicture();
        EXPECT_EQ(program.session().Adodc3().recordset().recordCount(), c.added ? 1 : 0);
        if (c.added) {
            EXPECT_EQ(storedRecord(program, QStringLiteral("pasted")).xtent, QStringLiteral("BMP"));
            EXPECT_EQ(program.form().pictureDisplay().labelWH()->text(), sizeLabel(picture.size()));
        } else {
            EXPECT_EQ(program.dialogs.messageTexts(), QStringList{QStringLiteral("There is No Valid Picture Data on the Clipboard")});
        }
    }
    QGuiApplication::clipboard()->clear();
}

// ---- adding is close to copying ----

TEST(AddedPictures, AreDecodedOnceForBothDisplaysOfTheAdd) {
    TestProgram program;
    program.start();
    program.form().CheckCompress().setChecked(false); // stored as they are, shown as they were read
    QTemporaryDir files;
    const QImage picture = testpics::pattern(900, 700);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"first.bmp", testpics::encode(picture, "bmp")},
        {"second.jpg", testpics::encode(picture, "jpg", 95)},
    };
    imaging::DecoderProcess& decoder = program.module().pictureLoader().decoder();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = files.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(testpics::writeFile(path, c.bytes));
        const int before = decoder.decodesSent();
        program.dialogs.openAnswers.push_back(path);
        program.form().addSequence().CmdPicturesXraysOpen_Click();
        ASSERT_EQ(program.form().pictureList().listText(), QFileInfo(path).completeBaseName());
        // Shown while it is added and once it is selected from one decode: what the re-listing shows
        // of the other pictures was made ready before.
        EXPECT_EQ(program.form().pictureDisplay().labelWH()->text(), sizeLabel(picture.size()));
        EXPECT_EQ(decoder.decodesSent(), before + 1);
        // The whole picture, for a command that takes it out, is decoded when one asks.
        EXPECT_EQ(program.form().pictureDisplay().picture().size(), picture.size());
    }
}
