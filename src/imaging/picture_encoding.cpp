/*
 * Encodes a picture into an in-memory byte array through Qt's image writer, for the format the
 * caller names.
 */
#include "imaging/picture_encoding.h"

#include <QBuffer>
#include <QImageWriter>

namespace imaging {

QByteArray encodePicture(const QImage& image, const char* format, int quality) {
    if (image.isNull()) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    // A failed write returns empty rather than the partial bytes the buffer may already hold.
    if (!writer.write(image)) return {};
    return bytes;
}

} // namespace imaging
