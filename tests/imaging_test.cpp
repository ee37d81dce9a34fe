// Picture decoding: which route a name takes, what each route reads, how failures and hostile
// headers end, thumbnails, decoding from two threads, ImageMagick's temporary files, and the JPEG
// writer.
#include "imaging/format_rule.h"
#include "imaging/gif_structure.h"
#include "imaging/jpeg_writer.h"
#include "imaging/magick_decode.h"
#include "imaging/picture_loader.h"
#include "imaging/processing_host.h"
#include "imaging/resource_limits.h"
#include "support/test_pictures.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

using imaging::PictureLoader;
using imaging::ProcessingHost;

namespace {

using Encoder = std::function<QByteArray(const QImage&)>;
using Reduction = std::function<QImage(const QImage&)>;

QImage unchanged(const QImage& img) {
    return img.convertToFormat(QImage::Format_ARGB32);
}

QByteArray asPng(const QImage& img) {
    return testpics::encode(img, "png");
}

QByteArray asBmp(const QImage& img) {
    return testpics::encode(img, "bmp");
}

QByteArray asJpeg(const QImage& img) {
    return testpics::encode(img, "jpg", 95);
}

QByteArray asProgressiveJpeg(const QImage& img) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    writer.setProgressiveScanWrite(true);
    writer.write(img);
    return out;
}

// A JPEG carrying a complete little JPEG (end marker included) in a Photoshop segment, as
// cameras and editors embed thumbnails.
QByteArray withThumbnail(const QByteArray& jpeg) {
    return testpics::withJpegSegment(jpeg, 0xed, asJpeg(testpics::pattern(8, 8)));
}

// A picture with a see-through gradient, to check that alpha survives the Magick route.
QImage translucent(int w, int h) {
    QImage img = testpics::pattern(w, h).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), (x * 255) / (w - 1));
    }
    return img;
}

class ImagingTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString path(const QString& name) const { return dir_.filePath(name); }

    QString write(const QString& name, const QByteArray& bytes) {
        const QString p = path(name);
        EXPECT_TRUE(testpics::writeFile(p, bytes)) << p.toStdString();
        return p;
    }

    QTemporaryDir dir_;
    ProcessingHost host_;
    PictureLoader loader_{host_};
};

TEST(FormatRule, DecidesByTheLastThreeCharacters) {
    const struct {
        const char* name;
        bool control;
        const char* extension;
    } cases[] = {
        {"x.TIF", true, "tif"},
        {"a.tiff", false, "iff"},
        {"pic.wbmp", true, "bmp"},
        {"PIC.WBMP", true, "bmp"},
        {"photo.png", true, "png"},
        {"photo.jpg", false, "jpg"},
        {"x.jpeg", false, "peg"},
        {"picture", false, "ure"},
        {"", false, ""},
        {"ab", false, "ab"},
        {"tga", true, "tga"},
        {"scan.Pcx", true, "pcx"},
        {"C:/pics/a.psp", true, "psp"},
        {"x.icb", true, "icb"},
        {"x.vda", true, "vda"},
        {"x.vst", true, "vst"},
        {"x.pbm", true, "pbm"},
        {"x.pgm", true, "pgm"},
        {"x.ppm", true, "ppm"},
        {"x.pcd", true, "pcd"},
        {"x.psd", true, "psd"},
        {"x.sgi", true, "sgi"},
        {"backup_png", true, "png"},
        {"x.bmp", false, "bmp"},
        {"x.gif", false, "gif"},
        {"x.wmf", false, "wmf"},
        {"x.emf", false, "emf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(imaging::isDecodedByMagick(QString::fromUtf8(c.name)), c.control);
        EXPECT_EQ(imaging::lowerExtension(QString::fromUtf8(c.name)), QString::fromUtf8(c.extension));
    }
}

TEST(FormatRule, PicksTheMagickCoderFromTheName) {
    const struct {
        const char* name;
        const char* coder;
    } cases[] = {
        {"a.TIF", "TIFF"}, {"a.icb", "TGA"}, {"a.vda", "TGA"}, {"a.vst", "TGA"},   {"a.tga", "TGA"},
        {"a.pbm", "PBM"},  {"a.pgm", "PGM"}, {"a.ppm", "PPM"}, {"a.pcd", "PCD"},   {"a.pcx", "PCX"},
        {"a.png", "PNG"},  {"a.psd", "PSD"}, {"a.sgi", "SGI"}, {"a.wbmp", "WBMP"}, {"a.wmf", "WMF"},
        {"a.psp", ""},     {"a.bmp", ""},    {"a.jpg", ""},    {"a.emf", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(imaging::magickCoderFor(QString::fromUtf8(c.name)), QString::fromUtf8(c.coder));
    }
}

TEST(ProcessingHostTexts, AreTheMessageBoxTexts) {
    EXPECT_EQ(ProcessingHost::loadFailedText(), QStringLiteral("This file format is not supported"));
    EXPECT_EQ(ProcessingHost::loadFailedTitle(), QStringLiteral("Unable to open file"));
}

TEST_F(ImagingTest, MagickRouteDecodesEachFormat) {
    const QImage colour = testpics::pattern(37, 23);
    const struct {
        const char* name;
        QImage source;
        Encoder encode;
        Reduction expected;
    } cases[] = {
        {"scan.tif", colour, testpics::encodeTiff, unchanged},
        {"scan.pcx", colour, testpics::encodePcx, unchanged},
        {"scan.tga", colour, testpics::encodeTga, unchanged},
        {"scan.icb", colour, testpics::encodeTga, unchanged},
        {"scan.vda", colour, testpics::encodeTga, unchanged},
        {"scan.vst", colour, testpics::encodeTga, unchanged},
        {"scan.png", colour, asPng, unchanged},
        {"alpha.png", translucent(37, 23), asPng, unchanged},
        {"scan.ppm", colour, testpics::encodePpm, unchanged},
        {"scan.pgm", colour, testpics::encodePgm, testpics::toGray},
        {"scan.pbm", colour, testpics::encodePbm, testpics::toBilevel},
        {"scan.wbmp", colour, testpics::encodeWbmp, testpics::toBilevel},
        {"scan.sgi", colour, testpics::encodeSgi, unchanged},
        {"scan.psd", colour, testpics::encodePsd, unchanged},
    };
    QSignalSpy failures(&host_, &ProcessingHost::loadFailed);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        const QByteArray bytes = c.encode(c.source);
        const QImage expected = c.expected(c.source);

        const QImage fromFile = loader_.loadFile(write(name, bytes));
        EXPECT_EQ(fromFile.size(), c.source.size());
        EXPECT_EQ(testpics::maxChannelDifference(fromFile, expected), 0);

        const QImage fromBytes = loader_.loadBytes(bytes, QFileInfo(name).suffix());
        EXPECT_EQ(testpics::maxChannelDifference(fromBytes, expected), 0);
    }
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(ImagingTest, QtRouteDecodesByContent) {
    const QImage colour = testpics::pattern(37, 23);
    const QImage solid = testpics::blocks(37, 23);
    const struct {
        const char* name;
        QImage source;
        Encoder encode;
        int tolerance;
    } cases[] = {
        {"photo.bmp", colour, asBmp, 0},
        {"photo.dib", colour, asBmp, 0},
        {"photo.jpg", testpics::ramp(37, 23), asJpeg, 12},
        {"progressive.jpg", testpics::ramp(37, 23), asProgressiveJpeg, 12},
        {"thumbnail.jpg", testpics::ramp(37, 23), [](const QImage& i) { return withThumbnail(asJpeg(i)); },
         12},
        {"trailer.jpg", testpics::ramp(37, 23), [](const QImage& i) { return asJpeg(i) + "trailing bytes"; },
         12},
        {"anim.gif", solid, testpics::encodeGif, 0},
        {"really-a-bmp.jpg", colour, asBmp, 0},
        {"really-a-gif.bmp", solid, testpics::encodeGif, 0},
        {"no-extension", colour, asBmp, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        const QByteArray bytes = c.encode(c.source);
        EXPECT_LE(testpics::maxChannelDifference(loader_.loadFile(write(name, bytes)), c.source),
                  c.tolerance);
        EXPECT_LE(
            testpics::maxChannelDifference(loader_.loadBytes(bytes, QFileInfo(name).suffix()), c.source),
            c.tolerance);
    }
}

TEST_F(ImagingTest, HostIsCreatedByTheFirstMagickConversionOnly) {
    const QImage picture = testpics::pattern(16, 16);
    ASSERT_FALSE(loader_.loadFile(write("a.bmp", asBmp(picture))).isNull());
    ASSERT_FALSE(loader_.loadBytes(asJpeg(picture), "jpg").isNull());
    EXPECT_FALSE(host_.isCreated());

    ASSERT_FALSE(loader_.loadFile(write("a.tga", testpics::encodeTga(picture))).isNull());
    EXPECT_TRUE(host_.isCreated());
    host_.ensureCreated();
    EXPECT_TRUE(host_.isCreated());

    ProcessingHost other;
    PictureLoader otherLoader(other);
    ASSERT_FALSE(otherLoader.loadBytes(testpics::encodeTga(picture), "vst").isNull());
    EXPECT_TRUE(other.isCreated());
}

TEST_F(ImagingTest, MagickFailuresAreReported) {
    const QByteArray tiff = testpics::encodeTiff(testpics::pattern(20, 20));
    QByteArray scrambled = tiff;
    for (int i = 8; i < 140; ++i)
        scrambled[i] = char(0xa5 ^ i);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"truncated.tif", tiff.left(60)},
        {"scrambled.tif", scrambled},
        {"notes.tif", QByteArray("Shopping list: eggs, milk, film.\n")},
        {"paint.psp", QByteArray("Paint Shop Pro Image File\n\x1a\0\0\0\0\0", 32)},
        {"empty.pcx", QByteArray()},
        {"missing.tga", QByteArray()}, // never written
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        const QString file = name.startsWith("missing") ? path(name) : write(name, c.bytes);
        ProcessingHost host;
        PictureLoader loader(host);
        QSignalSpy failures(&host, &ProcessingHost::loadFailed);

        EXPECT_TRUE(loader.loadFile(file).isNull());
        EXPECT_TRUE(host.isCreated());
        ASSERT_EQ(failures.size(), 1);
        EXPECT_EQ(failures.at(0).at(0).toString(), file);

        QSize natural(1, 1);
        EXPECT_TRUE(loader.loadScaled(file, QSize(64, 64), &natural).isNull());
        EXPECT_FALSE(natural.isValid());
        EXPECT_TRUE(loader.loadBytes(c.bytes, name).isNull());
        EXPECT_EQ(failures.size(), 3);
    }
}

TEST_F(ImagingTest, CoderComesFromTheNameNotTheContent) {
    const QImage picture = testpics::pattern(24, 18);
    const struct {
        const char* what;
        QByteArray bytes;
        const char* rightName;
        const char* wrongName;
    } cases[] = {
        {"png", asPng(picture), "x.png", "x.tga"},
        {"tga", testpics::encodeTga(picture), "x.tga", "x.png"},
        {"tiff", testpics::encodeTiff(picture), "x.tif", "x.pcx"},
        {"psd", testpics::encodePsd(picture), "x.psd", "x.tif"},
        {"jpeg", asJpeg(picture), "x.jpg", "x.tif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(loader_.loadBytes(c.bytes, c.rightName).isNull());
        EXPECT_TRUE(loader_.loadFile(write(c.wrongName, c.bytes)).isNull());
        EXPECT_TRUE(loader_.loadBytes(c.bytes, c.wrongName).isNull());
    }
}

TEST_F(ImagingTest, QtRouteFailuresReturnNullQuietly) {
    const QByteArray jpeg = asJpeg(testpics::pattern(64, 48));
    const QByteArray progressive = asProgressiveJpeg(testpics::pattern(64, 48));
    // An enhanced metafile's header record: type 1, 108 bytes long, " EMF" at offset 40.
    QByteArray emfHeader(108, '\0');
    emfHeader[0] = 1;
    emfHeader[4] = 108;
    emfHeader.replace(40, 4, " EMF");
    QByteArray damagedJpeg = jpeg;
    for (int i = 2; i < 200 && i < damagedJpeg.size(); ++i)
        damagedJpeg[i] = char(0x5a ^ i);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"truncated.jpg", jpeg.left(150)},
        {"cut-in-scan.jpg", jpeg.left(jpeg.size() * 3 / 5)},
        {"no-end.jpg", jpeg.chopped(2)},
        {"cut-progressive.jpg", progressive.left(progressive.size() * 3 / 5)},
        {"cut-with-thumbnail.jpg", withThumbnail(jpeg).chopped(40)},
        {"damaged.jpg", damagedJpeg},
        {"truncated.bmp", asBmp(testpics::pattern(10, 10)).left(20)},
        {"letter.txt", QByteArray("Dear Sir,\nplease find the pictures enclosed.\n")},
        {"letter.jpg", QByteArray("Dear Sir,\nplease find the pictures enclosed.\n")},
        {"drawing.emf", emfHeader},
        {"empty.gif", QByteArray()},
        {"missing.jpg", QByteArray()}, // never written
    };
    QSignalSpy failures(&host_, &ProcessingHost::loadFailed);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        const QString file = name.startsWith("missing") ? path(name) : write(name, c.bytes);
        EXPECT_TRUE(loader_.loadFile(file).isNull());
        EXPECT_TRUE(loader_.loadBytes(c.bytes, name).isNull());
        QSize natural(1, 1);
        EXPECT_TRUE(loader_.loadScaled(file, QSize(32, 32), &natural).isNull());
        EXPECT_FALSE(natural.isValid());
    }
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_FALSE(host_.isCreated());
}

TEST_F(ImagingTest, WindowsMetafileIsRenderedByMagick) {
    const QImage image =
        loader_.loadFile(write("drawing.wmf", testpics::wmfRectangle(120, 80, qRgb(200, 30, 40))));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(120, 80));
    EXPECT_EQ(image.pixel(60, 40), qRgb(200, 30, 40));
    EXPECT_TRUE(host_.isCreated());
}

TEST_F(ImagingTest, HugeDeclaredDimensionsAreRefused) {
    constexpr int kSide = 60000;
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"bomb.bmp", testpics::bmpHeaderOnly(kSide, kSide)},
        {"gigabyte.bmp", testpics::bmpHeaderOnly(16000, 16000)},
        {"gigabyte.gif", testpics::gifHeaderOnly(16000, 16000)},
        {"bomb.gif", testpics::gifHeaderOnly(kSide, kSide)},
        {"bomb.jpg", testpics::jpegHeaderOnly(kSide, kSide)},
        {"bomb.png", testpics::pngHeaderOnly(kSide, kSide)},
        {"bomb.tga", testpics::tgaHeaderOnly(kSide, kSide)},
        {"wide.tga", testpics::tgaHeaderOnly(kSide, 2)},
        {"square.tga", testpics::tgaHeaderOnly(15000, 15000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = write(QString::fromUtf8(c.name), c.bytes);
        EXPECT_TRUE(loader_.loadFile(file).isNull());
        QSize natural(1, 1);
        EXPECT_TRUE(loader_.loadScaled(file, QSize(200, 200), &natural).isNull());
        EXPECT_FALSE(natural.isValid());
    }
}

TEST(DecodeCap, DecidesFromTheDeclaredSize) {
    // The cap's own edge: 10000 columns and exactly as many rows as fit at 4 bytes a pixel.
    const int rowsAtTheCap = int(imaging::kMaxDecodedBytes / 4 / 10000);
    const int magick = imaging::magickBytesPerPixel();
    const struct {
        const char* what;
        QSize size;
        int bytesPerPixel;
        bool fits;
    } cases[] = {
        {"100-megapixel camera picture", {11648, 8736}, 4, true},
        {"A3 scan at 600 dpi", {7016, 9921}, 4, true},
        {"at the cap", {10000, rowsAtTheCap}, 4, true},
        {"one row over the cap", {10000, rowsAtTheCap + 1}, 4, false},
        {"11000 x 11000 declared", {11000, 11000}, 4, false},
        {"GIF screen of 65535 x 2000", {65535, 2000}, 4, false},
        {"100 megapixels at 16 bits a channel", {11648, 8736}, 8, false},
        {"24-megapixel scan through Magick++", {6000, 4000}, magick, true},
        {"11000 x 11000 through Magick++", {11000, 11000}, magick, false},
        {"100 megapixels through Magick++", {11648, 8736}, magick, false},
        {"no rows", {100, 0}, 4, false},
        {"no size", QSize(), 4, false},
        {"largest sides an int holds", {INT_MAX, INT_MAX}, 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(imaging::fitsDecodeCap(c.size, c.bytesPerPixel), c.fits);
    }
}

TEST(GifCanvas, TakesInTheScreenAndEveryFrame) {
    const QByteArray twoFrames = testpics::gifWithFrames({16, 16}, {{0, 0, 16, 16}, {0, 0, 300, 400}});
    // The second frame's descriptor starts after the first frame (8 + 10 + 5 bytes) and its
    // graphic control block (8 bytes).
    const qsizetype secondDescriptor = 13 + 6 + 8 + 10 + 5 + 8;
    QByteArray afterJunk = testpics::gifWithFrames({16, 16}, {{0, 0, 16, 16}, {0, 0, 30000, 30000}});
    afterJunk[secondDescriptor - 8] = '\x7f'; // not a block any decoder reads past
    const struct {
        const char* what;
        QByteArray bytes;
        std::optional<QSize> canvas;
    } cases[] = {
        {"one frame filling the screen", testpics::gifWithFrames({100, 50}, {{0, 0, 100, 50}}),
         QSize(100, 50)},
        {"small frame on a huge screen", testpics::gifWithFrames({65535, 2000}, {{0, 0, 16, 16}}),
         QSize(65535, 2000)},
        {"later frame larger than the screen", twoFrames, QSize(300, 400)},
        {"frame placed beyond the screen",
         testpics::gifWithFrames({16, 16}, {{0, 0, 16, 16}, {200, 100, 8, 8}}), QSize(208, 108)},
        {"cut inside the second descriptor", twoFrames.left(secondDescriptor + 5), QSize(16, 16)},
        {"junk before a later frame", afterJunk, QSize(16, 16)},
        {"only the screen descriptor", twoFrames.left(13), QSize(16, 16)},
        {"a PNG", asPng(testpics::pattern(4, 4)), std::nullopt},
        {"too short", QByteArray("GIF89a", 6), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(imaging::gifCanvasSize(c.bytes), c.canvas);
    }
}

TEST_F(ImagingTest, SmallFilesDeclaringHugePicturesAreRefusedOnEveryPath) {
    // The same kind of file a tenth as wide and high decodes, so each refusal is the cap's doing.
    for (const testpics::HugeDeclaration& c : testpics::hugeDeclarations()) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        const QSize modest = c.declared / 10;
        EXPECT_EQ(loader_.loadBytes(c.make(modest), name).size(), modest);

        const QByteArray bytes = c.make(c.declared);
        EXPECT_LT(bytes.size(), 4096);
        const QString file = write(name, bytes);
        QSignalSpy failures(&host_, &ProcessingHost::loadFailed);
        EXPECT_TRUE(loader_.loadBytes(bytes, name).isNull());
        EXPECT_TRUE(loader_.loadFile(file).isNull());
        QSize natural(1, 1);
        EXPECT_TRUE(loader_.loadScaled(file, QSize(200, 200), &natural).isNull());
        EXPECT_FALSE(natural.isValid());
        natural = QSize(1, 1);
        EXPECT_TRUE(loader_.loadBytesScaled(bytes, name, QSize(200, 200), &natural).isNull());
        EXPECT_FALSE(natural.isValid());
        // Magick++ refusals are its failures to open, as for any other unreadable file.
        EXPECT_EQ(failures.size(), imaging::isDecodedByMagick(name) ? 4 : 0);
    }
}

TEST_F(ImagingTest, GifIsJudgedByItsScreenAndEveryFrame) {
    const struct {
        const char* what;
        QByteArray bytes;
        bool decodes;
    } cases[] = {
        {"huge screen, small first frame", testpics::gifWithFrames({65535, 2000}, {{0, 0, 16, 16}}), false},
        {"small screen, huge later frame",
         testpics::gifWithFrames({16, 16}, {{0, 0, 16, 16}, {0, 0, 20000, 20000}}), false},
        {"later frame placed far away",
         testpics::gifWithFrames({16, 16}, {{0, 0, 16, 16}, {30000, 30000, 16, 16}}), false},
        {"frames within the screen", testpics::gifWithFrames({16, 16}, {{0, 0, 16, 16}, {4, 4, 8, 8}}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(!loader_.loadBytes(c.bytes, QStringLiteral("gif")).isNull(), c.decodes);
        QSize natural;
        EXPECT_EQ(!loader_.loadBytesScaled(c.bytes, QStringLiteral("gif"), QSize(8, 8), &natural).isNull(),
                  c.decodes);
    }
}

TEST_F(ImagingTest, LargePicturesWithinTheCapDecode) {
    const struct {
        const char* name;
        QByteArray bytes;
        QSize size;
        QPoint white;
        QPoint black;
    } cases[] = {
        {"stripes.tif", testpics::tiffStripes(3000, 2000), {3000, 2000}, {3, 0}, {2999, 1999}},
        {"runs.bmp", testpics::bmpRle8(3000, 2000), {3000, 2000}, {254, 1999}, {255, 1999}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = loader_.loadBytes(c.bytes, QString::fromUtf8(c.name));
        ASSERT_EQ(image.size(), c.size);
        EXPECT_EQ(image.pixel(c.white), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(c.black), qRgb(0, 0, 0));

        QSize natural;
        const QImage thumbnail =
            loader_.loadBytesScaled(c.bytes, QString::fromUtf8(c.name), {300, 300}, &natural);
        EXPECT_EQ(natural, c.size);
        EXPECT_EQ(thumbnail.size(), QSize(300, 200));
    }
}

TEST_F(ImagingTest, TwoThreadsDecodeAtOnce) {
    const struct {
        const char* type;
        QByteArray bytes;
        QSize size;
    } cases[] = {
        {"tif", testpics::tiffStripes(640, 480), {640, 480}},
        {"png", asPng(testpics::pattern(320, 200)), {320, 200}},
        {"tga", testpics::encodeTga(testpics::pattern(300, 100)), {300, 100}},
        {"jpg", asJpeg(testpics::ramp(800, 600)), {800, 600}},
        {"gif", testpics::encodeGif(testpics::blocks(100, 80)), {100, 80}},
        {"bmp", testpics::bmpRle8(500, 400), {500, 400}},
    };
    std::atomic<int> wrong{0};
    const auto decodeAll = [&] {
        for (int round = 0; round < 4; ++round) {
            for (const auto& c : cases) {
                QSize natural;
                const QImage thumbnail =
                    loader_.loadBytesScaled(c.bytes, QString::fromUtf8(c.type), {64, 64}, &natural);
                const QImage whole = loader_.loadBytes(c.bytes, QString::fromUtf8(c.type));
                if (thumbnail.isNull() || natural != c.size || whole.size() != c.size) ++wrong;
            }
        }
    };
    QSignalSpy failures(&host_, &ProcessingHost::loadFailed);
    std::thread other(decodeAll);
    decodeAll();
    other.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(ImagingTest, FailureOnAnotherThreadIsReportedOnTheHostsThread) {
    QThread* reportedOn = nullptr;
    QString reported;
    // Without a receiver object this runs in whichever thread emits.
    const QMetaObject::Connection connection =
        QObject::connect(&host_, &ProcessingHost::loadFailed, [&](const QString& name) {
            reportedOn = QThread::currentThread();
            reported = name;
        });
    QSignalSpy failures(&host_, &ProcessingHost::loadFailed);
    std::thread worker([this] {
        EXPECT_TRUE(loader_.loadBytes(QByteArray("not a picture"), QStringLiteral("scan.tif")).isNull());
    });
    worker.join();
    EXPECT_TRUE(failures.isEmpty()); // queued, not emitted on the worker
    ASSERT_TRUE(failures.wait());
    EXPECT_EQ(reportedOn, QThread::currentThread());
    EXPECT_EQ(reported, QStringLiteral("scan.tif"));
    QObject::disconnect(connection);
}

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnvironment() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// Runs in a child process, whose ImageMagick starts with the parent's TMPDIR and memory limit.
int decodeTiffsInThisProcess() {
    ProcessingHost host;
    PictureLoader loader(host);
    const bool smallDecoded =
        loader.loadBytes(testpics::tiffStripes(400, 300), "tif").size() == QSize(400, 300);
    // Within the cap, but its pixel cache (about 60 MB) is over the 16 MiB memory limit: it would
    // have been spilled to a file.
    const bool largeRefused = loader.loadBytes(testpics::tiffStripes(3000, 2000), "tif").isNull();
    return smallDecoded && largeRefused ? 0 : 1;
}

TEST(MagickTemporaryFiles, NothingIsLeftInTheTemporaryFolder) {
    // The child re-runs this test from the start; this variable tells it to go straight to decoding.
    constexpr const char* kInChild = "CORVANTA_TEMPORARY_FILES_CHILD";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const bool inChild = qEnvironmentVariableIsSet(kInChild);
    std::optional<QTemporaryDir> tmp, runtime;
    std::optional<ScopedEnvironment> tmpdir, memory, child, qtRuntime;
    if (!inChild) {
        tmp.emplace();
        ASSERT_TRUE(tmp->isValid());
        // Qt would otherwise make its runtime folder in TMPDIR.
        runtime.emplace();
        ASSERT_TRUE(runtime->isValid());
        qtRuntime.emplace("XDG_RUNTIME_DIR", runtime->path().toLocal8Bit());
        // The folder of an earlier run that was ended at once; no process has that id.
        const QString ended = tmp->filePath(QStringLiteral("corvanta-magick-2147483646-AbCdEf"));
        ASSERT_TRUE(QDir().mkpath(ended));
        ASSERT_TRUE(testpics::writeFile(ended + QStringLiteral("/magick-leftover"), "pixels"));
        tmpdir.emplace("TMPDIR", tmp->path().toLocal8Bit());
        memory.emplace("MAGICK_MEMORY_LIMIT", "16MiB");
        child.emplace(kInChild, "1");
    }
    EXPECT_EXIT(std::exit(decodeTiffsInThisProcess()), ::testing::ExitedWithCode(0), "");
    if (inChild) return;
    const QStringList left =
        QDir(tmp->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
}

TEST(EncodeJpeg, ClampsQualityAndDecodesBack) {
    const QImage source = testpics::ramp(64, 48);
    const QByteArray lowest = imaging::encodeJpeg(source, 1);
    const QByteArray highest = imaging::encodeJpeg(source, 100);
    ASSERT_NE(lowest, highest);
    EXPECT_LE(testpics::maxChannelDifference(QImage::fromData(highest, "JPEG"), source), 4);
    const struct {
        int quality;
        const QByteArray& same;
    } cases[] = {{-5, lowest}, {0, lowest}, {250, highest}, {INT_MAX, highest}, {INT_MIN, lowest}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quality);
        EXPECT_EQ(imaging::encodeJpeg(source, c.quality), c.same);
    }
    EXPECT_TRUE(imaging::encodeJpeg(QImage(), 80).isEmpty());
}

TEST_F(ImagingTest, ConvertFileToJpegBytesInMemory) {
    const QImage source = testpics::ramp(64, 48);
    const QString bmp = write("scan.bmp", asBmp(source));
    const std::optional<QByteArray> jpeg = imaging::convertFileToJpegBytes(bmp, 90);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(*jpeg, imaging::encodeJpeg(source, 90));
    EXPECT_LE(testpics::maxChannelDifference(QImage::fromData(*jpeg, "JPEG"), source), 12);

    const struct {
        const char* what;
        QString source;
    } failures[] = {
        {"missing source", path("absent.bmp")},
        {"text source", write("notes.bmp", QByteArray("not a picture at all\n"))},
        {"truncated source", write("cut.bmp", asBmp(source).left(30))},
        {"huge declared source", write("bomb.bmp", testpics::bmpRle8(11000, 11000))},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(imaging::convertFileToJpegBytes(c.source, 90));
    }
    // Everything happened in memory: the folder holds only what the test wrote.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files),
              QStringList({"bomb.bmp", "cut.bmp", "notes.bmp", "scan.bmp"}));
}

TEST_F(ImagingTest, LoadScaledFitsTheBoxAndReportsTheNaturalSize) {
    const struct {
        const char* name;
        QSize natural;
        Encoder encode;
        QSize box;
        QSize expected;
    } cases[] = {
        {"camera.jpg", {4000, 3000}, asJpeg, {256, 256}, {256, 192}},
        {"portrait.jpg", {300, 900}, asJpeg, {120, 120}, {40, 120}},
        {"wide.tga", {600, 200}, testpics::encodeTga, {150, 150}, {150, 50}},
        {"small.bmp", {40, 30}, asBmp, {256, 256}, {40, 30}},
        {"small.pcx", {40, 30}, testpics::encodePcx, {100, 100}, {40, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage source = testpics::ramp(c.natural.width(), c.natural.height());
        const QString file = write(QString::fromUtf8(c.name), c.encode(source));
        QSize natural;
        const QImage thumb = loader_.loadScaled(file, c.box, &natural);
        EXPECT_EQ(natural, c.natural);
        ASSERT_EQ(thumb.size(), c.expected);
        const QImage reference = source.scaled(c.expected, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_LE(testpics::maxChannelDifference(thumb, reference), 16);
    }
}

TEST_F(ImagingTest, ConversionLeavesTheClipboardAlone) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("caption kept by the user"));
    ASSERT_EQ(clipboard->text(), QStringLiteral("caption kept by the user"));

    const QImage picture = testpics::pattern(30, 20);
    ASSERT_FALSE(loader_.loadFile(write("c.tga", testpics::encodeTga(picture))).isNull());
    ASSERT_FALSE(loader_.loadBytes(asPng(picture), "png").isNull());
    ASSERT_FALSE(loader_.loadFile(write("c.bmp", asBmp(picture))).isNull());
    EXPECT_EQ(clipboard->text(), QStringLiteral("caption kept by the user"));
    EXPECT_FALSE(clipboard->mimeData()->hasImage());
}

TEST_F(ImagingTest, ConvertToJpegRoundTrips) {
    const QImage source = testpics::ramp(64, 48);
    const QString bmp = write("scan.bmp", asBmp(source));
    const QString jpg = path("scan.jpg");
    ASSERT_TRUE(imaging::convertToJpeg(bmp, jpg, 90));

    QFile written(jpg);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QImageReader::imageFormat(&written), QByteArray("jpeg"));
    EXPECT_LE(testpics::maxChannelDifference(QImage(jpg), source), 12);
}

TEST_F(ImagingTest, ConvertToJpegClampsQuality) {
    const QString bmp = write("scan.bmp", asBmp(testpics::pattern(64, 48)));
    auto bytesAt = [&](int quality) {
        const QString out = path(QStringLiteral("q%1.jpg").arg(quality));
        EXPECT_TRUE(imaging::convertToJpeg(bmp, out, quality));
        QFile f(out);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray lowest = bytesAt(1);
    const QByteArray highest = bytesAt(100);
    ASSERT_NE(lowest, highest);
    const struct {
        int quality;
        const QByteArray& same;
    } cases[] = {{-5, lowest}, {0, lowest}, {250, highest}, {INT_MAX, highest}, {INT_MIN, lowest}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quality);
        EXPECT_EQ(bytesAt(c.quality), c.same);
    }
}

TEST_F(ImagingTest, ConvertToJpegFailsWithoutLeavingAFile) {
    const QString bmp = write("scan.bmp", asBmp(testpics::pattern(16, 16)));
    const QString text = write("notes.bmp", QByteArray("not a picture at all\n"));
    const struct {
        const char* what;
        QString source;
        QString destination;
    } cases[] = {
        {"missing source", path("absent.bmp"), path("out1.jpg")},
        {"text source", text, path("out2.jpg")},
        {"truncated source", write("cut.bmp", asBmp(testpics::pattern(16, 16)).left(30)), path("out3.jpg")},
        {"missing folder", bmp, path("no/such/folder/out4.jpg")},
        {"huge declared source", write("bomb.bmp", testpics::bmpRle8(11000, 11000)), path("out5.jpg")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(imaging::convertToJpeg(c.source, c.destination, 80));
        EXPECT_FALSE(QFile::exists(c.destination));
    }
    EXPECT_FALSE(imaging::saveJpeg(QImage(), path("null.jpg"), 80));
    EXPECT_FALSE(QFile::exists(path("null.jpg")));
}

} // namespace
