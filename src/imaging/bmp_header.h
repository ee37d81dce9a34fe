#pragma once
// What a BMP file's headers say about its picture: size and row order, pixel depth and coding, the
// colour masks of its direct-colour pixels and the palette of its indexed ones. Read from the file
// header, any of the info headers (core, info, its mask-carrying versions 2 to 5, OS/2's) and what
// follows them, checked against the file's length before any pixel is read.
#include <QByteArray>
#include <QList>
#include <QRgb>
#include <QSize>

#include <array>
#include <optional>

namespace imaging {

struct BmpHeader {
    enum class Coding { Plain, Rle8, Rle4 };
    // A direct-colour pixel's channels, in the order red, green, blue, alpha. Masks hold one run of
    // bits each (none for a channel the pixels leave out).
    enum Channel { Red, Green, Blue, Alpha };

    QSize size;
    bool topDown = false; // rows stored from the top (a negative height), else from the bottom
    int bits = 0;         // 1, 4, 8 (indexed), 16, 24 or 32 (direct colour)
    Coding coding = Coding::Plain;
    std::array<quint32, 4> masks = {}; // 16 and 32 bits a pixel
    QList<QRgb> palette;               // 1, 4 and 8 bits a pixel
    qsizetype pixels = 0;              // where the pixel data starts in the file

    bool hasAlpha() const { return masks[Alpha] != 0; }
    // The bytes one stored row takes, padded to a whole 32-bit word.
    qint64 rowBytes() const { return (qint64(size.width()) * bits + 31) / 32 * 4; }
};

// The headers of a BMP file; nullopt when the bytes are no BMP, or one of a layout this program does
// not read (JPEG or PNG inside, OS/2's Huffman coding, masks wider than the pixel or with holes), or
// when the palette the headers promise is cut off.
std::optional<BmpHeader> readBmpHeader(const QByteArray& bytes);

} // namespace imaging
