/*
 * Builds, recognises and reads back the JPEG thumbnails of stored pictures. thumbnailSize gives
 * the expected dimensions from a natural size. makeThumbnail flattens the scaled picture onto a
 * background, encodes it and splices a comment segment holding the upright mark in right after the
 * two start bytes. isUprightThumbnail looks for that exact segment in that place, and
 * readThumbnail keeps a decoded thumbnail only when its size matches thumbnailSize.
 */
#include "imaging/thumbnail_image.h"

#include "imaging/picture_fitting.h"

#include "imaging/jpeg_writer.h"
#include "imaging/picture_loader.h"

#include <QPainter>

namespace imaging {

namespace {

constexpr int kThumbnailQuality = 85;
// A JPEG comment right after the start of the file.
const QByteArray kUprightMark = QByteArrayLiteral("Corvanta thumbnail, upright");
constexpr char kStartOfImage[] = "\xff\xd8";
constexpr char kComment[] = "\xff\xfe";

QByteArray commentSegment(const QByteArray& text) {
    // The two big-endian length bytes count themselves but not the two marker bytes: a 27-byte
    // text gives 29, written 0x00 0x1d.
    const qsizetype length = text.size() + 2; // the length counts its own two bytes
    return QByteArray(kComment) + char(length >> 8) + char(length & 0xff) + text;
}

} // namespace

QSize thumbnailSize(const QSize& natural) {
    if (natural.isEmpty()) return {};
    if (natural.width() <= kThumbnailSide && natural.height() <= kThumbnailSide) return natural;
    // Expanding to 1 x 1 keeps a very thin picture's short side from fitting down to 0.
    return fitting::fit(natural, {kThumbnailSide, kThumbnailSide}).expandedTo(QSize(1, 1));
}

QByteArray makeThumbnail(const QImage& picture, const QSize& natural, const QColor& background) {
    const QSize size = thumbnailSize(natural);
    if (picture.isNull() || size.isEmpty()) return {};
    QImage flat(size, QImage::Format_RGB32);
    flat.fill(background);
    QPainter(&flat).drawImage(QPoint(0, 0), scaledDown(picture, size));
    const QByteArray jpeg = encodeJpeg(flat, kThumbnailQuality);
    // Without the expected start bytes there is nowhere to splice the mark, so no thumbnail is
    // returned.
    if (!jpeg.startsWith(kStartOfImage)) return {};
    return jpeg.left(2) + commentSegment(kUprightMark) + jpeg.mid(2);
}

bool isUprightThumbnail(const QByteArray& jpeg) {
    return jpeg.startsWith(kStartOfImage) && jpeg.mid(2).startsWith(commentSegment(kUprightMark));
}

QImage readThumbnail(PictureLoader& loader, const QByteArray& bytes, const QSize& natural) {
    const QSize expected = thumbnailSize(natural);
    if (bytes.isEmpty() || expected.isEmpty()) return {};
    QImage image = loader.loadBytesQuietly(bytes, QStringLiteral("JPG"));
    // A thumbnail of another size is refused like a damaged one.
    if (image.isNull() || image.size() != expected) return {};
    return image;
}

} // namespace imaging
