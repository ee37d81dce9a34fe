#include "imaging/rle_bitmap.h"

#include <QList>
#include <QRgb>

#include <algorithm>

namespace imaging {

namespace {

class Bytes {
  public:
    explicit Bytes(const QByteArray& bytes)
        : data_(reinterpret_cast<const uchar*>(bytes.constData())), size_(bytes.size()) {}
    bool has(qsizetype at, qsizetype count) const { return at >= 0 && count >= 0 && at <= size_ - count; }
    uchar at(qsizetype at) const { return data_[at]; }

  private:
    const uchar* data_;
    qsizetype size_;
};

// Lays the runs onto picture, which starts transparent: bottom row first, a pixel at a time.
class RunPainter {
  public:
    RunPainter(QImage& picture, const QList<QRgb>& palette) : picture_(picture), palette_(palette) {}

    // count pixels alternating between the colours at first and second (the same one in RLE8);
    // those past the right edge are dropped.
    void run(uint count, uint first, uint second) {
        const int row = picture_.height() - 1 - y_;
        const int end = int(std::min<qint64>(picture_.width(), qint64(x_) + count));
        if (row >= 0) {
            auto* line = reinterpret_cast<QRgb*>(picture_.scanLine(row));
            for (int x = x_; x < end; ++x) {
                const uint index = (x - x_) % 2 ? second : first;
                if (index < uint(palette_.size())) line[x] = palette_[index];
            }
        }
        x_ = int(std::min<qint64>(qint64(x_) + count, picture_.width()));
    }
    void endOfLine() {
        x_ = 0;
        ++y_;
    }
    void moveBy(int dx, int dy) {
        x_ = std::min(x_ + dx, picture_.width());
        y_ += dy;
    }
    bool pastTheTop() const { return y_ >= picture_.height(); }

  private:
    QImage& picture_;
    const QList<QRgb>& palette_;
    int x_ = 0;
    int y_ = 0;
};

// Runs of one colour (two alternating ones in RLE4), or escapes: end of line, end of picture, a jump,
// or a stretch of literal pixels padded to a whole 16-bit word.
void paintRuns(const Bytes& in, qsizetype at, bool rle4, RunPainter& painter) {
    while (in.has(at, 2) && !painter.pastTheTop()) {
        const uint count = in.at(at);
        const uint value = in.at(at + 1);
        at += 2;
        if (count > 0) {
            if (rle4)
                painter.run(count, value >> 4, value & 0x0f);
            else
                painter.run(count, value, value);
        } else if (value == 0) {
            painter.endOfLine();
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            if (!in.has(at, 2)) return;
            painter.moveBy(in.at(at), in.at(at + 1));
            at += 2;
        } else {
            const qsizetype literalBytes = rle4 ? (qsizetype(value) + 1) / 2 : qsizetype(value);
            if (!in.has(at, literalBytes)) return;
            for (uint i = 0; i < value; ++i) {
                const uint byte = in.at(at + (rle4 ? i / 2 : i));
                const uint index = rle4 ? (i % 2 ? byte & 0x0f : byte >> 4) : byte;
                painter.run(1, index, index);
            }
            at += (literalBytes + 1) / 2 * 2;
        }
    }
}

} // namespace

void paintRunLengthRows(const QByteArray& bytes, const BmpHeader& header, QImage& picture) {
    RunPainter painter(picture, header.palette);
    paintRuns(Bytes(bytes), header.pixels, header.coding == BmpHeader::Coding::Rle4, painter);
}

} // namespace imaging
