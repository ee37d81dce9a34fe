#include "imaging/bmp_header.h"

#include <bit>
#include <climits>
#include <cstdlib>

namespace imaging {

namespace {

constexpr qsizetype kFileHeader = 14;
constexpr quint32 kCoreHeader = 12;    // OS/2 1.x and Windows 2: 16-bit sizes, 3-byte palette entries
constexpr quint32 kSmallestInfoHeader = 16; // OS/2 2.x's shortest: sizes, planes and depth
constexpr quint32 kInfoHeader = 40;    // Windows 3; masks of BITFIELDS pictures follow it
constexpr quint32 kV2Header = 52;      // carries the red, green and blue masks itself
constexpr quint32 kV3Header = 56;      // and the alpha mask
constexpr quint32 kLargestHeader = 4096; // version 5 takes 124; larger ones are read as far as known

// The coding field of the info headers.
constexpr quint32 kRgb = 0;
constexpr quint32 kRle8 = 1;
constexpr quint32 kRle4 = 2;
constexpr quint32 kBitFields = 3;      // OS/2 2.x uses this value for its Huffman coding
constexpr quint32 kAlphaBitFields = 6; // four masks after an info header

class Bytes {
  public:
    explicit Bytes(const QByteArray& bytes)
        : data_(reinterpret_cast<const uchar*>(bytes.constData())), size_(bytes.size()) {}
    bool has(qint64 at, qint64 count) const { return at >= 0 && count >= 0 && at <= size_ - count; }
    quint32 le16(qsizetype at) const { return quint32(data_[at]) | quint32(data_[at + 1]) << 8; }
    quint32 le32(qsizetype at) const { return le16(at) | le16(at + 2) << 16; }
    uchar at(qsizetype at) const { return data_[at]; }

  private:
    const uchar* data_;
    qsizetype size_;
};

// An info header of OS/2 2.x: any length from 16 to 64 but those of Windows' own headers.
bool isOs2Header(quint32 infoSize) {
    return infoSize > kCoreHeader && infoSize <= 64 && infoSize != kInfoHeader && infoSize != kV2Header &&
           infoSize != kV3Header;
}

// One unbroken run of bits, or none.
bool isOneRun(quint32 mask) {
    if (mask == 0) return true;
    const quint32 run = mask >> std::countr_zero(mask);
    return (run & (run + 1)) == 0;
}

bool masksFit(const std::array<quint32, 4>& masks, int bits) {
    const quint32 pixel = bits == 32 ? 0xffffffffu : (1u << bits) - 1;
    for (const quint32 mask : masks)
        if (!isOneRun(mask) || (mask & ~pixel) != 0) return false;
    return true;
}

std::array<quint32, 4> defaultMasks(int bits) {
    if (bits == 16) return {0x7c00, 0x03e0, 0x001f, 0}; // 5 bits a channel, the top bit unused
    return {0x00ff0000, 0x0000ff00, 0x000000ff, 0};      // the fourth byte unused
}

bool isKnownCoding(quint32 compression, int bits, bool topDown) {
    switch (compression) {
    case kRgb:
        return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case kRle8:
        return bits == 8 && !topDown; // runs are laid from the bottom row up
    case kRle4:
        return bits == 4 && !topDown;
    case kBitFields:
    case kAlphaBitFields:
        return bits == 16 || bits == 32;
    default:
        return false; // JPEG or PNG inside, CMYK: not the platform's bitmaps
    }
}

} // namespace

std::optional<BmpHeader> readBmpHeader(const QByteArray& bytes) {
    const Bytes in(bytes);
    if (!in.has(0, kFileHeader + 4) || in.at(0) != 'B' || in.at(1) != 'M') return std::nullopt;
    const quint32 infoSize = in.le32(kFileHeader);
    const bool core = infoSize == kCoreHeader;
    if ((!core && infoSize < kSmallestInfoHeader) || infoSize > kLargestHeader || !in.has(kFileHeader, infoSize))
        return std::nullopt;
    // A field of the info header, or 0 where a shorter header leaves it out.
    const auto field = [&](quint32 offset) { return offset + 4 <= infoSize ? in.le32(kFileHeader + offset) : 0u; };

    BmpHeader header;
    qint64 width, height;
    quint32 compression = kRgb;
    quint32 coloursUsed = 0;
    if (core) {
        width = in.le16(kFileHeader + 4);
        height = in.le16(kFileHeader + 6);
        header.bits = int(in.le16(kFileHeader + 10));
    } else {
        width = qint32(field(4));
        height = qint32(field(8));
        header.bits = int(in.le16(kFileHeader + 14));
        compression = field(16);
        coloursUsed = field(32);
    }
    header.topDown = height < 0;
    height = std::abs(height);
    if (width <= 0 || height <= 0 || height > INT_MAX) return std::nullopt;
    if (isOs2Header(infoSize) && compression >= kBitFields) return std::nullopt;
    if (!isKnownCoding(compression, header.bits, header.topDown)) return std::nullopt;
    header.size = QSize(int(width), int(height));
    header.coding = compression == kRle8   ? BmpHeader::Coding::Rle8
                    : compression == kRle4 ? BmpHeader::Coding::Rle4
                                           : BmpHeader::Coding::Plain;

    // The masks: in the header from version 2 on, else in the words that follow an info header.
    qint64 tableStart = kFileHeader + qint64(infoSize);
    if (compression == kBitFields || compression == kAlphaBitFields) {
        if (infoSize >= kV2Header) {
            header.masks = {field(40), field(44), field(48), infoSize >= kV3Header ? field(52) : 0u};
        } else {
            const int count = compression == kAlphaBitFields ? 4 : 3;
            if (!in.has(tableStart, 4 * count)) return std::nullopt;
            for (int i = 0; i < count; ++i)
                header.masks[std::size_t(i)] = in.le32(qsizetype(tableStart + 4 * i));
            tableStart += 4 * count;
        }
        if (!masksFit(header.masks, header.bits)) return std::nullopt;
    } else if (header.bits == 16 || header.bits == 32) {
        header.masks = defaultMasks(header.bits);
    }

    const qint64 offBits = in.le32(10);
    if (header.bits <= 8) {
        const qint64 entrySize = core ? 3 : 4;
        const qint64 most = qint64(1) << header.bits;
        qint64 entries = coloursUsed == 0 || coloursUsed > most ? most : qint64(coloursUsed);
        // Writers that leave colours out say so by where the pixels start.
        if (offBits > tableStart) entries = std::min(entries, (offBits - tableStart) / entrySize);
        if (entries == 0 || !in.has(tableStart, entries * entrySize)) return std::nullopt;
        for (qint64 i = 0; i < entries; ++i) {
            const auto entry = qsizetype(tableStart + i * entrySize);
            header.palette.append(qRgb(in.at(entry + 2), in.at(entry + 1), in.at(entry)));
        }
        tableStart += entries * entrySize;
    }
    // A file that does not say where its pixels start has them right after its tables.
    header.pixels = qsizetype(offBits != 0 ? offBits : tableStart);
    return header;
}

} // namespace imaging
