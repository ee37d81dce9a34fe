#include "imaging/bmp_decode.h"

#include "imaging/bmp_header.h"
#include "imaging/painted_picture.h"
#include "imaging/rle_bitmap.h"

#include <QRgb>

#include <bit>
#include <vector>

namespace imaging {

namespace {

// A channel of a direct-colour pixel: its bits taken out by the mask and scaled to 0..255, rounding
// to the nearest level. Masks up to 16 bits wide are looked up.
class MaskedChannel {
  public:
    MaskedChannel(quint32 mask, uchar absent) : mask_(mask), absent_(absent) {
        if (mask == 0) return;
        shift_ = std::countr_zero(mask);
        top_ = mask >> shift_;
        if (top_ <= 0xffff) {
            levels_.resize(std::size_t(top_) + 1);
            for (quint32 v = 0; v <= top_; ++v)
                levels_[v] = level(v);
        }
    }

    uchar of(quint32 pixel) const {
        if (mask_ == 0) return absent_;
        const quint32 v = (pixel & mask_) >> shift_;
        return levels_.empty() ? level(v) : levels_[v];
    }

  private:
    uchar level(quint32 v) const { return uchar((quint64(v) * 255 + top_ / 2) / top_); }

    quint32 mask_;
    uchar absent_; // what a channel without bits reads: 0 for a colour, opaque for alpha
    int shift_ = 0;
    quint32 top_ = 0;
    std::vector<uchar> levels_;
};

class MaskedPixels {
  public:
    explicit MaskedPixels(const BmpHeader& header)
        : red_(header.masks[BmpHeader::Red], 0), green_(header.masks[BmpHeader::Green], 0),
          blue_(header.masks[BmpHeader::Blue], 0), alpha_(header.masks[BmpHeader::Alpha], 255),
          bytes_(header.bits / 8) {}

    void row(const uchar* in, QRgb* out, int width) const {
        for (int x = 0; x < width; ++x, in += bytes_) {
            quint32 pixel = quint32(in[0]) | quint32(in[1]) << 8;
            if (bytes_ == 4) pixel |= quint32(in[2]) << 16 | quint32(in[3]) << 24;
            out[x] = qRgba(red_.of(pixel), green_.of(pixel), blue_.of(pixel), alpha_.of(pixel));
        }
    }

  private:
    MaskedChannel red_, green_, blue_, alpha_;
    int bytes_;
};

void indexedRow(const uchar* in, QRgb* out, int width, int bits, const QList<QRgb>& palette) {
    const uint perByte = 8 / uint(bits);
    const uint valueMask = (1u << bits) - 1;
    for (int x = 0; x < width; ++x) {
        const uint byte = in[uint(x) / perByte];
        const uint shift = 8 - uint(bits) * (uint(x) % perByte + 1); // leftmost pixel in the high bits
        const qsizetype index = qsizetype((byte >> shift) & valueMask);
        out[x] = index < palette.size() ? palette[index] : qRgb(0, 0, 0);
    }
}

void bgrRow(const uchar* in, QRgb* out, int width) {
    for (int x = 0; x < width; ++x, in += 3)
        out[x] = qRgb(in[2], in[1], in[0]);
}

// The rows of an uncoded BMP, each padded to a whole 32-bit word (the last one may lack its padding),
// onto canvas: the whole picture, or a smaller canvas that takes the rows and columns at its own
// places in proportion (only those rows are read). False when the file ends before the rows.
bool paintRows(const QByteArray& bytes, const BmpHeader& header, QImage& canvas) {
    const int width = header.size.width();
    const int height = header.size.height();
    const qint64 stride = header.rowBytes();
    const qint64 lastRow = (qint64(width) * header.bits + 7) / 8;
    if (header.pixels < 0 || header.pixels + stride * (height - 1) + lastRow > bytes.size()) return false;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData()) + header.pixels;
    const std::optional<MaskedPixels> masked =
        header.bits == 16 || header.bits == 32 ? std::optional<MaskedPixels>(header) : std::nullopt;
    const bool sampled = canvas.width() != width;
    std::vector<QRgb> row(sampled ? std::size_t(width) : 0);
    for (int y = 0; y < canvas.height(); ++y) {
        const int seen = int(qint64(y) * height / canvas.height()); // the picture's row, from the top
        const uchar* in = data + stride * (header.topDown ? seen : height - 1 - seen);
        auto* line = reinterpret_cast<QRgb*>(canvas.scanLine(y));
        QRgb* out = sampled ? row.data() : line;
        if (masked)
            masked->row(in, out, width);
        else if (header.bits == 24)
            bgrRow(in, out, width);
        else
            indexedRow(in, out, width, header.bits, header.palette);
        for (int x = 0; sampled && x < canvas.width(); ++x)
            line[x] = row[std::size_t(qint64(x) * width / canvas.width())];
    }
    return true;
}

} // namespace

DecodeResult decodeBitmap(const QByteArray& bytes, const QSize& box, PictureArea& area, const DeclareSize& declare) {
    const std::optional<BmpHeader> header = readBmpHeader(bytes);
    if (!header) return DecodeResult::refused(QStringLiteral("not a BMP of a layout this program reads"));
    const bool plain = header->coding == BmpHeader::Coding::Plain;
    // Run-length pictures may leave pixels unwritten, which then stay transparent.
    const QImage::Format format = !plain || header->hasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    // Uncoded rows can be read one at a time in any order; runs only from the first on.
    return paintPicture(
        QStringLiteral("BMP"), header->size, format, box, area, declare,
        [&](QImage& canvas) {
            if (plain) return paintRows(bytes, *header, canvas);
            paintRunLengthRows(bytes, *header, canvas);
            return true;
        },
        plain ? Painting::Sampled : Painting::Whole);
}

} // namespace imaging
