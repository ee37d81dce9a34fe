/*
 * Builds the pictures the tests read: generated images (a gradient pattern, a ramp, colour
 * blocks), and encoders that lay out TGA, PPM, PGM, PBM, WBMP, PCX, SGI, TIFF, PSD and GIF byte by
 * byte from an RGB32 copy of the image. It also builds files whose headers declare far more than
 * they hold. The hand-written writers append through the put8, putLe and putBe helpers to a
 * QByteArray they return, so each result is a whole file in memory. Some formats come from
 * QImageWriter, and HEIF and AVIF from libheif. seenAs and maxChannelDifference give what a reader
 * should show and how far two images are apart.
 */
#include "test_pictures.h"

#include "byte_writer.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QtEndian>

#include <libheif/heif.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>

namespace testpics {

// Red rises left to right and green top to bottom, each over 0..255; qMax(1, w - 1) keeps a
// one-pixel-wide or one-pixel-tall image from dividing by zero. Blue cycles with x + y so that
// neighbouring pixels differ: at x 10, y 5 blue is (15 * 7) & 0xff = 105.
QImage pattern(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb((x * 255) / qMax(1, w - 1), (y * 255) / qMax(1, h - 1), ((x + y) * 7) & 0xff);
    }
    return img;
}

// The same gradient as pattern, but with blue fixed at 128, so the picture is smooth with no
// pixel-to-pixel variation.
QImage ramp(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb((x * 255) / qMax(1, w - 1), (y * 255) / qMax(1, h - 1), 128);
    }
    return img;
}

// Blocks 5 pixels wide and 4 tall, each in one of eight colours; each row of blocks shifts the
// colour index by three. For example, pixel (12, 9) takes index (12 / 5 + 3 * (9 / 4)) % 8 = (2 +
// 6) % 8 = 0.
QImage blocks(int w, int h) {
    static constexpr QRgb kColours[] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff,
                                        0xff000000, 0xffffff00, 0xff00ffff, 0xff808080};
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = kColours[(x / 5 + 3 * (y / 4)) % 8];
    }
    return img;
}

// Encodes into memory through QBuffer, so no file is touched. A negative quality keeps the
// format's default.
QByteArray encode(const QImage& img, const char* format, int quality) {
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, format);
    if (quality >= 0) writer.setQuality(quality);
    writer.write(img);
    return out;
}

// True only when the file opened and every byte went out; a short write counts as a failure.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Filler bytes that depend only on seed and size, so a test can make the same bytes again. Each
// step of seed adds 7 to every byte, modulo 256. The i / 251 term keeps the sequence from
// repeating every 256 bytes, which it would with i * 31 alone.
QByteArray seededBytes(int seed, int size) {
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 31 + seed * 7 + i / 251) & 0xff);
    return b;
}

namespace {

// Reads straight from the scan line with no checks: the image must be 32 bits a pixel (RGB32 or
// ARGB32), and x and y must be in range.
QRgb pixel(const QImage& img, int x, int y) {
    return reinterpret_cast<const QRgb*>(img.constScanLine(y))[x];
}

QImage rgb32(const QImage& img) {
    return img.convertToFormat(QImage::Format_RGB32);
}

// Threshold at mid-grey: a qGray of 128 and above counts as white.
bool isWhite(QRgb c) {
    return qGray(c) >= 128;
}

// Packs one row of black/white pixels into bytes, most significant bit first, padded to a byte.
QByteArray packBits(const QImage& img, int y, bool oneIsWhite) {
    // A bit is set where the pixel's whiteness equals oneIsWhite. A 10-pixel row takes 2 bytes,
    // and pixel 9 is bit 0x80 >> 1 = 0x40 of the second byte.
    QByteArray row((img.width() + 7) / 8, '\0');
    for (int x = 0; x < img.width(); ++x) {
        if (isWhite(pixel(img, x, y)) == oneIsWhite) row[x / 8] = char(uchar(row[x / 8]) | (0x80 >> (x % 8)));
    }
    return row;
}

} // namespace

// Stays RGB32 but sets all three channels to the pixel's qGray value, so a writer can read the
// grey level from any one channel, as encodePgm does with qRed.
QImage toGray(const QImage& img) {
    QImage out = rgb32(img);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const int g = qGray(line[x]);
            line[x] = qRgb(g, g, g);
        }
    }
    return out;
}

// Uses the same threshold as packBits, so the bits packBits writes for the original image match
// this image pixel for pixel.
QImage toBilevel(const QImage& img) {
    QImage out = rgb32(img);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = isWhite(line[x]) ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    }
    return out;
}

// An 18-byte header, then 24-bit pixels in blue, green, red order, top row first, with no
// run-length coding. tgaHeaderOnly relies on this header layout.
QByteArray encodeTga(const QImage& source) {
    const QImage img = rgb32(source);
    QByteArray out;
    put8(out, 0); // no image id
    put8(out, 0); // no colour map
    put8(out, 2); // uncompressed true colour
    // The five colour-map specification bytes, all zero as there is no colour map; the two zero
    // words after them are the x and y origin.
    out.append(5, '\0');
    putLe16(out, 0);
    putLe16(out, 0);
    putLe16(out, img.width());
    putLe16(out, img.height());
    put8(out, 24);
    put8(out, 0x20); // first row is the top one
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = pixel(img, x, y);
            put8(out, qBlue(c));
            put8(out, qGreen(c));
            put8(out, qRed(c));
        }
    }
    return out;
}

// Binary P6 with a maximum sample of 255: three bytes a pixel, rows top to bottom, no padding
// between rows.
QByteArray encodePpm(const QImage& source) {
    const QImage img = rgb32(source);
    QByteArray out = QStringLiteral("P6\n%1 %2\n255\n").arg(img.width()).arg(img.height()).toLatin1();
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = pixel(img, x, y);
            put8(out, qRed(c));
            put8(out, qGreen(c));
            put8(out, qBlue(c));
        }
    }
    return out;
}

// Binary P5 with one byte a pixel, taken from the red channel of toGray's result, which equals the
// grey level.
QByteArray encodePgm(const QImage& source) {
    const QImage img = toGray(source);
    QByteArray out = QStringLiteral("P5\n%1 %2\n255\n").arg(img.width()).arg(img.height()).toLatin1();
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x)
            put8(out, qRed(pixel(img, x, y)));
    }
    return out;
}

// P4 stores 1 for black, hence oneIsWhite is false; each row is padded to a whole byte, as PBM
// requires.
QByteArray encodePbm(const QImage& source) {
    const QImage img = rgb32(source);
    QByteArray out = QStringLiteral("P4\n%1 %2\n").arg(img.width()).arg(img.height()).toLatin1();
    for (int y = 0; y < img.height(); ++y)
        out.append(packBits(img, y, false));
    return out;
}

// Unlike PBM, WBMP type 0 stores 1 for white, hence oneIsWhite is true. The header is two zero
// bytes, then width and height as variable-length integers.
QByteArray encodeWbmp(const QImage& source) {
    const QImage img = rgb32(source);
    QByteArray out;
    put8(out, 0); // type 0
    put8(out, 0); // fixed header
    for (int v : {img.width(), img.height()}) {
        // Multi-byte integers: 7 bits a byte, high bit set on all but the last.
        QByteArray digits;
        // Width 300 gives 300 & 0x7f = 44 without the high bit, then 300 >> 7 = 2 prepended as
        // 0x82, so the bytes are 0x82, 0x2c.
        do {
            digits.prepend(char((v & 0x7f) | (digits.isEmpty() ? 0 : 0x80)));
            v >>= 7;
        } while (v > 0);
        out.append(digits);
    }
    for (int y = 0; y < img.height(); ++y)
        out.append(packBits(img, y, true));
    return out;
}

namespace {

// One PCX row of planes, run-length coded: a run, or a byte that looks like one, goes out as
// 0xc0 | count and the byte.
void putPcxRuns(QByteArray& out, const QByteArray& line) {
    // Runs stop at 63, the most that the six count bits after the 0xc0 flag can hold. A single
    // byte of 0xc0 or more still needs a 0xc1 prefix, or a decoder would take it for a count: 5,
    // 5, 5, 0xc8 goes out as c3 05 c1 c8.
    for (qsizetype x = 0; x < line.size();) {
        int run = 1;
        while (x + run < line.size() && run < 63 && line[x + run] == line[x])
            ++run;
        if (run > 1 || uchar(line[x]) >= 0xc0) put8(out, 0xc0 | run);
        put8(out, uchar(line[x]));
        x += run;
    }
}

} // namespace

// 24-bit PCX: three planes of 8 bits, one for each colour channel.
QByteArray encodePcx(const QImage& source) {
    return encodePcxPlanes(source, 8, 3);
}

// With 8 bits and at least three planes, channels are stored directly: red, green, blue, then
// alpha. Otherwise the image is reduced to a palette without dithering, and each pixel's index is
// split across the planes, with the low bits in plane 0.
QByteArray encodePcxPlanes(const QImage& source, int bits, int planes) {
    const bool direct = bits == 8 && planes >= 3;
    const QImage img = direct ? source.convertToFormat(QImage::Format_ARGB32)
                              : source.convertToFormat(QImage::Format_Indexed8, Qt::AvoidDither);
    // Each plane's share of a row is rounded up to an even byte count. Width 5 at 1 bit gives (5 +
    // 7) / 8 = 1, rounded to 2; width 3 at 8 bits gives 4.
    const int bytesPerLine = ((img.width() * bits + 7) / 8 + 1) & ~1;
    QByteArray out;
    put8(out, 10); // ZSoft
    put8(out, 5);  // version 3.0
    put8(out, 1);  // run-length coded
    put8(out, bits);
    putLe16(out, 0);
    putLe16(out, 0);
    putLe16(out, img.width() - 1);
    putLe16(out, img.height() - 1);
    putLe16(out, 72);
    putLe16(out, 72);
    // Direct pictures get an all-black palette. Padding to 256 entries keeps palette[i] in range
    // for images with few colours, and gives the full table written after the data.
    QList<QRgb> palette = direct ? QList<QRgb>() : img.colorTable();
    palette.resize(256, qRgb(0, 0, 0));
    for (int i = 0; i < 16; ++i) { // the 16 colours of pictures of up to 4 bits
        put8(out, qRed(palette[i]));
        put8(out, qGreen(palette[i]));
        put8(out, qBlue(palette[i]));
    }
    put8(out, 0);
    put8(out, planes);
    putLe16(out, bytesPerLine);
    putLe16(out, 1); // colour
    // The PCX header is always 128 bytes; the rest after the fields written is zero.
    out.append(128 - out.size(), '\0');
    for (int y = 0; y < img.height(); ++y) {
        // Zero-filled so that index bits can be ORed in pixel by pixel.
        QByteArray line(qsizetype(planes) * bytesPerLine, '\0');
        for (int x = 0; x < img.width(); ++x) {
            if (direct) {
                const QRgb c = pixel(img, x, y);
                const int channels[] = {qRed(c), qGreen(c), qBlue(c), qAlpha(c)};
                for (int plane = 0; plane < planes; ++plane)
                    line[plane * bytesPerLine + x] = char(channels[plane]);
                continue;
            }
            const int index = img.pixelIndex(x, y);
            for (int plane = 0; plane < planes; ++plane) {
                // With bits 1, planes 4 and index 6 (binary 0110): plane 0 gets 0, planes 1 and 2
                // get 1, plane 3 gets 0.
                const int value = (index >> (plane * bits)) & ((1 << bits) - 1);
                const int bit = x * bits;
                char& byte = line[plane * bytesPerLine + bit / 8];
                // Pixels fill each byte from its high bits down. At 4 bits, x 1 starts at bit 4
                // and shifts by 8 - 4 - 4 = 0, landing in the low nibble of byte 0.
                byte = char(uchar(byte) | (value << (8 - bits - bit % 8)));
            }
        }
        // Each plane's part of the row is coded on its own, in plane order, so no run crosses from
        // one plane into the next.
        for (int plane = 0; plane < planes; ++plane)
            putPcxRuns(out, line.mid(qsizetype(plane) * bytesPerLine, bytesPerLine));
    }
    // A 256-colour picture carries its palette after the pixel data behind a 0x0c byte, as the
    // header has room for only 16 colours.
    if (bits == 8 && planes == 1) {
        put8(out, 0x0c);
        for (QRgb c : palette) {
            put8(out, qRed(c));
            put8(out, qGreen(c));
            put8(out, qBlue(c));
        }
    }
    return out;
}

// A 512-byte header, then each channel as a whole uncompressed plane, red, green and blue in turn.
QByteArray encodeSgi(const QImage& source) {
    const QImage img = rgb32(source);
    QByteArray out;
    putBe16(out, 474); // magic
    put8(out, 0);      // verbatim
    put8(out, 1);      // one byte a channel
    putBe16(out, 3);   // dimensions
    putBe16(out, img.width());
    putBe16(out, img.height());
    putBe16(out, 3); // channels
    // The lowest and the highest pixel value the file holds.
    putBe32(out, 0);
    putBe32(out, 255);
    out.append(512 - out.size(), '\0');
    for (int channel = 0; channel < 3; ++channel) {
        // SGI's origin is the bottom-left corner, so rows go out from the bottom up.
        for (int y = img.height() - 1; y >= 0; --y) { // bottom row first
            for (int x = 0; x < img.width(); ++x) {
                const QRgb c = pixel(img, x, y);
                put8(out, channel == 0 ? qRed(c) : channel == 1 ? qGreen(c) : qBlue(c));
            }
        }
    }
    return out;
}

// A little-endian TIFF with one directory of ten entries right after the 8-byte header. The
// directory is followed by the three BitsPerSample shorts, then a single strip of uncompressed,
// interleaved RGB.
QByteArray encodeTiff(const QImage& source) {
    const QImage img = rgb32(source);
    struct Entry {
        int tag;
        int type; // 3 short, 4 long
        quint32 count;
        quint32 value;
    };
    constexpr int kEntries = 10;
    // 8 + 2 + 10 * 12 + 4 = 134, so the BitsPerSample array starts at 134 and the pixels start at
    // 140.
    const quint32 ifdEnd = 8 + 2 + kEntries * 12 + 4;
    const quint32 bitsOffset = ifdEnd;
    const quint32 dataOffset = bitsOffset + 6;
    const quint32 dataSize = quint32(img.width() * img.height() * 3);
    // The entries are in ascending tag order, as TIFF requires of a directory.
    const Entry entries[kEntries] = {
        {256, 4, 1, quint32(img.width())},
        {257, 4, 1, quint32(img.height())},
        {258, 3, 3, bitsOffset},
        {259, 3, 1, 1}, // no compression
        {262, 3, 1, 2}, // RGB
        {273, 4, 1, dataOffset},
        {277, 3, 1, 3},
        {278, 4, 1, quint32(img.height())},
        {279, 4, 1, dataSize},
        {284, 3, 1, 1}, // interleaved
    };
    QByteArray out("II*\0", 4);
    putLe32(out, 8);
    putLe16(out, kEntries);
    for (const Entry& e : entries) {
        putLe16(out, e.tag);
        putLe16(out, e.type);
        putLe32(out, e.count);
        // A single SHORT sits in the first two bytes of the four-byte value field, followed by two
        // zero bytes. LONG values, and the offset of the three BitsPerSample shorts, fill all four
        // bytes.
        if (e.type == 3 && e.count == 1) {
            putLe16(out, int(e.value));
            putLe16(out, 0);
        } else {
            putLe32(out, e.value);
        }
    }
    putLe32(out, 0); // no further directory
    // The three 8s that the BitsPerSample entry points at, one for each channel.
    for (int i = 0; i < 3; ++i)
        putLe16(out, 8);
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = pixel(img, x, y);
            put8(out, qRed(c));
            put8(out, qGreen(c));
            put8(out, qBlue(c));
        }
    }
    return out;
}

// A version-1 PSD header of 26 bytes, empty colour-mode, resource and layer sections, then
// compression 0 and the three channels as whole planes.
QByteArray encodePsd(const QImage& source) {
    const QImage img = rgb32(source);
    QByteArray out("8BPS");
    putBe16(out, 1); // version
    // Six reserved bytes, which are zero.
    out.append(6, '\0');
    putBe16(out, 3); // channels
    // PSD gives the height before the width.
    putBe32(out, quint32(img.height()));
    putBe32(out, quint32(img.width()));
    putBe16(out, 8); // depth
    putBe16(out, 3); // RGB
    putBe32(out, 0); // colour mode data
    putBe32(out, 0); // image resources
    putBe32(out, 0); // layers and masks
    putBe16(out, 0); // raw image data
    for (int channel = 0; channel < 3; ++channel) {
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                const QRgb c = pixel(img, x, y);
                put8(out, channel == 0 ? qRed(c) : channel == 1 ? qGreen(c) : qBlue(c));
            }
        }
    }
    return out;
}

// Reduces the image to at most 256 colours without dithering and writes a full 256-entry global
// palette. The pixel data is LZW in form, but uses literal codes only, so no real compression is
// done.
QByteArray encodeGif(const QImage& source) {
    const QImage img = rgb32(source).convertToFormat(QImage::Format_Indexed8, Qt::AvoidDither);
    QList<QRgb> palette = img.colorTable();
    palette.resize(256, qRgb(0, 0, 0));
    QByteArray out("GIF89a");
    putLe16(out, img.width());
    putLe16(out, img.height());
    put8(out, 0xf7); // 256-entry global palette
    put8(out, 0);
    put8(out, 0);
    for (QRgb c : palette) {
        put8(out, qRed(c));
        put8(out, qGreen(c));
        put8(out, qBlue(c));
    }
    put8(out, 0x2c);
    putLe16(out, 0);
    putLe16(out, 0);
    putLe16(out, img.width());
    putLe16(out, img.height());
    put8(out, 0);
    put8(out, 8); // minimum code size
    // Every pixel goes out as a literal 9-bit code; a clear code every so often keeps the
    // decoder's table, and so the code width, from growing.
    constexpr int kClear = 256;
    constexpr int kEnd = 257;
    QByteArray data;
    quint32 bits = 0;
    int bitCount = 0;
    // Packs 9-bit codes starting at the low bits. After the first clear code, 256 (0x100), the
    // byte 0x00 goes out and one bit waits in bits, with bitCount 1.
    auto emitCode = [&](int code) {
        bits |= quint32(code) << bitCount;
        bitCount += 9;
        while (bitCount >= 8) {
            put8(data, int(bits & 0xff));
            bits >>= 8;
            bitCount -= 8;
        }
    };
    int sinceClear = 0;
    emitCode(kClear);
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            // After a clear, the decoder adds one table entry for each code but the first,
            // starting at 258. 200 codes bring it to 457, short of 512, where codes would widen to
            // 10 bits.
            if (sinceClear == 200) {
                emitCode(kClear);
                sinceClear = 0;
            }
            emitCode(img.pixelIndex(x, y));
            ++sinceClear;
        }
    }
    emitCode(kEnd);
    // Flushes the last partial byte; the unused high bits are zero.
    if (bitCount > 0) put8(data, int(bits & 0xff));
    // The data goes out in sub-blocks of at most 255 bytes, each led by its length. A zero-length
    // block ends the data, and 0x3b ends the file.
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        put8(out, int(block.size()));
        out.append(block);
    }
    put8(out, 0);
    put8(out, 0x3b);
    return out;
}

// A placeable header, then the standard metafile header, then records that set the window and fill
// a rectangle with fill.
QByteArray wmfRectangle(int w, int h, QRgb fill) {
    QByteArray header;
    putLe32(header, 0x9ac6cdd7u); // placeable metafile key
    putLe16(header, 0);
    putLe16(header, 0);
    putLe16(header, 0);
    putLe16(header, w);
    putLe16(header, h);
    putLe16(header, 72); // units per inch
    putLe32(header, 0);
    // The checksum is the XOR of the header's first ten 16-bit words, everything before the
    // checksum itself.
    int checksum = 0;
    for (int i = 0; i < header.size(); i += 2)
        checksum ^= uchar(header[i]) | (uchar(header[i + 1]) << 8);
    putLe16(header, checksum);

    QByteArray records;
    // A record's size is given in 16-bit words and counts its own three words of size and function
    // as well as its parameters.
    auto record = [&records](int function, std::initializer_list<int> params) {
        putLe32(records, quint32(3 + params.size()));
        putLe16(records, function);
        for (int p : params)
            putLe16(records, p);
    };
    record(0x020b, {0, 0}); // window origin
    record(0x020c, {h, w}); // window extent
    // Solid brush; its colour is a little-endian COLORREF split over two words.
    record(0x02fc, {0, qRed(fill) | (qGreen(fill) << 8), qBlue(fill), 0});
    record(0x012d, {0});                                  // select the brush
    // Covers the middle half of the window: for 100 x 60 it runs from (25, 15) to (75, 45).
    record(0x041b, {3 * h / 4, 3 * w / 4, h / 4, w / 4}); // rectangle: bottom, right, top, left
    record(0x0000, {});                                   // end of file

    QByteArray meta;
    putLe16(meta, 1); // in memory
    putLe16(meta, 9); // header words
    putLe16(meta, 0x0300);
    // The file's size in words: the 18 bytes of this header plus the records.
    putLe32(meta, quint32((18 + records.size()) / 2));
    putLe16(meta, 1); // objects
    // The largest record is the brush: 3 words of header and 4 of parameters.
    putLe32(meta, 7); // largest record, words
    putLe16(meta, 0);
    return header + meta + records;
}

// The 14-byte file header and 40-byte info header of a 24-bit BMP of the given size. The file ends
// where the pixel data should begin, at 54.
QByteArray bmpHeaderOnly(int width, int height) {
    QByteArray out("BM");
    putLe32(out, 54); // file size, as far as anyone checks
    putLe32(out, 0);
    putLe32(out, 54); // pixel data offset
    putLe32(out, 40);
    putLe32(out, quint32(width));
    putLe32(out, quint32(height));
    putLe16(out, 1);
    putLe16(out, 24);
    // Compression, image size, both resolutions, colours used and important colours: six zero
    // 32-bit fields.
    out.append(24, '\0'); // no compression, no sizes, no palette
    return out;
}

// A single frame covering the whole screen.
QByteArray gifHeaderOnly(int width, int height) {
    return gifWithFrames(QSize(width, height), {QRect(0, 0, width, height)});
}

// Each frame's rectangle may be any size, but its coded data always holds a single pixel. A reader
// therefore has to set up frames from the declared sizes alone.
QByteArray gifWithFrames(const QSize& screen, const QList<QRect>& frames) {
    QByteArray out("GIF89a");
    putLe16(out, screen.width());
    putLe16(out, screen.height());
    // Global palette flag with a size field of 0, which means two entries.
    put8(out, 0x80); // two-entry global palette
    put8(out, 0);
    put8(out, 0);
    out.append("\0\0\0\xff\xff\xff", 6);
    for (const QRect& frame : frames) {
        out.append("\x21\xf9\x04\x00\x0a\x00\x00\x00", 8); // graphic control: 0.1 s, no transparency
        put8(out, 0x2c);
        putLe16(out, frame.x());
        putLe16(out, frame.y());
        putLe16(out, frame.width());
        putLe16(out, frame.height());
        put8(out, 0);
        put8(out, 2);                    // minimum code size
        out.append("\x02\x4c\x01\0", 4); // clear, one pixel of colour 1, end; then the end of the data
    }
    put8(out, 0x3b);
    return out;
}

// The pixel data starts after the 14-byte file header, the 40-byte info header and 4 bytes for
// each palette entry: 62 with two colours. The file size is that offset plus the runs.
QByteArray bmpRle8Coded(int width, int height, const QList<quint32>& palette, const QByteArray& runs) {
    const int dataOffset = 14 + 40 + int(palette.size()) * 4;
    QByteArray out("BM");
    putLe32(out, quint32(dataOffset + runs.size()));
    putLe32(out, 0);
    putLe32(out, quint32(dataOffset));
    putLe32(out, 40);
    putLe32(out, quint32(width));
    putLe32(out, quint32(height));
    putLe16(out, 1);
    putLe16(out, 8);
    putLe32(out, 1); // RLE8
    putLe32(out, quint32(runs.size()));
    putLe32(out, 2835);
    putLe32(out, 2835);
    putLe32(out, quint32(palette.size()));
    putLe32(out, 0);
    for (quint32 colour : palette)
        putLe32(out, colour);
    return out + runs;
}

QByteArray bmpRle8(int width, int height) {
    QByteArray runs;
    // Only the first 200 rows are coded, each with at most one white and one black run of up to
    // 255 pixels. The end-of-picture code then stops early, so the file stays small whatever size
    // it declares. For width 11000, each row is a white run of 255 and a black run of 255.
    for (int row = 0; row < std::min(height, 200); ++row) {
        put8(runs, std::min(width, 255)); // white
        put8(runs, 1);
        if (width > 255) {
            put8(runs, std::min(width - 255, 255)); // black
            put8(runs, 0);
        }
        // Escape 0, 0: end of the line.
        putLe16(runs, 0); // end of line
    }
    // Written little-endian, this gives the bytes 0, 1: the end-of-picture escape.
    putLe16(runs, 0x0100); // end of picture
    return bmpRle8Coded(width, height, {0x00000000, 0x00ffffff}, runs);
}

// A PNG declaring width x height. It has a private chunk of 512 KiB of zeros and an IDAT holding
// just 4096 zero bytes, far less than the declared picture needs.
QByteArray pngHeaderOnly(int width, int height) {
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr("IHDR");
    putBe32(ihdr, quint32(width));
    putBe32(ihdr, quint32(height));
    put8(ihdr, 8); // depth
    put8(ihdr, 2); // RGB
    ihdr.append(3, '\0');
    putBe32(out, 13);
    out.append(ihdr);
    putBe32(out, crc32(ihdr));
    QByteArray padding("prVt");
    padding.append(512 * 1024, '\0');
    // A chunk's length counts its data but not its four-byte type.
    putBe32(out, quint32(padding.size() - 4));
    out.append(padding);
    putBe32(out, crc32(padding));
    // The first few rows of zeros, so a decoder gets as far as laying out the picture.
    QByteArray idat("IDAT");
    // qCompress puts a 4-byte big-endian length in front of the zlib stream, which mid(4) drops.
    idat.append(qCompress(QByteArray(4096, '\0')).mid(4)); // zlib stream without Qt's length prefix
    putBe32(out, quint32(idat.size() - 4));
    out.append(idat);
    putBe32(out, crc32(idat));
    putBe32(out, 0);
    out.append("IEND");
    // IEND has no data, so its CRC covers only the type.
    putBe32(out, crc32("IEND"));
    return out;
}

namespace {

// A chunk is its length, type and data, then a CRC over the type and data together.
QByteArray pngChunk(const char* type, const QByteArray& data) {
    QByteArray out;
    putBe32(out, quint32(data.size()));
    const QByteArray typed = QByteArray(type) + data;
    out.append(typed);
    putBe32(out, crc32(typed));
    return out;
}

// A zlib stream (what PNG's image data and TIFF's deflate compression hold) without Qt's length prefix.
QByteArray zlibStream(const QByteArray& data) {
    return qCompress(data, 9).mid(4);
}

} // namespace

// All-zero RGB rows, each led by filter byte 0 (no filtering). With rowsStored below height, the
// image data is short. A 100 x 10 picture with all 10 rows stored compresses 10 * (1 + 300) = 3010
// zero bytes.
QByteArray pngZeros(int width, int height, int rowsStored) {
    QByteArray ihdr;
    putBe32(ihdr, quint32(width));
    putBe32(ihdr, quint32(height));
    put8(ihdr, 8); // depth
    put8(ihdr, 2); // RGB
    ihdr.append(3, '\0');
    // Each row is a filter byte and three bytes a pixel.
    const QByteArray rows(qsizetype(rowsStored) * (1 + 3 * qsizetype(width)), '\0');
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", zlibStream(rows)) +
           pngChunk("IEND", QByteArray());
}

// A one-bit, deflate-coded TIFF whose strips all point at the same compressed bytes. Rows per
// strip keep each strip's raw size near 1 MiB. For width 11000: a row is 1375 bytes, 1048576 /
// 1375 = 762 rows a strip, and (11000 + 761) / 762 = 15 strips.
QByteArray tiffStripes(int width, int height) {
    const int rowBytes = (width + 7) / 8;
    const int rowsPerStrip = std::min(height, std::max(1, (1 << 20) / rowBytes));
    const int strips = (height + rowsPerStrip - 1) / rowsPerStrip;
    // 1 is white (photometric: black is zero), most significant bit first.
    const QByteArray strip = zlibStream(QByteArray(qsizetype(rowBytes) * rowsPerStrip, char(0xf0)));

    constexpr int kEntries = 9;
    const quint32 arrays = 8 + 2 + kEntries * 12 + 4;
    // With several strips, the offset array sits right after the directory, the byte-count array
    // after it, and the data after both. With one strip, the entries hold the offset and the size
    // themselves.
    const quint32 dataOffset = strips > 1 ? arrays + quint32(strips) * 8 : arrays;
    const auto shortEntry = [](QByteArray& out, int tag, int value) {
        putLe16(out, tag);
        putLe16(out, 3);
        putLe32(out, 1);
        putLe16(out, value);
        putLe16(out, 0);
    };
    const auto longEntry = [](QByteArray& out, int tag, quint32 count, quint32 value) {
        putLe16(out, tag);
        putLe16(out, 4);
        putLe32(out, count);
        putLe32(out, value);
    };
    QByteArray out("II*\0", 4);
    putLe32(out, 8);
    putLe16(out, kEntries);
    longEntry(out, 256, 1, quint32(width));
    longEntry(out, 257, 1, quint32(height));
    shortEntry(out, 258, 1); // one bit a pixel
    shortEntry(out, 259, 8); // deflate
    shortEntry(out, 262, 1); // black is zero
    longEntry(out, 273, quint32(strips), strips > 1 ? arrays : dataOffset);
    shortEntry(out, 277, 1);
    longEntry(out, 278, 1, quint32(rowsPerStrip));
    longEntry(out, 279, quint32(strips), strips > 1 ? arrays + quint32(strips) * 4 : quint32(strip.size()));
    putLe32(out, 0); // no further directory
    if (strips > 1) {
        for (int i = 0; i < strips; ++i)
            putLe32(out, dataOffset);
        for (int i = 0; i < strips; ++i)
            putLe32(out, quint32(strip.size()));
    }
    return out + strip;
}

// Each entry pairs a file name and a declared size with the lambda that builds its bytes.
QList<HugeDeclaration> hugeDeclarations() {
    const auto png = [](const QSize& size) {
        // PNG stores every row when the raw data fits in 16 MiB; otherwise it stores only 4 rows.
        // 11000 x 11000 needs 11000 * 33001 bytes, about 363 MB, so it gets 4 rows.
        const qint64 rawBytes = qint64(size.height()) * (1 + 3 * qint64(size.width()));
        return pngZeros(size.width(), size.height(), rawBytes <= (16 << 20) ? size.height() : 4);
    };
    const auto tiff = [](const QSize& size) { return tiffStripes(size.width(), size.height()); };
    // Qt lays every frame on a canvas the size of the logical screen, whatever the frame's size.
    const auto gif = [](const QSize& size) { return gifWithFrames(size, {QRect(0, 0, 1, 1)}); };
    const auto bmp = [](const QSize& size) { return bmpRle8(size.width(), size.height()); };
    return {
        {"bomb.png", {11000, 11000}, png},
        {"bomb.tif", {11000, 11000}, tiff},
        {"bomb.gif", {65535, 2000}, gif},
        {"bomb.bmp", {11000, 11000}, bmp},
    };
}

// The 18-byte header of a 1 x 1 TGA, with the width and height written little-endian at bytes 12
// to 15 and no pixel data after it.
QByteArray tgaHeaderOnly(int width, int height) {
    QByteArray out = encodeTga(QImage(1, 1, QImage::Format_RGB32)).left(18);
    out[12] = char(width & 0xff);
    out[13] = char(width >> 8);
    out[14] = char(height & 0xff);
    out[15] = char(height >> 8);
    return out;
}

// Encodes a 16 x 16 JPEG and rewrites the size in its baseline frame header. The frame header
// holds a two-byte length and a precision byte before the height, hence +5 to +8. It returns
// nothing when either marker is missing.
QByteArray jpegHeaderOnly(int width, int height) {
    QByteArray out = encode(pattern(16, 16), "jpg", 90);
    const int sof = int(out.indexOf("\xff\xc0"));
    const int sos = int(out.indexOf("\xff\xda"));
    if (sof < 0 || sos < 0) return {};
    out[sof + 5] = char(height >> 8);
    out[sof + 6] = char(height & 0xff);
    out[sof + 7] = char(width >> 8);
    out[sof + 8] = char(width & 0xff);
    const int sosLength = (uchar(out[sos + 2]) << 8) | uchar(out[sos + 3]);
    // Keeps everything up to the end of the scan header, which is its 2-byte marker plus its
    // length (a length that counts its own two bytes). It then adds the end marker, so no scan
    // data remains.
    return out.left(sos + 2 + sosLength) + QByteArray("\xff\xd9", 2);
}

// Puts the segment right after the first two bytes, the start-of-image marker. The length counts
// the payload plus its own two bytes.
QByteArray withJpegSegment(const QByteArray& jpeg, int marker, const QByteArray& payload) {
    QByteArray segment;
    put8(segment, 0xff);
    put8(segment, marker);
    putBe16(segment, int(payload.size()) + 2);
    segment.append(payload);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QByteArray withExifOrientation(const QByteArray& jpeg, int orientation) {
    // "Exif", two zero bytes, then a little-endian TIFF structure with one directory of one entry:
    // tag 0x0112, type SHORT, count 1, the value in the entry itself.
    QByteArray payload("Exif\0\0", 6);
    payload.append("II", 2);
    putLe16(payload, 42);
    putLe32(payload, 8); // the directory right after this header
    putLe16(payload, 1);
    putLe16(payload, 0x0112);
    putLe16(payload, 3);
    putLe32(payload, 1);
    // The SHORT sits in the first two bytes of the value field, followed by two bytes of padding.
    putLe16(payload, orientation);
    putLe16(payload, 0);
    putLe32(payload, 0); // no further directory
    return withJpegSegment(jpeg, 0xe1, payload);
}

QByteArray tiffWithOrientation(const QImage& img, int orientation) {
    // Indexed by Exif orientation 1 to 8; entry 0 also means no change. orientation must lie
    // between 0 and 8.
    static const QImageIOHandler::Transformations kByTag[] = {
        QImageIOHandler::TransformationNone,          QImageIOHandler::TransformationNone,
        QImageIOHandler::TransformationMirror,        QImageIOHandler::TransformationRotate180,
        QImageIOHandler::TransformationFlip,          QImageIOHandler::TransformationFlipAndRotate90,
        QImageIOHandler::TransformationRotate90,      QImageIOHandler::TransformationMirrorAndRotate90,
        QImageIOHandler::TransformationRotate270};
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setTransformation(kByTag[orientation]);
    writer.write(img);
    return out;
}

// What a viewer shows for stored when it honours the Exif orientation; orientations 5 to 8 swap
// width and height. With orientation 6 and a stored 4 x 2 picture, the result is 2 x 4, and its
// (0, 0) takes stored (0, 1), the bottom-left pixel. Values outside 2 to 8 leave the picture as
// stored.
QImage seenAs(const QImage& stored, int orientation) {
    const int w = stored.width(), h = stored.height();
    const bool sideways = orientation >= 5;
    QImage seen(sideways ? h : w, sideways ? w : h, QImage::Format_ARGB32);
    for (int y = 0; y < seen.height(); ++y) {
        for (int x = 0; x < seen.width(); ++x) {
            // The stored pixel (column, row) that shows at (x, y).
            QPoint from;
            switch (orientation) {
            case 2: from = {w - 1 - x, y}; break;         // first row on top, first column on the right
            case 3: from = {w - 1 - x, h - 1 - y}; break; // first row at the bottom, first column on the right
            case 4: from = {x, h - 1 - y}; break;         // first row at the bottom, first column on the left
            case 5: from = {y, x}; break;                 // first row on the left, first column on top
            case 6: from = {y, h - 1 - x}; break;         // first row on the right, first column on top
            case 7: from = {w - 1 - y, h - 1 - x}; break; // first row on the right, first column at the bottom
            case 8: from = {w - 1 - y, x}; break;         // first row on the left, first column at the bottom
            default: from = {x, y}; break;
            }
            seen.setPixel(x, y, stored.pixel(from));
        }
    }
    return seen;
}

namespace {

// libheif's writer, appending to a byte array.
heif_error appendTo(heif_context*, const void* data, size_t size, void* out) {
    static_cast<QByteArray*>(out)->append(static_cast<const char*>(data), qsizetype(size));
    return {heif_error_Ok, heif_suberror_Unspecified, ""};
}

heif_compression_format compressionOf(const char* coding) {
    // "avif" selects AV1; any other name selects HEVC.
    return QByteArrayView(coding) == "avif" ? heif_compression_AV1 : heif_compression_HEVC;
}

} // namespace

// Empty when libheif can encode the format; otherwise a message a test can show when it skips.
QString heifEncoderMissing(const char* coding) {
    return heif_have_encoder_for_format(compressionOf(coding))
               ? QString()
               : QStringLiteral("libheif has no %1 encoder here (libheif1 is built without it)").arg(QLatin1String(coding));
}

// Returns empty when no encoder is available or when encoding or writing fails; otherwise the
// bytes of a single-image file at quality 90. Rows are copied one by one because libheif's stride
// can differ from width * 3. Image, encoder and options are released before writing, but the
// context must live until heif_context_write is done.
QByteArray encodeHeif(const QImage& img, const char* coding, int orientation) {
    if (!heifEncoderMissing(coding).isEmpty()) return {};
    // The unique_ptr frees the context on every return.
    std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(), heif_context_free);
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), compressionOf(coding), &encoder).code != heif_error_Ok)
        return {};
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_image* image = nullptr;
    heif_image_create(img.width(), img.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, img.width(), img.height(), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    const QImage rgb = img.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < img.height(); ++y)
        std::memcpy(plane + qsizetype(y) * stride, rgb.constScanLine(y), std::size_t(img.width()) * 3);
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = heif_orientation(orientation);
    const heif_error encoded = heif_context_encode_image(context.get(), image, encoder, options, nullptr);
    heif_encoding_options_free(options);
    heif_image_release(image);
    heif_encoder_release(encoder);
    QByteArray out;
    // Version 1 of libheif's writer struct, with appendTo as its write function.
    heif_writer writer{1, appendTo};
    if (encoded.code != heif_error_Ok || heif_context_write(context.get(), &writer, &out).code != heif_error_Ok)
        return {};
    return out;
}

int maxChannelDifference(const QImage& a, const QImage& b) {
    // 256, larger than any channel difference, marks pictures of different sizes.
    if (a.size() != b.size()) return 256;
    // Both images are converted to ARGB32 so that alpha counts too. (10, 20, 30) against (13, 20,
    // 25) gives 5.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = pixel(x, col, row);
            const QRgb q = pixel(y, col, row);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return worst;
}

} // namespace testpics
