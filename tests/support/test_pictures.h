#pragma once
// Pictures made at run time for the tests.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

namespace testpics {
// A w x h picture with a colour ramp, so scaling and conversions are visible.
QImage pattern(int w, int h);
// A smooth w x h ramp (red across, green down), for comparing pictures scaled by different code.
QImage ramp(int w, int h);
// Blocks of a few solid colours; survives palette formats exactly.
QImage blocks(int w, int h);
// The picture encoded in a Qt-writable format ("png", "jpg", "bmp", "gif"?, ...).
QByteArray encode(const QImage& img, const char* format, int quality = -1);
// Writes bytes to path; returns false on failure.
bool writeFile(const QString& path, const QByteArray& bytes);
// size bytes that are no picture, the same for the same seed; the earlier build's fixture holds these.
QByteArray seededBytes(int seed, int size);

// What a format keeps of a picture: grey levels, or black and white (threshold at mid-grey).
QImage toGray(const QImage& img);
QImage toBilevel(const QImage& img);

// Minimal hand-written encoders for the formats Qt cannot write, uncompressed unless noted;
// they are independent of the decoders under test. Each writes what the format can hold:
// colour, grey (toGray) or black and white (toBilevel).
QByteArray encodeTga(const QImage& img);  // 24-bit, top-down
QByteArray encodePpm(const QImage& img);  // P6
QByteArray encodePgm(const QImage& img);  // P5, grey
QByteArray encodePbm(const QImage& img);  // P4, black and white
QByteArray encodeWbmp(const QImage& img); // type 0, black and white
QByteArray encodePcx(const QImage& img);  // 24-bit as three planes, run-length coded
// PCX of bits a plane in planes planes: 8 x 3 (or 4, with alpha) direct colour, else indexed (the
// picture must have few enough colours), its palette in the header or, 8 x 1, at the end.
QByteArray encodePcxPlanes(const QImage& img, int bits, int planes);
QByteArray encodeSgi(const QImage& img);  // 3 channels, verbatim
QByteArray encodeTiff(const QImage& img); // baseline RGB, one strip, little-endian
QByteArray encodePsd(const QImage& img);  // RGB, no layers, raw
QByteArray encodeGif(const QImage& img);  // exact only for pictures of at most 256 colours

// A placeable Windows metafile, w x h units at 72 per inch, holding one filled rectangle
// covering its middle.
QByteArray wmfRectangle(int w, int h, QRgb fill);

// Headers that declare a width x height picture but carry almost no pixel data.
QByteArray bmpHeaderOnly(int width, int height);
QByteArray gifHeaderOnly(int width, int height); // screen and one frame of width x height
// Signature, IHDR and a short IDAT with valid CRCs; padded with a private chunk so the file is not
// dismissed merely for being too short for its dimensions.
QByteArray pngHeaderOnly(int width, int height);
QByteArray tgaHeaderOnly(int width, int height);
QByteArray jpegHeaderOnly(int width, int height); // SOI, tables, SOF0 and SOS, then straight to EOI

// Small files that declare large pictures, each a complete file that decodes as declared.
// A GIF with the given logical screen and one frame a rectangle, each frame holding one pixel of
// data after a graphic control block.
QByteArray gifWithFrames(const QSize& screen, const QList<QRect>& frames);
// A width x height 8-bit BMP coded as runs (RLE8): on each of the bottom 200 rows a run of up to
// 255 white pixels from the left edge and one of up to 255 black ones, then the end-of-picture
// code; the pixels no run reaches are left undefined, as the format allows.
QByteArray bmpRle8(int width, int height);
// An RLE8 BMP of width x height with palette (0x00RRGGBB colours) and the coded runs given.
QByteArray bmpRle8Coded(int width, int height, const QList<quint32>& palette, const QByteArray& runs);
// A width x height black RGB PNG whose image data holds rowsStored rows of zeros (fewer than height
// leaves the rest missing, as in a cut file; height makes it complete).
QByteArray pngZeros(int width, int height, int rowsStored);
// A width x height black-and-white deflated TIFF of vertical stripes, 4 pixels white then 4 black,
// starting at the left edge; its strips all point at the same compressed bytes.
QByteArray tiffStripes(int width, int height);

// A kind of small file that declares a huge picture: the four a tester found.
struct HugeDeclaration {
    const char* name; // a file name, whose ending picks the decoder
    QSize declared;   // the size the file declares
    // The same kind of file declaring another size, complete when its pixels are made of a few MB
    // (the PNG of the declared size holds only its first rows, as a cut file would).
    std::function<QByteArray(const QSize&)> make;
};
// A PNG and a deflated TIFF of 11000 x 11000, a GIF whose logical screen is 65535 x 2000 (its one
// frame a single pixel) and an RLE8 BMP of 11000 x 11000, each a few hundred bytes to a few KB.
QList<HugeDeclaration> hugeDeclarations();

// The JPEG with an application segment (marker 0xe0..0xef) holding payload inserted after SOI.
QByteArray withJpegSegment(const QByteArray& jpeg, int marker, const QByteArray& payload);

// The JPEG with an Exif segment whose one tag records orientation (1..8), as cameras and phones write it.
QByteArray withExifOrientation(const QByteArray& jpeg, int orientation);
// The picture as a TIFF recording orientation (1..8) in its tag, its pixels stored as given.
QByteArray tiffWithOrientation(const QImage& img, int orientation);
// The stored picture as it is seen when its file records orientation (1..8), from the tag's
// definition: which side of the picture its first row and its first column are.
QImage seenAs(const QImage& stored, int orientation);

// The picture as a HEIF file made by libheif's encoder: "heic" (HEVC) or "avif" (AV1), with its
// rotation and mirroring boxes recording orientation (1..8). Empty when libheif has no encoder for it
// (see heifEncoderMissing).
QByteArray encodeHeif(const QImage& img, const char* coding, int orientation = 1);
// Why encodeHeif makes no files of coding on this machine; empty when it does.
QString heifEncoderMissing(const char* coding);

// The largest difference of any channel (alpha included) between two pictures of the same
// size, compared as ARGB32; 256 when the sizes differ.
int maxChannelDifference(const QImage& a, const QImage& b);
} // namespace testpics
