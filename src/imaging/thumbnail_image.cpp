#include "imaging/thumbnail_image.h"

#include "imaging/jpeg_writer.h"
#include "imaging/qt_decode.h"

#include <QPainter>

namespace imaging {

namespace {
constexpr int kThumbnailQuality = 85;
} // namespace

QSize thumbnailSize(const QSize& natural) {
    if (natural.isEmpty()) return {};
    if (natural.width() <= kThumbnailSide && natural.height() <= kThumbnailSide) return natural;
    return natural.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QByteArray makeThumbnail(const QImage& picture, const QSize& natural, const QColor& background) {
    const QSize size = thumbnailSize(natural);
    if (picture.isNull() || size.isEmpty()) return {};
    QImage flat(size, QImage::Format_RGB32);
    flat.fill(background);
    {
        QPainter painter(&flat);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), size),
                          picture.size() == size
                              ? picture
                              : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    return encodeJpeg(flat, kThumbnailQuality);
}

QImage readThumbnail(const QByteArray& bytes, const QSize& natural) {
    const QSize expected = thumbnailSize(natural);
    if (bytes.isEmpty() || expected.isEmpty()) return {};
    QSize decoded;
    QImage image = decodeWithQt(bytes, QSize(), &decoded);
    if (image.isNull() || image.size() != expected) return {};
    return image;
}

} // namespace imaging
