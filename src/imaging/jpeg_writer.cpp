/*
 * Encodes a QImage as JPEG bytes in memory through QImageWriter and writes such bytes to disk
 * through QSaveFile, so a failed write leaves the destination as it was. The conversions first
 * decode with the given PictureLoader and then reuse encodeJpeg, so an unreadable source and a
 * failed encode both end as empty bytes and nothing is written.
 */
#include "imaging/jpeg_writer.h"

#include "imaging/picture_loader.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>

namespace imaging {

namespace {

// QSaveFile writes beside the destination and renames only when everything was written.
bool writeWhole(const QByteArray& bytes, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // A short write counts as failure; cancelWriting drops the temporary file, so commit is never
    // reached and the destination keeps its old contents.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

QByteArray encodeJpeg(const QImage& image, int quality) {
    if (image.isNull()) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return {};
    QImageWriter writer(&buffer, "jpeg");
    // Qt reads a negative quality as "default", so clamp before handing it over.
    writer.setQuality(std::clamp(quality, 1, 100));
    if (!writer.write(image)) return {};
    return bytes;
}

bool saveJpeg(const QImage& image, const QString& path, int quality) {
    const QByteArray bytes = encodeJpeg(image, quality);
    // encodeJpeg gives empty bytes for a null image or a failed encode, and those are never
    // written.
    return !bytes.isEmpty() && writeWhole(bytes, path);
}

std::optional<QByteArray> convertBytesToJpeg(PictureLoader& loader, const QByteArray& fileBytes,
                                             const QString& typeHint, int quality) {
    QByteArray bytes = encodeJpeg(loader.loadBytesQuietly(fileBytes, typeHint), quality);
    if (bytes.isEmpty()) return std::nullopt;
    return bytes;
}

bool convertToJpeg(PictureLoader& loader, const QString& sourcePath, const QString& destinationPath, int quality) {
    QFile file(sourcePath);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const std::optional<QByteArray> bytes = convertBytesToJpeg(loader, file.readAll(), sourcePath, quality);
    return bytes && writeWhole(*bytes, destinationPath);
}

} // namespace imaging
