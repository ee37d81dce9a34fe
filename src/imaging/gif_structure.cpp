#include "imaging/gif_structure.h"

namespace imaging {

namespace {

constexpr unsigned char kExtension = 0x21;
constexpr unsigned char kImageDescriptor = 0x2c;
constexpr qsizetype kHeaderSize = 13; // signature, version, logical screen descriptor
constexpr qsizetype kDescriptorSize = 9;
constexpr unsigned char kHasColourTable = 0x80;

class Walk {
  public:
    explicit Walk(const QByteArray& bytes)
        : data_(reinterpret_cast<const unsigned char*>(bytes.constData())), size_(bytes.size()) {}

    bool has(qsizetype count) const { return at_ + count <= size_; }
    unsigned char byte() { return data_[at_++]; }
    int le16(qsizetype offset) const { return data_[at_ + offset] | (data_[at_ + offset + 1] << 8); }
    void skip(qsizetype count) { at_ += count; }

    // A colour table follows when the flags say so; its size is in their low three bits.
    void skipColourTable(unsigned char flags) {
        if (flags & kHasColourTable) skip(qsizetype(3) << ((flags & 0x07) + 1));
    }

    // Data sub-blocks: a length byte and that many bytes, until a zero length.
    void skipSubBlocks() {
        while (has(1)) {
            const unsigned char length = byte();
            if (length == 0) return;
            skip(length);
        }
    }

  private:
    const unsigned char* data_;
    qsizetype size_;
    qsizetype at_ = 0;
};

} // namespace

std::optional<QSize> gifCanvasSize(const QByteArray& bytes) {
    if (bytes.size() < kHeaderSize || !(bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")))
        return std::nullopt;
    Walk walk(bytes);
    walk.skip(6);
    QSize canvas(walk.le16(0), walk.le16(2));
    walk.skip(4);
    const unsigned char screenFlags = walk.byte();
    walk.skip(2); // background colour, aspect ratio
    walk.skipColourTable(screenFlags);

    // Every step moves forward by at least one byte, so the walk ends within the bytes' length.
    while (walk.has(1)) {
        const unsigned char introducer = walk.byte();
        if (introducer == kImageDescriptor) {
            if (!walk.has(kDescriptorSize)) break;
            const int left = walk.le16(0);
            const int top = walk.le16(2);
            const int width = walk.le16(4);
            const int height = walk.le16(6);
            walk.skip(kDescriptorSize - 1);
            canvas = canvas.expandedTo(QSize(left + width, top + height));
            walk.skipColourTable(walk.byte());
            walk.skip(1); // smallest LZW code size
            walk.skipSubBlocks();
        } else if (introducer == kExtension) {
            walk.skip(1); // label
            walk.skipSubBlocks();
        } else {
            break; // the trailer, or bytes no decoder reads past
        }
    }
    return canvas;
}

} // namespace imaging
