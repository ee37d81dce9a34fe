#include "hostile_pictures.h"

#include "byte_writer.h"
#include "test_pictures.h"

#include <QBuffer>
#include <QImageWriter>

#include <algorithm>

namespace testpics {

namespace {

// A run-length (PackBits) coded row of width zeros.
QByteArray packedZeros(int width) {
    QByteArray row;
    for (int left = width; left > 0; left -= 128) {
        put8(row, 257 - std::min(left, 128)); // repeat the next byte that many times
        put8(row, 0);
    }
    return row;
}

// One channel of a PSD layer or of the composite, run-length coded: a count for every row, then the
// rows.
QByteArray packedChannelRows(const QSize& size) {
    const QByteArray row = packedZeros(size.width());
    QByteArray counts, rows;
    for (int y = 0; y < size.height(); ++y) {
        putBe16(counts, int(row.size()));
        rows.append(row);
    }
    return counts + rows;
}

void putRle8Run(QByteArray& out, int count, int index) {
    put8(out, count);
    put8(out, index);
}

} // namespace

QByteArray svgDocument() {
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="64" height="48">
  <rect width="64" height="48" fill="red"/>
  <image xlink:href="file:///etc/hostname" width="64" height="48"/>
</svg>
)");
}

QByteArray iconHoldingPng(int type, const QSize& directorySize, const QByteArray& png) {
    QByteArray out;
    putLe16(out, 0);
    putLe16(out, type);
    putLe16(out, 1);
    // A side of 256 is written as 0.
    put8(out, directorySize.width() % 256);
    put8(out, directorySize.height() % 256);
    put8(out, 0);
    put8(out, 0);
    putLe16(out, 1);  // planes, or the cursor's hot spot
    putLe16(out, 32); // bits a pixel, or the hot spot
    putLe32(out, quint32(png.size()));
    putLe32(out, 22);
    return out + png;
}

QByteArray progressiveJpegDeclaring(const QSize& size) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(pattern(16, 16));
    const qsizetype frame = jpeg.indexOf("\xff\xc2");
    if (frame < 0) return {};
    // Marker, length and precision, then the height and the width.
    QByteArray dimensions;
    putBe16(dimensions, size.height());
    putBe16(dimensions, size.width());
    return jpeg.replace(frame + 5, 4, dimensions);
}

QByteArray bmpRle8Full(int width, int height) {
    QByteArray runs;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; x += 255)
            putRle8Run(runs, std::min(255, width - x), (x / 255) % 2);
        putLe16(runs, 0); // end of line
    }
    putLe16(runs, 0x0100); // end of picture
    return bmpRle8Coded(width, height, {0x00ffffff, 0x00000000}, runs);
}

QByteArray bmpRle8WithGaps() {
    QByteArray runs;
    putRle8Run(runs, 2, 0);         // two red
    put8(runs, 0);                  // escape: a jump
    put8(runs, 2);
    put8(runs, 3);                  // three to the right
    put8(runs, 0);                  // on the same row
    putRle8Run(runs, 2, 1);         // two green; the last pixel of the row is never coded
    putLe16(runs, 0);               // end of line
    putRle8Run(runs, 8, 2);         // a blue row
    putLe16(runs, 0);               // end of line
    putLe16(runs, 0x0100);          // end of picture: the two top rows are never coded
    return bmpRle8Coded(8, 4, {0x00ff0000, 0x0000ff00, 0x000000ff}, runs);
}

QByteArray tiffPages(int pages) {
    constexpr int kEntries = 8;
    constexpr quint32 kDirectoryBytes = 2 + kEntries * 12 + 4;
    constexpr quint32 kPixel = 8; // the one grey pixel every page shares
    QByteArray out("II*\0", 4);
    putLe32(out, 12);
    put8(out, 0x80);
    out.append(3, '\0');
    for (int page = 0; page < pages; ++page) {
        const auto entry = [&out](int tag, int type, quint32 value) {
            putLe16(out, tag);
            putLe16(out, type);
            putLe32(out, 1);
            putLe32(out, value);
        };
        putLe16(out, kEntries);
        entry(256, 4, 1);      // width
        entry(257, 4, 1);      // height
        entry(258, 3, 8);      // bits a sample
        entry(259, 3, 1);      // no compression
        entry(262, 3, 1);      // black is zero
        entry(273, 4, kPixel); // the strip
        entry(278, 4, 1);      // rows a strip
        entry(279, 4, 1);      // bytes a strip
        const bool last = page + 1 == pages;
        putLe32(out, last ? 0 : quint32(out.size()) + 4);
        Q_ASSERT(quint32(out.size()) == 12 + kDirectoryBytes * quint32(page + 1));
    }
    return out;
}

QByteArray psdWithLayers(const QSize& canvas, int layers, const QSize& layerSize) {
    constexpr int kChannels = 3;
    const QByteArray channel = packedChannelRows(layerSize);
    QByteArray records, channelData;
    for (int layer = 0; layer < layers; ++layer) {
        putBe32(records, 0); // top, left, bottom, right
        putBe32(records, 0);
        putBe32(records, quint32(layerSize.height()));
        putBe32(records, quint32(layerSize.width()));
        putBe16(records, kChannels);
        for (int c = 0; c < kChannels; ++c) {
            putBe16(records, c);
            putBe32(records, quint32(2 + channel.size()));
        }
        records.append("8BIMnorm");
        put8(records, 255); // opacity
        put8(records, 0);   // clipping
        put8(records, 0);   // flags
        put8(records, 0);
        putBe32(records, 12); // extra data: no mask, no blending ranges, an empty name padded to 4
        putBe32(records, 0);
        putBe32(records, 0);
        putBe32(records, 0);
        for (int c = 0; c < kChannels; ++c) {
            putBe16(channelData, 1); // run-length coded
            channelData.append(channel);
        }
    }
    QByteArray layerInfo;
    putBe16(layerInfo, layers);
    layerInfo.append(records).append(channelData);
    if (layerInfo.size() % 2) put8(layerInfo, 0);

    QByteArray out("8BPS");
    putBe16(out, 1);
    out.append(6, '\0');
    putBe16(out, kChannels);
    putBe32(out, quint32(canvas.height()));
    putBe32(out, quint32(canvas.width()));
    putBe16(out, 8);
    putBe16(out, 3);      // RGB
    putBe32(out, 0);      // colour mode data
    putBe32(out, 0);      // image resources
    putBe32(out, quint32(4 + layerInfo.size() + 4));
    putBe32(out, quint32(layerInfo.size()));
    out.append(layerInfo);
    putBe32(out, 0);      // global layer mask
    // The composite: every channel's row counts first, then every channel's rows.
    const QByteArray composite = packedZeros(canvas.width());
    putBe16(out, 1);
    for (int i = 0; i < kChannels * canvas.height(); ++i)
        putBe16(out, int(composite.size()));
    for (int i = 0; i < kChannels * canvas.height(); ++i)
        out.append(composite);
    return out;
}

QByteArray psdHeaderOnly(const QSize& size) {
    QByteArray psd = encodePsd(QImage(1, 1, QImage::Format_RGB32));
    QByteArray dimensions;
    putBe32(dimensions, quint32(size.height()));
    putBe32(dimensions, quint32(size.width()));
    return psd.replace(14, 8, dimensions).left(26 + 12);
}

QList<HostilePicture> hostilePictures() {
    QList<HostilePicture> table;
    for (const char* type : {"jpg", "bmp", "gif", "ico", "dib", "emf", "rle", "wmf"}) {
        table.append({QStringLiteral("svg-%1.%1").arg(QLatin1String(type)), svgDocument(),
                      QStringLiteral("an SVG document named .%1").arg(QLatin1String(type)), {}});
    }
    // Today's formats, each holding another's content.
    for (const char* type : {"webp", "tiff", "heif"}) {
        table.append({QStringLiteral("svg-%1.%1").arg(QLatin1String(type)), svgDocument(),
                      QStringLiteral("an SVG document named .%1").arg(QLatin1String(type)), {}});
    }
    const QByteArray png = pngZeros(16, 16, 16);
    for (const char* type : {"heic", "avif"}) {
        table.append({QStringLiteral("png-%1.%1").arg(QLatin1String(type)), png,
                      QStringLiteral("a PNG named .%1").arg(QLatin1String(type)), {}});
    }
    const QByteArray hugePng = pngZeros(11000, 11000, 4);
    table.append({QStringLiteral("inner-icon.ico"), iconHoldingPng(1, {256, 256}, hugePng),
                  QStringLiteral("an icon of 256 x 256 holding a PNG of 11000 x 11000"), {}});
    table.append({QStringLiteral("inner-cursor.cur"), iconHoldingPng(2, {32, 32}, hugePng),
                  QStringLiteral("a cursor of 32 x 32 holding a PNG of 11000 x 11000"), {}});
    table.append({QStringLiteral("frame.gif"), gifWithFrames({16, 16}, {{0, 0, 16, 16}, {0, 0, 12000, 12000}}),
                  QStringLiteral("a GIF of 16 x 16 with a frame of 12000 x 12000"), {}});
    table.append({QStringLiteral("progressive.jpg"), progressiveJpegDeclaring({10600, 10600}),
                  QStringLiteral("a progressive JPEG of 10600 x 10600 in a few hundred bytes"), {}});
    table.append({QStringLiteral("full.bmp"), bmpRle8Full(10600, 10600),
                  QStringLiteral("a fully used RLE8 BMP of 10600 x 10600"), {}});
    table.append({QStringLiteral("pages.tif"), tiffPages(20000), QStringLiteral("a TIFF of 20,000 pages"), {1, 1}});
    table.append({QStringLiteral("large.psd"), psdHeaderOnly({30000, 30000}),
                  QStringLiteral("a PSD declaring 30000 x 30000"), {}});
    table.append({QStringLiteral("layer.psd"), psdWithLayers({64, 64}, 1, {8000, 8000}),
                  QStringLiteral("a PSD of 64 x 64 with a layer of 8000 x 8000"), {64, 64}});
    table.append({QStringLiteral("layers.psd"), psdWithLayers({64, 64}, 5000, {64, 64}),
                  QStringLiteral("a PSD with 5000 layers"), {64, 64}});
    return table;
}

} // namespace testpics
