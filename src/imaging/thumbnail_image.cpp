#include "imaging/thumbnail_image.h"

#include "imaging/picture_fitting.h"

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
    return fitting::fit(natural, {kThumbnailSide, kThumbnailSide}).expandedTo(QSize(1, 1));
}

QByteArray makeThumbnail(const QImage& picture, const QSize& natural, const QColor& background) {
    const QSize size = thumbnailSize(natural);
    if (picture.isNull() || size.isEmpty()) return {};
    QImage flat(size, QImage::Format_RGB32);
    flat.fill(background);
    // A whole picture is first thinned out cheaply to twice the thumbnail's size, so the smooth pass
    // works on a few hundred thousand pixels instead of millions.
    const QSize twice = size * 2;
    const QImage source = picture.width() > 2 * twice.width() && picture.height() > 2 * twice.height()
                              ? picture.scaled(twice, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                              : picture;
    QPainter(&flat).drawImage(QPoint(0, 0), source.size() == size ? source
                                                                  : source.scaled(size, Qt::IgnoreAspectRatio,
                                                                                  Qt::SmoothTransformation));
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
