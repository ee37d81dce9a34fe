#include "imaging/qt_decode.h"

#include "imaging/picture_fitting.h"

#include "imaging/gif_structure.h"
#include "imaging/imaging_log.h"
#include "imaging/jpeg_structure.h"
#include "imaging/resource_limits.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

namespace imaging {

namespace {

// The display and the thumbnails turn every picture into a 32-bit pixmap, so even a palette
// picture costs 4 bytes a pixel; wider formats (16 bits a channel) cost what they take.
constexpr int kDisplayBytesPerPixel = 4;

int bytesPerPixel(QImage::Format format) {
    const int decoded =
        format == QImage::Format_Invalid ? 0 : QImage::toPixelFormat(format).bitsPerPixel() / 8;
    return std::max(kDisplayBytesPerPixel, decoded);
}

bool exceedsBox(const QSize& size, const QSize& box) {
    return box.isValid() && (size.width() > box.width() || size.height() > box.height());
}

QSize fittedSize(const QSize& size, const QSize& box) { return fitting::fit(size, box).expandedTo(QSize(1, 1)); }

// The size decoding would lay out, read from the header alone: for a GIF the logical screen and
// every frame, whatever Qt's reader says about the first.
QSize declaredSize(QImageReader& reader, const QByteArray& bytes) {
    QSize size = reader.size();
    if (const auto canvas = gifCanvasSize(bytes)) size = size.isValid() ? size.expandedTo(*canvas) : *canvas;
    return size;
}

} // namespace

QImage fitInto(const QImage& image, const QSize& box) {
    if (!exceedsBox(image.size(), box)) return image;
    return image.scaled(fittedSize(image.size(), box), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage decodeWithQt(const QByteArray& bytes, const QSize& box, QSize* naturalSize) {
    if (naturalSize) *naturalSize = QSize();
    applyResourceLimits();
    // A cut-off JPEG would come back padded with grey; treat it as unreadable.
    if (looksLikeJpeg(bytes) && !jpegReachesEnd(bytes)) return {};
    QByteArray data = bytes; // shared, not copied; QBuffer wants a non-const array
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader;
    reader.setDecideFormatFromContent(true);
    reader.setDevice(&buffer);

    const QSize declared = declaredSize(reader, bytes);
    if (!declared.isValid()) {
        // Unreadable, or a reader that cannot tell the size without decoding: not decoded blind.
        if (reader.canRead()) qCWarning(lcImaging) << "refused:" << reader.format() << "header gives no size";
        return {};
    }
    if (!fitsDecodeCap(declared, bytesPerPixel(reader.imageFormat()))) {
        qCWarning(lcImaging) << "refused: the" << reader.format() << "header declares" << declared
                             << "which would take more than" << kMaxDecodedBytes << "bytes to decode";
        return {};
    }
    const QSize natural = reader.size().isValid() ? reader.size() : declared;
    if (exceedsBox(natural, box)) reader.setScaledSize(fittedSize(natural, box));
    QImage image = reader.read();
    if (image.isNull()) return {};
    if (naturalSize) *naturalSize = natural;
    return fitInto(image, box);
}

} // namespace imaging
