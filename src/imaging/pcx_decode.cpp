/*
 * Decodes PCX pictures: readHeader checks the 128-byte header and picks either a palette (the
 * header's 16 colours, a trailing 256-colour block, a grey ramp, or black and white) or direct
 * 8-bit RGB planes. Runs expands the run-length data into a buffer holding every plane's bytes for
 * one row, and paintRow turns that row into 32-bit pixels. The row loop runs inside paintPicture's
 * callback, which handles the cap, the canvas and the fitting.
 */
#include "imaging/pcx_decode.h"

#include "imaging/painted_picture.h"

#include <QList>
#include <QRgb>

#include <algorithm>
#include <optional>

namespace imaging {

namespace {

constexpr qsizetype kHeaderSize = 128;
constexpr qsizetype kPaletteSize = 256 * 3;
constexpr uchar kPaletteMarker = 0x0c;

struct Header {
    QSize size;
    int bits = 0;
    int planes = 0;
    int bytesPerLine = 0;
    QList<QRgb> palette; // indexed pictures
    bool alpha = false;  // a fourth plane of 8 bits
    qsizetype dataEnd = 0; // where the coded rows end: before the 256 colours when they follow
};

int le16(const uchar* p) {
    return p[0] | (p[1] << 8);
}

QList<QRgb> rgbTriples(const uchar* p, int count) {
    QList<QRgb> colours;
    for (int i = 0; i < count; ++i, p += 3)
        colours.append(qRgb(p[0], p[1], p[2]));
    return colours;
}

std::optional<Header> readHeader(const QByteArray& bytes) {
    if (bytes.size() < kHeaderSize) return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const int xmin = le16(p + 4), ymin = le16(p + 6), xmax = le16(p + 8), ymax = le16(p + 10);
    // p[3] is bits per plane, p[65] the plane count, bytes 66 and 67 the bytes of each plane line;
    // bounds are inclusive, so xmin 0 and xmax 639 give width 640.
    Header h{QSize(xmax - xmin + 1, ymax - ymin + 1), p[3], p[65], le16(p + 66), {}, false, bytes.size()};
    const bool knownDepth = h.bits == 1 || h.bits == 2 || h.bits == 4 || h.bits == 8;
    // Each plane line must hold width times bits, rounded up to bytes: 100 pixels of 1 bit need
    // 13.
    if (p[0] != 0x0a || p[2] != 1 || !knownDepth || h.planes < 1 || h.planes > 4 || xmax < xmin || ymax < ymin ||
        h.bytesPerLine < (h.size.width() * h.bits + 7) / 8)
        return std::nullopt;
    if (h.bits == 8 && h.planes >= 3) {
        h.alpha = h.planes == 4;
    } else if (h.bits == 8 && h.planes == 1) {
        // The 256 colours follow the data behind their marker; without them the picture is grey.
        const qsizetype at = bytes.size() - kPaletteSize;
        // The block is the last 768 bytes with the marker just before it; at must lie past the
        // header so the marker cannot be a header byte.
        if (at > kHeaderSize && p[at - 1] == kPaletteMarker) {
            h.palette = rgbTriples(p + at, 256);
            h.dataEnd = at - 1;
        } else {
            for (int i = 0; i < 256; ++i)
                h.palette.append(qRgb(i, i, i));
        }
    } else if (h.bits * h.planes == 1) {
        h.palette = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    } else if (h.bits * h.planes <= 4) {
        h.palette = rgbTriples(p + 16, 16);
    } else {
        return std::nullopt; // planes of 2 or 4 bits beyond 16 colours: no such PCX
    }
    return h;
}

// The run-length coded data: a byte of 0xc0 and above repeats the next one (its low six bits) times.
class Runs {
  public:
    Runs(const QByteArray& bytes, qsizetype end)
        : data_(reinterpret_cast<const uchar*>(bytes.constData())), at_(kHeaderSize), end_(end) {}

    // Fills line with the next bytes; false when the data ends first.
    bool fill(QByteArray& line) {
        auto* out = reinterpret_cast<uchar*>(line.data());
        for (qsizetype i = 0; i < line.size();) {
            if (left_ == 0) {
                if (at_ >= end_) return false;
                const uchar b = data_[at_++];
                if (b >= 0xc0) {
                    if (at_ >= end_) return false;
                    // A count byte of exactly 0xc0 sets no run, and the loop moves on to the next
                    // byte.
                    left_ = b & 0x3f;
                    value_ = data_[at_++];
                } else {
                    left_ = 1;
                    value_ = b;
                }
                continue;
            }
            const qsizetype n = std::min<qsizetype>(left_, line.size() - i);
            std::fill_n(out + i, n, value_);
            i += n;
            // left_ and value_ outlive the call, so a run may carry on into the next row.
            left_ -= int(n);
        }
        return true;
    }

  private:
    const uchar* data_;
    qsizetype at_;
    qsizetype end_;
    int left_ = 0;
    uchar value_ = 0;
};

// The value of pixel x in a plane of bits-wide values, most significant first.
uint valueAt(const uchar* plane, int x, int bits) {
    const int bit = x * bits;
    // Example: bits 2 and x 5 give bit 10, so byte 1 is shifted right by 8 - 2 - 2 = 4 and masked
    // with 3.
    return (plane[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

void paintRow(const Header& h, const QByteArray& line, QRgb* out) {
    const auto* planes = reinterpret_cast<const uchar*>(line.constData());
    for (int x = 0; x < h.size.width(); ++x) {
        if (h.palette.isEmpty()) {
            const uchar* p = planes + x;
            // Plane k's byte for pixel x lies k times bytesPerLine into the row; only a fourth
            // plane supplies alpha.
            const int alpha = h.alpha ? p[3 * h.bytesPerLine] : 255;
            out[x] = qRgba(p[0], p[h.bytesPerLine], p[2 * h.bytesPerLine], alpha);
            continue;
        }
        uint index = 0;
        for (int plane = 0; plane < h.planes; ++plane)
            index |= valueAt(planes + plane * h.bytesPerLine, x, h.bits) << (plane * h.bits);
        // An index past the palette yields a default QRgb of 0.
        out[x] = h.palette.value(qsizetype(index));
    }
}

} // namespace

DecodeResult decodePcx(const QByteArray& bytes, const QSize& box, PictureArea& area, const DeclareSize& declare) {
    const std::optional<Header> header = readHeader(bytes);
    if (!header) return DecodeResult::refused(QStringLiteral("not a PCX picture"));
    const QImage::Format format = header->alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    return paintPicture(QStringLiteral("PCX"), header->size, format, box, area, declare, [&](QImage& picture) {
        Runs runs(bytes, header->dataEnd);
        QByteArray line(qsizetype(header->planes) * header->bytesPerLine, '\0');
        for (int y = 0; y < header->size.height(); ++y) {
            if (!runs.fill(line)) return false;
            paintRow(*header, line, reinterpret_cast<QRgb*>(picture.scanLine(y)));
        }
        return true;
    });
}

} // namespace imaging
