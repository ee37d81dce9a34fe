// Picture decoding: which route a name takes, what each route reads, how failures and hostile
// headers end, thumbnails, decoding from two threads, ImageMagick's temporary files, and the JPEG
// writer.
#include "imaging/format_rule.h"
#include "imaging/gif_structure.h"
#include "imaging/jpeg_writer.h"
#include "imaging/jpeg_structure.h"
#include "imaging/magick_decode.h"
#include "imaging/platform_format.h"
#include "imaging/picture_loader.h"
#include "imaging/processing_host.h"
#include "imaging/decode_cap.h"
#include "support/hostile_pictures.h"
#include "support/byte_writer.h"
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

#include <array>
#include <atomic>
#include <bit>
#include <cmath>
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

// The identity reduction for cases whose decoder must give back the source pixel for pixel;
// converting to ARGB32 gives every expectation the same pixel format, whatever format the source
// pattern was made in.
QImage unchanged(const QImage& img) {
    return img.convertToFormat(QImage::Format_ARGB32);
}

// Encoders with the Encoder signature, so a table row can name the format a source is written in.
QByteArray asPng(const QImage& img) {
    return testpics::encode(img, "png");
}

QByteArray asBmp(const QImage& img) {
    return testpics::encode(img, "bmp");
}

// Quality 95 keeps the loss small; the JPEG rows that use it allow a channel difference of 12 for
// what the encoding loses.
QByteArray asJpeg(const QImage& img) {
    return testpics::encode(img, "jpg", 95);
}

// Writes a progressive JPEG through QImageWriter into a byte array at quality 95. The writer's
// result is not checked: the rows that use these bytes compare decoded pixels, so a failed write
// shows there.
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
    // Marker 0xed is the APP13 application segment. The embedded 8x8 JPEG carries its own
    // end-of-image marker, so a reader that stops at the first end marker it meets would stop
    // inside this segment and lose the outer picture.
    return testpics::withJpegSegment(jpeg, 0xed, asJpeg(testpics::pattern(8, 8)));
}

// A picture with a see-through gradient, to check that alpha survives the Magick route.
QImage translucent(int w, int h) {
    // Alpha rises across each row from 0 at x = 0 to 255 at x = w - 1; for w = 37, x = 18 gives 18
    // * 255 / 36 = 127. The division by w - 1 needs w of at least 2.
    QImage img = testpics::pattern(w, h).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), (x * 255) / (w - 1));
    }
    return img;
}

// Each test gets a fresh temporary folder, its own processing host and a loader bound to that
// host. loader_ is declared after host_, so it is built after the host it refers to and destroyed
// before it.
class ImagingTest : public ::testing::Test {
  protected:
    // A folder that could not be made would make every write fail, so the test stops here instead.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString path(const QString& name) const { return dir_.filePath(name); }

    // Writes the bytes under the fixture's folder and returns the path even when writing failed;
    // the failure is a non-fatal expectation, so the test goes on and the load that follows fails
    // too.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString p = path(name);
        EXPECT_TRUE(testpics::writeFile(p, bytes)) << p.toStdString();
        return p;
    }

    QTemporaryDir dir_;
    ProcessingHost host_;
    PictureLoader loader_{host_};
};

// Both functions look only at the last three characters, lower-cased: "a.tiff" gives "iff" and is
// not a converter format, "backup_png" counts as PNG with no dot at all, and a name shorter than
// three characters ("ab", "") is its own extension.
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
        EXPECT_EQ(imaging::isConverterFormat(QString::fromUtf8(c.name)), c.control);
        EXPECT_EQ(imaging::lowerExtension(QString::fromUtf8(c.name)), QString::fromUtf8(c.extension));
    }
}

// decodingsFor gives the ordered list of decoders a name may try: an empty list (psp) allows none,
// and WMF tries the platform route before Magick. Three-letter stored types work because only the
// tail is read: "EIC" is the last three letters of "heic".
TEST(FormatRule, NamesTheDecodersEachStoredTypeAllows) {
    using Kind = imaging::Decoding::Kind;
    const imaging::Decoding common{Kind::Platform, nullptr};
    const auto qt = [](const char* format) { return imaging::Decoding{Kind::Qt, format}; };
    const auto ours = [](const char* format) { return imaging::Decoding{Kind::Ours, format}; };
    const auto magick = [](const char* coder) { return imaging::Decoding{Kind::Magick, coder}; };
    const auto heif = [](const char* family) { return imaging::Decoding{Kind::Heif, family}; };
    const struct {
        const char* name;
        imaging::DecodingChain chain;
    } cases[] = {
        {"a.TIF", {qt("tiff")}},   {"a.png", {qt("png")}},       {"a.icb", {magick("TGA")}},
        {"a.vda", {magick("TGA")}}, {"a.vst", {magick("TGA")}},   {"a.tga", {magick("TGA")}},
        {"a.pbm", {magick("PBM")}}, {"a.pgm", {magick("PGM")}},   {"a.ppm", {magick("PPM")}},
        {"a.pcd", {magick("PCD")}}, {"a.pcx", {ours("PCX")}},   {"a.psd", {magick("PSD")}},
        {"a.sgi", {magick("SGI")}}, {"a.wbmp", {magick("WBMP")}}, {"a.wmf", {common, magick("WMF")}},
        {"a.psp", {}},              {"a.bmp", {common}},          {"a.jpg", {common}},
        {"a.emf", {common}},        {"JPG", {common}},            {"a.svg", {common}},
        {"no-extension", {common}},
        // Today's formats, by their stored types and by their file names.
        {"PEG", {common}},          {"a.jpeg", {common}},         {"IFF", {qt("tiff")}},
        {"a.tiff", {qt("tiff")}},   {"EBP", {qt("webp")}},        {"a.webp", {qt("webp")}},
        {"EIC", {heif("heic")}},    {"a.HEIC", {heif("heic")}},   {"EIF", {heif("heif")}},
        {"a.heif", {heif("heif")}}, {"VIF", {heif("avif")}},      {"a.avif", {heif("avif")}},
    };
    // Each returned decoding is compared by kind and by its format or coder name, position by
    // position against the expected chain.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const imaging::DecodingChain chain = imaging::decodingsFor(QString::fromUtf8(c.name));
        for (std::size_t i = 0; i < chain.size(); ++i) {
            EXPECT_EQ(chain[i].kind, c.chain[i].kind);
            EXPECT_EQ(QByteArray(chain[i].format), QByteArray(c.chain[i].format));
        }
    }
}

// The stored type maps back to a usual ending regardless of case ("peg" gives "jpeg"); an unknown
// type is just lower-cased ("XYZ" to "xyz") and an empty one stays empty.
TEST(FormatRule, GivesTheUsualFileEndingOfEachStoredType) {
    const std::pair<const char*, const char*> cases[] = {
        {"PEG", "jpeg"}, {"IFF", "tiff"}, {"EBP", "webp"}, {"EIC", "heic"}, {"EIF", "heif"},
        {"VIF", "avif"}, {"JPG", "jpg"},  {"PNG", "png"},  {"TIF", "tif"},  {"BMP", "bmp"},
        {"peg", "jpeg"}, {"XYZ", "xyz"},  {"", ""},
    };
    for (const auto& [type, ending] : cases)
        EXPECT_EQ(imaging::usualFileEnding(QString::fromUtf8(type)), QString::fromUtf8(ending)) << type;
}

// The failure texts are compared exactly, since message boxes show them to the user as they are.
TEST(ProcessingHostTexts, AreTheMessageBoxTexts) {
    EXPECT_EQ(ProcessingHost::loadFailedText(), QStringLiteral("This file format is not supported"));
    EXPECT_EQ(ProcessingHost::loadFailedTitle(), QStringLiteral("Unable to open file"));
}

// Every converter format must decode with no channel off, both from a file and from bytes plus
// suffix. Formats that cannot hold colour are expected as their reduction: PGM as grey, PBM and
// WBMP as two levels.
TEST_F(ImagingTest, ConverterFormatsDecodeEachFormat) {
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
    // The spy is attached before the loop, so a loadFailed from any row fails the final check.
    QSignalSpy failures(&host_, &ProcessingHost::loadFailed);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        const QByteArray bytes = c.encode(c.source);
        const QImage expected = c.expected(c.source);

        const QImage fromFile = loader_.loadFile(write(name, bytes));
        EXPECT_EQ(fromFile.size(), c.source.size());
        EXPECT_EQ(testpics::maxChannelDifference(fromFile, expected), 0);

        // Only the suffix ("tif", "pcx") is passed here, which the last-three-characters rule
        // treats like the whole name.
        const QImage fromBytes = loader_.loadBytes(bytes, QFileInfo(name).suffix());
        EXPECT_EQ(testpics::maxChannelDifference(fromBytes, expected), 0);
    }
    EXPECT_TRUE(failures.isEmpty());
}

// For the common formats the bytes decide: a BMP named .jpg, a GIF named .bmp and a BMP with no
// extension all decode. JPEG rows allow 12 levels of loss; trailing bytes and an embedded
// thumbnail must not cut the picture short.
TEST_F(ImagingTest, CommonFormatsAreToldByContent) {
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

// The host is made lazily: a BMP file and JPEG bytes decode without it, the first TGA creates it,
// and ensureCreated on a created host leaves it created.
TEST_F(ImagingTest, HostIsCreatedByTheFirstMagickConversionOnly) {
    const QImage picture = testpics::pattern(16, 16);
    ASSERT_FALSE(loader_.loadFile(write("a.bmp", asBmp(picture))).isNull());
    ASSERT_FALSE(loader_.loadBytes(asJpeg(picture), "jpg").isNull());
    EXPECT_FALSE(host_.isCreated());

    ASSERT_FALSE(loader_.loadFile(write("a.tga", testpics::encodeTga(picture))).isNull());
    EXPECT_TRUE(host_.isCreated());
    host_.ensureCreated();
    EXPECT_TRUE(host_.isCreated());

    // A second host is independent of the first and is created by its own loader's first
    // converter-format decode, here bytes named "vst".
    ProcessingHost other;
    PictureLoader otherLoader(other);
    ASSERT_FALSE(otherLoader.loadBytes(testpics::encodeTga(picture), "vst").isNull());
    EXPECT_TRUE(other.isCreated());
}

// Bytes 8 to 139 of the TIFF are overwritten with a pattern derived from the index, past the
// byte-order mark and version but through the header's directory.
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
    // A fresh host per row makes isCreated and the failure count start from nothing. Each failing
    // call emits loadFailed once: after loadFile, loadScaled and loadBytes the count is 1, then 3.
    // The PSP row, whose chain allows no decoder, is reported the same way.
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

        // natural starts as 1x1, so its being invalid afterwards proves the failing call reset it
        // instead of leaving it untouched.
        QSize natural(1, 1);
        EXPECT_TRUE(loader.loadScaled(file, QSize(64, 64), &natural).isNull());
        EXPECT_FALSE(natural.isValid());
        EXPECT_TRUE(loader.loadBytes(c.bytes, name).isNull());
        EXPECT_EQ(failures.size(), 3);
    }
}

// For these formats the name fixes the decoder: PNG bytes named x.tga, TIFF named x.pcx and JPEG
// named x.tif are all refused, from a file and from bytes alike, though each decodes under its
// right name.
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

// Common-format failures end quietly: every call returns a null image, no loadFailed is emitted
// and the host is never created (both checked after the loop).
TEST_F(ImagingTest, CommonFormatFailuresReturnNullQuietly) {
    const QByteArray jpeg = asJpeg(testpics::pattern(64, 48));
    const QByteArray progressive = asProgressiveJpeg(testpics::pattern(64, 48));
    // An enhanced metafile's header record: type 1, 108 bytes long, " EMF" at offset 40.
    QByteArray emfHeader(108, '\0');
    emfHeader[0] = 1;
    emfHeader[4] = 108;
    emfHeader.replace(40, 4, " EMF");
    // Bytes 2 to 199 are overwritten, keeping the two-byte start-of-image marker so the data still
    // begins like a JPEG while its segments are garbage.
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
        // Rows named "missing" get a path that was never written, so the file calls meet a file
        // that does not exist while loadBytes gets empty bytes.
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

// The WMF chain tries the platform route first; here the picture is rendered through Magick, which
// is why the host ends up created. The centre pixel of the 120x80 rectangle must carry its fill
// colour exactly.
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

// Worked bounds of the cap from these rows: 11648 x 8736 is 101,756,928 pixels, 407,027,712 bytes
// at 4 and fits; at 8 bytes it is 814,055,424 and does not; 11000 x 11000 at 4 is 484,000,000 and
// does not.
TEST(DecodeCap, DecidesFromTheDeclaredSize) {
    // The cap's own edge: 10000 columns and exactly as many rows as fit at 4 bytes a pixel.
    const int rowsAtTheCap = int(imaging::kMaxDecodedBytes / 4 / 10000);
    // The bytes a pixel costs on the Magick route come from the library under test, so the Magick
    // rows follow whatever it reports.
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
    // Empty sizes are refused, and INT_MAX by INT_MAX checks that the product does not wrap around
    // into a small number that would pass.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(imaging::fitsDecodeCap(c.size, c.bytesPerPixel), c.fits);
    }
}

// gifCanvasSize is the union of the logical screen and every frame's extent: a frame of 8 x 8
// placed at 200,100 reaches 208 x 108, and a 300 x 400 frame on a 16 x 16 screen makes the canvas
// 300 x 400.
TEST(GifCanvas, TakesInTheScreenAndEveryFrame) {
    const QByteArray twoFrames = testpics::gifWithFrames({16, 16}, {{0, 0, 16, 16}, {0, 0, 300, 400}});
    // The second frame's descriptor starts after the first frame (8 + 10 + 5 bytes) and its
    // graphic control block (8 bytes).
    const qsizetype secondDescriptor = 13 + 6 + 8 + 10 + 5 + 8;
    // Same layout as twoFrames but with a 30000 x 30000 second frame, so the canvas would be huge
    // if the scan read past the junk.
    QByteArray afterJunk = testpics::gifWithFrames({16, 16}, {{0, 0, 16, 16}, {0, 0, 30000, 30000}});
    // Replaces the first byte of the second frame's 8-byte control block, so the scan stops there
    // and the canvas stays the 16 x 16 screen.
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
    // A frame whose descriptor is cut off counts for nothing, and bytes that are not a GIF, or a
    // GIF signature without its screen descriptor, give no canvas at all.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(imaging::gifCanvasSize(c.bytes), c.canvas);
    }
}

// Each hostile file shrunk to a tenth of each side must decode to that size, so the full-size
// refusal cannot come from the file being malformed.
TEST_F(ImagingTest, SmallFilesDeclaringHugePicturesAreRefusedOnEveryPath) {
    // The same kind of file a tenth as wide and high decodes, so each refusal is the cap's doing.
    for (const testpics::HugeDeclaration& c : testpics::hugeDeclarations()) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        const QSize modest = c.declared / 10;
        EXPECT_EQ(loader_.loadBytes(c.make(modest), name).size(), modest);

        const QByteArray bytes = c.make(c.declared);
        // Every hostile file stays under 4096 bytes, so the refusal must come from the declared
        // size, not from reading much data.
        EXPECT_LT(bytes.size(), 4096);
        const QString file = write(name, bytes);
        QSignalSpy failures(&host_, &ProcessingHost::loadFailed);
        EXPECT_TRUE(loader_.loadBytes(bytes, name).isNull());
        EXPECT_TRUE(loader_.loadFile(file).isNull());
        QSize natural(1, 1);
        EXPECT_TRUE(loader_.loadScaled(file, QSize(200, 200), &natural).isNull());
        EXPECT_FALSE(natural.isValid());
        // Reset so the second scaled call has to invalidate natural by itself.
        natural = QSize(1, 1);
        EXPECT_TRUE(loader_.loadBytesScaled(bytes, name, QSize(200, 200), &natural).isNull());
        EXPECT_FALSE(natural.isValid());
        // Magick++ refusals are its failures to open, as for any other unreadable file.
        EXPECT_EQ(failures.size(), imaging::isConverterFormat(name) ? 4 : 0);
    }
}

// A GIF fails as a whole when its canvas breaks the cap: a 65535 x 2000 screen does even with a 16
// x 16 frame, and a frame at 30000,30000 makes the canvas 30016 x 30016, about 3.6 billion bytes
// at 4 a pixel.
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

// Pictures well inside the cap: 3000 x 2000 is 6,000,000 pixels, 24,000,000 bytes at 4 a pixel.
TEST_F(ImagingTest, LargePicturesWithinTheCapDecode) {
    const struct {
        const char* name;
        QByteArray bytes;
        QSize size;
        QPoint white;
        QPoint black;
        std::optional<QPoint> uncoded; // a pixel no run reaches
    } cases[] = {
        {"stripes.tif", testpics::tiffStripes(3000, 2000), {3000, 2000}, {3, 0}, {2999, 1999}, std::nullopt},
        {"runs.bmp", testpics::bmpRle8(3000, 2000), {3000, 2000}, {254, 1999}, {255, 1999}, QPoint(10, 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = loader_.loadBytes(c.bytes, QString::fromUtf8(c.name));
        ASSERT_EQ(image.size(), c.size);
        EXPECT_EQ(image.pixel(c.white), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(c.black), qRgb(0, 0, 0));
        // Above the coded rows nothing was written: no pixel shows what the memory held.
        if (c.uncoded) {
            EXPECT_EQ(qAlpha(image.pixel(*c.uncoded)), 0);
        }

        // Fitted into 300 x 300, the 3:2 picture becomes 300 x 200 while natural still reports the
        // full 3000 x 2000.
        QSize natural;
        const QImage thumbnail =
            loader_.loadBytesScaled(c.bytes, QString::fromUtf8(c.name), {300, 300}, &natural);
        EXPECT_EQ(natural, c.size);
        EXPECT_EQ(thumbnail.size(), QSize(300, 200));
    }
}

// Both threads share the fixture's one loader and host: each runs four rounds over all six
// formats, and wrong is atomic because both threads increment it.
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
    // Any failure from either thread would reach this spy, including the TGA row on the Magick
    // route.
    QSignalSpy failures(&host_, &ProcessingHost::loadFailed);
    std::thread other(decodeAll);
    decodeAll();
    other.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(failures.isEmpty());
}

// Checks that a failure met on a worker thread reaches listeners on the host's own thread.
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
    // wait() runs the event loop, which delivers the queued emission; the lambda then sees the
    // main thread.
    ASSERT_TRUE(failures.wait());
    EXPECT_EQ(reportedOn, QThread::currentThread());
    EXPECT_EQ(reported, QStringLiteral("scan.tif"));
    QObject::disconnect(connection);
}

// Byte 30 is the coding field of a BMP info header (14-byte file header plus 16), so 2 turns the
// RLE8 file's coding into RLE4 and 3 turns a plain one into bit fields; each must still be told as
// BMP.
TEST(PlatformFormat, IsToldFromTheSignatureAlone) {
    using imaging::PlatformFormat;
    QByteArray rle4 = testpics::bmpRle8(16, 16);
    rle4[30] = 2;
    QByteArray bitfields = asBmp(testpics::pattern(4, 4));
    bitfields[30] = 3;
    const struct {
        const char* what;
        QByteArray bytes;
        std::optional<PlatformFormat> format;
    } cases[] = {
        {"BMP", asBmp(testpics::pattern(4, 4)), PlatformFormat::Bmp},
        {"BMP of bit fields", bitfields, PlatformFormat::Bmp},
        {"RLE8 BMP", testpics::bmpRle8(16, 16), PlatformFormat::Bmp},
        {"RLE4 BMP", rle4, PlatformFormat::Bmp},
        {"GIF87a", QByteArray("GIF87a\x01\0\x01\0", 10), PlatformFormat::Gif},
        {"GIF89a", testpics::encodeGif(testpics::blocks(4, 4)), PlatformFormat::Gif},
        {"JPEG", asJpeg(testpics::pattern(8, 8)), PlatformFormat::Jpeg},
        {"ICO", testpics::iconHoldingPng(1, {16, 16}, asPng(testpics::pattern(16, 16))), PlatformFormat::Ico},
        {"CUR", testpics::iconHoldingPng(2, {16, 16}, asPng(testpics::pattern(16, 16))), PlatformFormat::Cur},
        {"PNG", asPng(testpics::pattern(4, 4)), std::nullopt},
        {"SVG", testpics::svgDocument(), std::nullopt},
        {"TIFF", testpics::encodeTiff(testpics::pattern(4, 4)), std::nullopt},
        {"a BMP signature and nothing more", QByteArray("BM"), PlatformFormat::Bmp},
        {"nothing", QByteArray(), std::nullopt},
    };
    // The signature alone decides: "BM" with nothing after it is a BMP, icons and cursors are told
    // apart, and PNG, SVG, TIFF and empty bytes are not platform formats at all.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(imaging::platformFormatOf(c.bytes), c.format);
    }
}

// Content of one format under another format's name or stored type must be refused on every route.
TEST_F(ImagingTest, ContentOfAnotherFormatIsNeverReadAsThatFormat) {
    const QImage picture = testpics::pattern(24, 16);
    // A reader that chose its decoder by content would read each of these.
    ASSERT_FALSE(QImage::fromData(testpics::svgDocument()).isNull());
    ASSERT_FALSE(QImage::fromData(asPng(picture)).isNull());
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"svg.jpg", testpics::svgDocument()},  {"svg.bmp", testpics::svgDocument()},
        {"svg.gif", testpics::svgDocument()},  {"svg.ico", testpics::svgDocument()},
        {"svg.dib", testpics::svgDocument()},  {"svg.emf", testpics::svgDocument()},
        {"svg.rle", testpics::svgDocument()},  {"svg.wmf", testpics::svgDocument()},
        {"svg.png", testpics::svgDocument()},  {"svg.tif", testpics::svgDocument()},
        {"SVG", testpics::svgDocument()},      {"png.jpg", asPng(picture)},
        {"png.bmp", asPng(picture)},           {"JPG", asPng(picture)},
        {"tiff.gif", testpics::encodeTiff(picture)},
        {"tiff.wmf", testpics::encodeTiff(picture)},
        // Today's formats: each named by another's content.
        {"svg.webp", testpics::svgDocument()}, {"png.webp", asPng(picture)},
        {"jpeg.tiff", asJpeg(picture)},        {"svg.tiff", testpics::svgDocument()},
        {"png.heic", asPng(picture)},          {"svg.heif", testpics::svgDocument()},
        {"jpeg.avif", asJpeg(picture)},        {"webp.jpeg", testpics::encode(picture, "webp")},
        {"avif.heic", testpics::encodeHeif(picture, "avif")},
        {"heic.avif", testpics::encodeHeif(picture, "heic")},
        {"tiff.heif", testpics::encodeTiff(picture)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty byte array would be refused for being empty and prove nothing about the name
        // rule, so each row must hold real content.
        ASSERT_FALSE(c.bytes.isEmpty());
        const QString name = QString::fromUtf8(c.name);
        EXPECT_TRUE(loader_.loadBytes(c.bytes, name).isNull());
        QSize natural;
        EXPECT_TRUE(loader_.loadBytesScaled(c.bytes, name, {16, 16}, &natural).isNull());
        EXPECT_TRUE(loader_.loadFile(write(name, c.bytes)).isNull());
    }
}

// A run-length BMP leaves pixels its runs skip transparent: the two top rows are never coded and
// the bottom row has gaps.
TEST_F(ImagingTest, RunLengthBitmapsShowTransparencyWhereTheirRunsWriteNothing) {
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255), none = qRgba(0, 0, 0, 0);
    // The picture's rows from the top: two never coded, the blue one, the bottom one with its gaps.
    const QList<QList<QRgb>> expected = {
        {none, none, none, none, none, none, none, none},
        {none, none, none, none, none, none, none, none},
        {blue, blue, blue, blue, blue, blue, blue, blue},
        {red, red, none, none, none, green, green, none},
    };
    const QByteArray gaps = testpics::bmpRle8WithGaps();
    // Two rounds, each after decoding a BMP of the same 8 x 4 size, so a decoder reusing a buffer
    // would show the earlier picture through the gaps in the second round.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // A picture of the same size decoded just before leaves nothing behind.
        ASSERT_FALSE(loader_.loadBytes(asBmp(testpics::blocks(8, 4)), QStringLiteral("bmp")).isNull());
        const QImage image = loader_.loadBytes(gaps, QStringLiteral("RLE"));
        ASSERT_EQ(image.size(), QSize(8, 4));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(image.pixel(x, y), expected[y][x]) << x << "," << y;
    }
    // Made smaller (a thumbnail, the frame), the rows never coded stay transparent too.
    QSize natural;
    // In bmpRle8's picture the top rows are not coded and the bottom ones are: shrunk from 600 to
    // 60, a pixel near the top stays transparent and one near the bottom stays opaque.
    const QImage smaller = loader_.loadBytesScaled(testpics::bmpRle8(600, 600), QStringLiteral("bmp"), {60, 60}, &natural);
    ASSERT_EQ(smaller.size(), QSize(60, 60));
    EXPECT_EQ(natural, QSize(600, 600));
    EXPECT_EQ(qAlpha(smaller.pixel(30, 5)), 0);
    EXPECT_EQ(qAlpha(smaller.pixel(30, 58)), 255);
}

// ---- pictures turned upright, and today's formats ----

TEST_F(ImagingTest, EveryOrientationIsTurnedUprightWholeAndFitted) {
    // A picture whose every corner differs, stored as a camera would before recording how it is seen.
    const QImage stored = testpics::blocks(48, 32);
    // The expected JPEG is built from Qt's own decode of these bytes, not from the source, so the
    // lossy encoding cannot make the comparison differ; only the turning is tested.
    const QByteArray jpeg = asJpeg(stored);
    const QImage jpegPixels = QImage::fromData(jpeg, "JPEG");
    // An empty array means the HEIF encoder is missing; that is reported as a failure for each
    // orientation instead of silently skipped.
    const QByteArray heic = testpics::encodeHeif(stored, "heic");
    // Orientations 5 to 8 swap width and height: the 48 x 32 picture is seen as 32 x 48 and fits a
    // 24 x 24 box as 16 x 24 rather than 24 x 16.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const struct {
            const char* type;
            QByteArray bytes;
            QImage seen; // the stored pixels as its decoder gives them, turned by the tag's definition
        } files[] = {
            {"JPG", testpics::withExifOrientation(jpeg, orientation), testpics::seenAs(jpegPixels, orientation)},
            {"TIF", testpics::tiffWithOrientation(stored, orientation), testpics::seenAs(stored, orientation)},
            {"EIC", testpics::encodeHeif(stored, "heic", orientation),
             heic.isEmpty() ? QImage() : testpics::seenAs(QImage(loader_.loadBytes(heic, "EIC")), orientation)},
        };
        for (const auto& file : files) {
            SCOPED_TRACE(file.type);
            if (file.bytes.isEmpty()) {
                ADD_FAILURE() << testpics::heifEncoderMissing("heic").toStdString();
                continue;
            }
            // The stored type ("JPG", "TIF", "EIC") chooses the decoder, and the result must match
            // the turned expectation with no channel off.
            const QImage whole = loader_.loadBytes(file.bytes, QString::fromLatin1(file.type));
            ASSERT_EQ(whole.size(), file.seen.size());
            EXPECT_EQ(testpics::maxChannelDifference(whole, file.seen), 0);
            // Fitted into a box, as the frame and the thumbnails ask: upright, and its natural size too.
            QSize natural;
            const QImage fitted = loader_.loadBytesScaled(file.bytes, QString::fromLatin1(file.type), {24, 24}, &natural);
            EXPECT_EQ(natural, file.seen.size());
            EXPECT_EQ(fitted.size(), file.seen.size().scaled(24, 24, Qt::KeepAspectRatio));
        }
    }
}

// Each case is loaded by its stored type, the last three characters upper-cased ("photo.jpeg"
// gives "PEG", "lossless.webp" gives "EBP"), and by its file name; the AVIF bytes named .heif go
// through the heif family.
TEST_F(ImagingTest, TodaysFormatsDecodeByTheirStoredTypes) {
    const QImage picture = testpics::ramp(64, 48);
    const struct {
        const char* name;
        QByteArray bytes;
        int tolerance;
    } cases[] = {
        {"photo.jpeg", asJpeg(picture), 12},
        {"scan.tiff", testpics::encode(picture, "tiff"), 0},
        {"lossless.webp", testpics::encode(picture, "webp", 100), 0},
        {"photo.webp", testpics::encode(picture, "webp", 90), 16},
        {"photo.heic", testpics::encodeHeif(picture, "heic"), 16},
        {"photo.heif", testpics::encodeHeif(picture, "heic"), 16},
        {"photo.avif", testpics::encodeHeif(picture, "avif"), 16},
        {"avif-in.heif", testpics::encodeHeif(picture, "avif"), 16},
    };
    QSignalSpy failures(&host_, &ProcessingHost::loadFailed);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty()) << testpics::heifEncoderMissing(QFileInfo(c.name).suffix() == "avif" ? "avif" : "heic").toStdString();
        const QString name = QString::fromUtf8(c.name);
        const QString storedType = name.right(3).toUpper();
        EXPECT_LE(testpics::maxChannelDifference(loader_.loadBytes(c.bytes, storedType), picture), c.tolerance);
        EXPECT_LE(testpics::maxChannelDifference(loader_.loadFile(write(name, c.bytes)), picture), c.tolerance);
    }
    // None of them is a converter format: nothing tells the processing host.
    EXPECT_FALSE(host_.isCreated());
    EXPECT_TRUE(failures.isEmpty());
}

// ---- BMP layouts, against pixels computed from the format's definition ----

namespace {

// A layout of the BMP format: the info header (12: core, 40: info, 52 to 124: the versions carrying
// masks), bits a pixel, the coding (0: plain, 3: bit fields, 6: bit fields with alpha), the masks of
// direct-colour pixels (written for codings 3 and 6, implied for plain ones) and the row order.
struct BmpLayout {
    // Fields of a BmpLayout: infoSize is written as the header's size field and decides where
    // masks go; masks holds the red, green, blue and alpha masks; topDown writes rows from the top
    // with a negative height.
    const char* what;
    quint32 infoSize;
    int bits;
    quint32 coding;
    std::array<quint32, 4> masks; // red, green, blue, alpha
    bool topDown;
};

// For example 24-bit rows of 15 bytes pad to 16, and 1-bit rows of 5 bits take one byte and pad to
// 4.
constexpr int kBmpWidth = 5; // rows of every depth need padding
constexpr int kBmpHeight = 3;

// The level of channel c (0..3) of pixel i in units of a channel of top levels: the top and zero for
// the first two pixels, then levels spread over the range.
quint32 levelOf(int i, int c, quint32 top) {
    // A channel with no bits (top 0) always has level 0. Pixel 0 gets the top level and pixel 1
    // zero, so both ends of the range are exercised; the modulo by top + 1 keeps every other level
    // within 0..top.
    if (top == 0) return 0;
    if (i == 0) return top;
    if (i == 1) return 0;
    return quint32((quint64(i) * 2654435761u * quint64(c + 3)) >> 7) % (top + 1);
}

// What a level shows as, 0..255: scaled to the full range, to the nearest.
int fullRange(quint32 level, quint32 top) {
    // Maps a level to 0..255 with rounding; a 5-bit channel has top 31, so level 16 shows as 16 *
    // 255 / 31 = 131.6, rounded to 132. top must not be 0; the caller handles that case before
    // calling.
    return int(std::lround(double(level) * 255.0 / double(top)));
}

// A generated BMP file together with the picture its definition says it holds.
struct BmpCase {
    QByteArray file;
    QImage expected;
};

// The file of the layout and the picture it holds.
BmpCase bmpOf(const BmpLayout& layout) {
    using namespace testpics;
    const int w = kBmpWidth, h = kBmpHeight;
    QImage expected(w, h, QImage::Format_ARGB32);
    QList<QRgb> palette;
    // Indexed depths get a full palette of 2, 16 or 256 entries, one for each value an index can
    // take.
    if (layout.bits <= 8) {
        for (int i = 0; i < (1 << layout.bits); ++i)
            palette.append(qRgb((i * 67 + 13) & 0xff, (i * 151 + 90) & 0xff, (i * 29 + 200) & 0xff));
    }
    // The 12-byte core header stores 16-bit sizes and 3-byte palette entries; every other header
    // uses 32-bit sizes and 4-byte entries.
    const bool core = layout.infoSize == 12;

    // Pixel rows as the picture shows them, top row first.
    std::vector<QByteArray> rows(static_cast<std::size_t>(h));
    // Rows are built top row first; the pixel block is put in file order afterwards.
    for (int y = 0; y < h; ++y) {
        QByteArray& row = rows[std::size_t(y)];
        quint32 packed = 0;
        int packedBits = 0;
        for (int x = 0; x < w; ++x) {
            const int i = y * w + x;
            if (layout.bits <= 8) {
                // Indices step by 5 through the palette; with 1 bit, pixel 0 gets (0 * 5 + 3) % 2
                // = 1.
                const int index = (i * 5 + 3) % (1 << layout.bits);
                expected.setPixel(x, y, palette[index]);
                // Each new index is shifted in below the earlier ones, so the leftmost pixel sits
                // in the byte's most significant bits.
                packed = packed << layout.bits | quint32(index);
                packedBits += layout.bits;
                if (packedBits == 8) {
                    put8(row, int(packed));
                    packed = 0;
                    packedBits = 0;
                }
            } else if (layout.bits == 24) {
                // Plain 24-bit pixels are written blue, green, red.
                const int r = int(levelOf(i, 0, 255)), g = int(levelOf(i, 1, 255)), b = int(levelOf(i, 2, 255));
                expected.setPixel(x, y, qRgb(r, g, b));
                put8(row, b);
                put8(row, g);
                put8(row, r);
            } else {
                // Each channel's level is placed under its mask: for 0xf800 the shift is 11 and
                // the top level 31. A missing alpha mask is expected to show opaque, a missing
                // colour mask as 0.
                quint32 raw = 0;
                int shown[4];
                for (int c = 0; c < 4; ++c) {
                    const quint32 mask = layout.masks[std::size_t(c)];
                    const int shift = mask ? std::countr_zero(mask) : 0;
                    const quint32 top = mask >> shift;
                    const quint32 level = levelOf(i, c, top);
                    raw |= level << shift;
                    shown[c] = top == 0 ? (c == 3 ? 255 : 0) : fullRange(level, top);
                }
                // Bits no mask names are left to whatever the writer put there.
                const quint32 named = layout.masks[0] | layout.masks[1] | layout.masks[2] | layout.masks[3];
                const quint32 all = layout.bits == 32 ? 0xffffffffu : 0xffffu;
                // Bits no mask names get a fixed 0xa5 pattern, limited to the pixel's width, so a
                // decoder reading them into a channel would show wrong levels; in 5-5-5 that is
                // bit 15.
                raw |= 0xa5a5a5a5u & all & ~named;
                expected.setPixel(x, y, qRgba(shown[0], shown[1], shown[2], shown[3]));
                if (layout.bits == 16)
                    putLe16(row, int(raw));
                else
                    putLe32(row, raw);
            }
        }
        // A partly filled last byte, such as the fifth 4-bit index, is shifted into its high bits.
        if (packedBits > 0) put8(row, int(packed << (8 - packedBits)));
        // Every row is padded with zeros to a multiple of 4 bytes.
        while (row.size() % 4 != 0)
            put8(row, 0);
    }

    QByteArray info;
    // Core header: size, 16-bit width and height, one plane, bits a pixel.
    if (core) {
        putLe32(info, 12);
        putLe16(info, w);
        putLe16(info, h);
        putLe16(info, 1);
        putLe16(info, layout.bits);
    } else {
        putLe32(info, layout.infoSize);
        putLe32(info, quint32(w));
        // A negative height marks rows stored from the top down.
        putLe32(info, quint32(layout.topDown ? -h : h));
        putLe16(info, 1);
        putLe16(info, layout.bits);
        putLe32(info, layout.coding);
        // The image-size field is the padded row length times the height; every row has the same
        // length.
        putLe32(info, quint32(rows[0].size() * h));
        // The two resolution fields, then zero colours used and zero important colours.
        putLe32(info, 2835);
        putLe32(info, 2835);
        putLe32(info, 0);
        putLe32(info, 0);
        const bool fields = layout.coding == 3 || layout.coding == 6;
        // Headers of 52 bytes or more carry the masks themselves: three in a 52-byte header, four
        // from 56 on, written as zeros when the coding is plain.
        if (layout.infoSize >= 52) {
            for (int c = 0; c < (layout.infoSize >= 56 ? 4 : 3); ++c)
                putLe32(info, fields ? layout.masks[std::size_t(c)] : 0);
        }
        // Zeros fill the header out to its declared size, so the pixel offset and palette land
        // where the size field says.
        while (quint32(info.size()) < layout.infoSize)
            put8(info, 0);
        // A 40-byte header has no room for masks, so bit-field codings put them just after it:
        // three, or four when coding 6 adds alpha.
        if (layout.infoSize == 40 && fields) {
            for (int c = 0; c < (layout.coding == 6 ? 4 : 3); ++c)
                putLe32(info, layout.masks[std::size_t(c)]);
        }
    }
    // Palette entries are blue, green, red, plus a reserved zero byte except under the core
    // header.
    for (const QRgb colour : palette) {
        put8(info, qBlue(colour));
        put8(info, qGreen(colour));
        put8(info, qRed(colour));
        if (!core) put8(info, 0);
    }
    QByteArray pixels;
    // Bottom-up files store the last picture row first.
    for (int r = 0; r < h; ++r)
        pixels += rows[std::size_t(layout.topDown ? r : h - 1 - r)];
    // File header: signature, total size, a reserved zero and the offset of the pixels, 14 bytes
    // plus header and palette.
    QByteArray file("BM");
    putLe32(file, quint32(14 + info.size() + pixels.size()));
    putLe32(file, 0);
    putLe32(file, quint32(14 + info.size()));
    return {file + info + pixels, expected};
}

} // namespace

// Two levels of tolerance let a decoder scale levels by another rule than fullRange's rounding, as
// long as no channel strays by more than 2 of 255.
TEST_F(ImagingTest, BmpOfEveryCommonLayoutDecodesWithinTwoLevelsOfItsDefinition) {
    const BmpLayout layouts[] = {
        {"24 bits from the bottom row up", 40, 24, 0, {}, false},
        {"24 bits from the top down", 40, 24, 0, {}, true},
        {"1 bit", 40, 1, 0, {}, false},
        {"4 bits from the top down", 40, 4, 0, {}, true},
        {"8 bits", 40, 8, 0, {}, false},
        {"8 bits under the core header", 12, 8, 0, {}, false},
        {"16 bits of 5-5-5, implied", 40, 16, 0, {0x7c00, 0x03e0, 0x001f, 0}, false},
        {"16 bits of 5-6-5", 40, 16, 3, {0xf800, 0x07e0, 0x001f, 0}, false},
        {"16 bits of 5-6-5 in a version 2 header, top down", 52, 16, 3, {0xf800, 0x07e0, 0x001f, 0}, true},
        {"16 bits of 4-4-4-4 with alpha", 40, 16, 6, {0x0f00, 0x00f0, 0x000f, 0xf000}, false},
        {"32 bits of 8-8-8, the fourth byte unused", 40, 32, 0, {0xff0000, 0xff00, 0xff, 0}, false},
        {"32 bits of 8-8-8-8 in a version 3 header", 56, 32, 3, {0xff0000, 0xff00, 0xff, 0xff000000}, false},
        {"32 bits of 10-10-10-2 in a version 4 header", 108, 32, 3,
         {0x3ff00000, 0x000ffc00, 0x000003ff, 0xc0000000}, false},
        {"32 bits of 7-1-8-7 in a version 5 header, top down", 124, 32, 3,
         {0x7f000000, 0x00800000, 0x007f8000, 0x00007f00}, true},
        {"32 bits, masks in the order blue, green, red", 40, 32, 3, {0xff, 0xff00, 0xff0000, 0}, false},
    };
    for (const BmpLayout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        const BmpCase bmp = bmpOf(layout);
        const QImage whole = loader_.loadBytes(bmp.file, QStringLiteral("BMP"));
        ASSERT_EQ(whole.size(), bmp.expected.size());
        EXPECT_LE(testpics::maxChannelDifference(whole, bmp.expected), 2);
        // The frame and the thumbnails take it too, at its own size.
        QSize natural;
        // The same bytes under stored type "DIB" and a 2 x 2 box still report the natural 5 x 3.
        EXPECT_FALSE(loader_.loadBytesScaled(bmp.file, QStringLiteral("DIB"), {2, 2}, &natural).isNull());
        EXPECT_EQ(natural, QSize(kBmpWidth, kBmpHeight));
    }
}

// Layouts no writer produces must be refused rather than decoded into a guess.
TEST_F(ImagingTest, BmpOfALayoutNoWriterMakesIsRefused) {
    const auto patched = [](const BmpLayout& layout, const std::function<void(QByteArray&)>& change) {
        // Each case starts from a well-formed file and changes one spot.
        QByteArray file = bmpOf(layout).file;
        change(file);
        return file;
    };
    const BmpLayout fields{"", 40, 32, 3, {0xff0000, 0xff00, 0xff, 0}, false};
    const BmpLayout plain{"", 40, 24, 0, {}, false};
    const struct {
        const char* what;
        QByteArray file;
    } cases[] = {
        {"a mask with a hole", patched(fields, [](QByteArray& f) { f[54] = char(0x0f); })},
        {"a mask wider than the pixel", patched({"", 40, 16, 3, {0xf800, 0x07e0, 0x001f, 0}, false},
                                                [](QByteArray& f) { f[56] = char(0x01); })},
        {"rows cut off", bmpOf(plain).file.chopped(20)},
        {"a coding of JPEG inside", patched(plain, [](QByteArray& f) { f[30] = 4; })},
        {"run-length rows from the top down", patched({"", 40, 8, 0, {}, true}, [](QByteArray& f) { f[30] = 1; })},
        {"no width", patched(plain, [](QByteArray& f) { f[18] = f[19] = 0; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(loader_.loadBytes(c.file, QStringLiteral("BMP")).isNull());
    }
}

// Each PCX depth and plane combination must round-trip exactly; the one translucent pixel checks
// that the fourth plane carries alpha.
TEST_F(ImagingTest, PcxOfEveryDepthAndPlaneCountDecodes) {
    const QImage blocks = testpics::blocks(37, 23);
    QImage translucentBlocks = blocks.convertToFormat(QImage::Format_ARGB32);
    translucentBlocks.setPixel(5, 5, qRgba(10, 20, 30, 40));
    const struct {
        const char* what;
        QImage source;
        int bits;
        int planes;
        Reduction expected;
    } cases[] = {
        {"24-bit", testpics::pattern(37, 23), 8, 3, unchanged},
        {"32-bit with alpha", translucentBlocks, 8, 4, unchanged},
        {"256 colours", blocks, 8, 1, unchanged},
        {"16 colours packed", blocks, 4, 1, unchanged},
        {"16 colours in four planes", blocks, 1, 4, unchanged},
        {"4 colours", testpics::toBilevel(blocks), 2, 1, unchanged},
        {"black and white", testpics::toBilevel(blocks), 1, 1, unchanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = testpics::encodePcxPlanes(c.source, c.bits, c.planes);
        const QImage image = loader_.loadBytes(bytes, QStringLiteral("PCX"));
        EXPECT_EQ(testpics::maxChannelDifference(image, c.expected(c.source)), 0);
        // Cut short in its rows, the picture is refused rather than shown half.
        EXPECT_TRUE(loader_.loadBytes(bytes.left(128 + 8), QStringLiteral("PCX")).isNull());
    }
}

// jpegCoefficientBytesPerPixel gives what a progressive decode keeps besides the finished picture;
// baseline files count 0.
TEST(JpegStructure, CountsWhatAProgressiveDecodeHoldsBesidesThePicture) {
    QByteArray progressive;
    QBuffer buffer(&progressive);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(testpics::pattern(32, 32));
    // Qt writes 4:2:0: the luminance sampled 2 x 2, each colour 1 x 1.
    const qsizetype frame = progressive.indexOf("\xff\xc2");
    ASSERT_GT(frame, 0);
    // The frame header's component count sits 9 bytes after the marker and the first component's
    // sampling byte 11 after it; 0x22 means 2 x 2.
    ASSERT_EQ(uchar(progressive[frame + 10 + 1]), 0x22);
    QByteArray fullColour = progressive;
    fullColour[frame + 10 + 1] = 0x11;
    QByteArray grey = progressive;
    grey[frame + 9] = 1;
    // The counts match two bytes per coefficient: 4:4:4 holds three coefficients a pixel (6
    // bytes), 4:2:0 one for luminance plus a quarter for each colour (1.5, so 3 bytes), grey one
    // (2 bytes).
    const struct {
        const char* what;
        QByteArray bytes;
        int bytesPerPixel;
    } cases[] = {
        {"baseline", asJpeg(testpics::pattern(32, 32)), 0},
        {"progressive 4:2:0", progressive, 3},
        {"progressive 4:4:4", fullColour, 6},
        {"progressive grey", grey, 2},
        {"cut before its frame", progressive.left(frame + 4), 0},
        {"not a JPEG", asPng(testpics::pattern(4, 4)), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(imaging::jpegCoefficientBytesPerPixel(c.bytes), c.bytesPerPixel);
    }
    // So a few kilobytes that declare a progressive picture of 10600 x 10600 are refused before any
    // coefficient is laid out, while a baseline one of the same size would fit the cap.
    const QSize huge(10600, 10600);
    EXPECT_TRUE(imaging::fitsDecodeCap(huge, 4));
    EXPECT_FALSE(imaging::fitsDecodeCap(huge, 4 + 3));
}

// Quality is clamped to 1..100: -5, 0 and INT_MIN give exactly the bytes of quality 1, 250 and
// INT_MAX those of 100. Byte equality also needs the encoder to give the same output for the same
// input.
TEST(EncodeJpeg, ClampsQualityAndDecodesBack) {
    const QImage source = testpics::ramp(64, 48);
    const QByteArray lowest = imaging::encodeJpeg(source, 1);
    const QByteArray highest = imaging::encodeJpeg(source, 100);
    ASSERT_NE(lowest, highest);
    EXPECT_LE(testpics::maxChannelDifference(QImage::fromData(highest, "JPEG"), source), 4);
    const struct {
        int quality;
        // A reference to lowest or highest, both of which outlive the case table.
        const QByteArray& same;
    } cases[] = {{-5, lowest}, {0, lowest}, {250, highest}, {INT_MAX, highest}, {INT_MIN, lowest}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quality);
        EXPECT_EQ(imaging::encodeJpeg(source, c.quality), c.same);
    }
    // A null image gives empty bytes instead of a JPEG.
    EXPECT_TRUE(imaging::encodeJpeg(QImage(), 80).isEmpty());
}

TEST_F(ImagingTest, ConvertBytesToJpegInMemory) {
    const QImage source = testpics::ramp(64, 48);
    const QString bmp = write("scan.bmp", asBmp(source));
    // A source that cannot be opened is passed as empty bytes, so the missing case reaches the
    // converter with nothing to decode.
    const auto convert = [this](const QString& file) {
        QFile f(file);
        return imaging::convertBytesToJpeg(loader_, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(),
                                           file, 90);
    };
    const std::optional<QByteArray> jpeg = convert(bmp);
    ASSERT_TRUE(jpeg);
    // The result equals encoding the source directly at the same quality: the BMP decodes
    // losslessly, then the one encoder runs.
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
    // Each failing source, including an 11000 x 11000 RLE BMP of 484,000,000 bytes at 4 a pixel,
    // gives no result at all.
    for (const auto& c : failures) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(convert(c.source));
    }
    // Everything happened in memory: the folder holds only what the test wrote.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files),
              QStringList({"bomb.bmp", "cut.bmp", "notes.bmp", "scan.bmp"}));
}

// The thumbnail keeps the aspect ratio within the box and never enlarges: 4000 x 3000 in 256 gives
// 256 x 192, 300 x 900 in 120 gives 40 x 120, 600 x 200 in 150 gives 150 x 50, and 40 x 30 stays
// 40 x 30.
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
        // The reference is the source smoothly scaled to the same size; 16 levels allow for a
        // different scaling filter.
        const QImage reference = source.scaled(c.expected, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_LE(testpics::maxChannelDifference(thumb, reference), 16);
    }
}

// Decoding by every route, including a Magick conversion, must leave the user's clipboard text in
// place and put no image on it.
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
    ASSERT_TRUE(imaging::convertToJpeg(loader_, bmp, jpg, 90));

    QFile written(jpg);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The written file must be JPEG by its content, whatever its name says.
    EXPECT_EQ(QImageReader::imageFormat(&written), QByteArray("jpeg"));
    EXPECT_LE(testpics::maxChannelDifference(QImage(jpg), source), 12);
}

TEST_F(ImagingTest, ConvertToJpegClampsQuality) {
    const QString bmp = write("scan.bmp", asBmp(testpics::pattern(64, 48)));
    // Each quality gets its own file, named after the quality ("q-5.jpg", "q-2147483648.jpg"), so
    // no run overwrites another's output.
    auto bytesAt = [&](int quality) {
        const QString out = path(QStringLiteral("q%1.jpg").arg(quality));
        EXPECT_TRUE(imaging::convertToJpeg(loader_, bmp, out, quality));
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

// A failing conversion leaves no file at its destination, whether the source is missing,
// unreadable, cut short, over the cap, or the destination folder does not exist.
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
        EXPECT_FALSE(imaging::convertToJpeg(loader_, c.source, c.destination, 80));
        EXPECT_FALSE(QFile::exists(c.destination));
    }
    // Saving a null image fails too, without creating the file.
    EXPECT_FALSE(imaging::saveJpeg(QImage(), path("null.jpg"), 80));
    EXPECT_FALSE(QFile::exists(path("null.jpg")));
}

} // namespace
