#include "imaging/qt_decode.h"

#include "imaging/decode_cap.h"
#include "imaging/gif_structure.h"
#include "imaging/jpeg_structure.h"
#include "imaging/picture_area.h"
#include "imaging/picture_fitting.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

namespace imaging {

namespace {

// The display and the thumbnails turn every picture into a 32-bit pixmap, so even a palette
// picture costs 4 bytes a pixel; wider formats (16 bits a channel) cost what they take.
constexpr int kDisplayBytesPerPixel = 4;
// Room for a reader that lays the picture out wider than it announced (16 bits a channel).
constexpr int kWidestBytesPerPixel = 8;

int bytesPerPixel(QImage::Format format) {
    const int decoded =
        format == QImage::Format_Invalid ? 0 : QImage::toPixelFormat(format).bitsPerPixel() / 8;
    return std::max(kDisplayBytesPerPixel, decoded);
}

// The size decoding would lay out, read from the header alone: for a GIF the logical screen and
// every frame, whatever Qt's reader says about the first.
QSize declaredSize(QImageReader& reader, const QByteArray& bytes) {
    QSize size = reader.size();
    if (const auto canvas = gifCanvasSize(bytes)) size = size.isValid() ? size.expandedTo(*canvas) : *canvas;
    return size;
}

// The reader may make no image larger than the header declared.
void allowAllocationsFor(const QSize& declared) {
    const qint64 bytes = qint64(declared.width()) * declared.height() * kWidestBytesPerPixel;
    QImageReader::setAllocationLimit(int(std::min<qint64>(kQtAllocationLimitMb, bytes / (1 << 20) + 1)));
}

// Reads into image when it can be laid out beforehand (cleared, so nothing unwritten shows); a
// reader that lays out its own replaces it.
bool readInto(QImageReader& reader, QImage& image) {
    return image.isNull() ? (image = reader.read(), !image.isNull()) : reader.read(&image);
}

} // namespace

DecodeResult decodeWithQt(const QByteArray& bytes, const char* format, const QSize& box, PictureArea& area,
                          const DeclareSize& declare) {
    const QString name = QString::fromLatin1(format);
    // A cut-off JPEG would come back padded with grey; treat it as unreadable.
    if (looksLikeJpeg(bytes) && !jpegReachesEnd(bytes)) return DecodeResult::refused(name + " cut short");
    QByteArray data = bytes; // shared, not copied; QBuffer wants a non-const array
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return DecodeResult::refused(QStringLiteral("unreadable"));
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    // Turned upright by decodePicture, for every decoder alike.
    reader.setAutoTransform(false);
    if (!reader.canRead()) return DecodeResult::refused(QStringLiteral("not a %1 picture").arg(name));
    // The box holds the picture as it is seen: a sideways stored one is fitted into it on its side.
    const Orientation orientation = reader.transformation();
    const QSize storedBox = turnsSideways(orientation) ? box.transposed() : box;

    const QSize declared = declaredSize(reader, bytes);
    if (!declared.isValid()) return DecodeResult::refused(name + QStringLiteral(" header gives no size"));
    const int perPixel = bytesPerPixel(reader.imageFormat()) + jpegCoefficientBytesPerPixel(bytes);
    if (!fitsDecodeCap(declared, perPixel)) {
        return DecodeResult::refused(QStringLiteral("the %1 header declares %2 x %3, over the decode cap")
                                         .arg(name)
                                         .arg(declared.width())
                                         .arg(declared.height()));
    }
    declare(declared);
    allowAllocationsFor(declared);

    // For a GIF the canvas its frames are laid on, which may be larger than the first frame.
    const QSize natural = declared;
    QImage image;
    if (!exceedsBox(natural, storedBox)) {
        image = area.image(natural, reader.imageFormat());
    } else if (reader.supportsOption(QImageIOHandler::ScaledSize)) {
        reader.setScaledSize(sizeInBox(natural, storedBox));
    } else {
        image = clearedImage(natural, reader.imageFormat());
    }
    if (!readInto(reader, image))
        return DecodeResult::refused(QStringLiteral("%1: %2").arg(name, reader.errorString()));
    // A reader that made more than its header said (an icon's inner picture, say) is not trusted.
    if (image.width() > natural.width() || image.height() > natural.height())
        return DecodeResult::refused(name + QStringLiteral(" decoded larger than its header said"));
    image = area.adopt(fitInto(image, storedBox));
    if (image.isNull()) return DecodeResult::refused(QStringLiteral("no memory for the decoded picture"));
    return {image, natural, {}, false, orientation};
}

} // namespace imaging
