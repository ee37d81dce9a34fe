#include "imaging/jpeg_writer.h"

#include "imaging/qt_decode.h"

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
    return !bytes.isEmpty() && writeWhole(bytes, path);
}

std::optional<QByteArray> convertFileToJpegBytes(const QString& sourcePath, int quality) {
    QFile file(sourcePath);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return convertBytesToJpeg(file.readAll(), quality);
}

std::optional<QByteArray> convertBytesToJpeg(const QByteArray& fileBytes, int quality) {
    QByteArray bytes = encodeJpeg(decodeWithQt(fileBytes, QSize(), nullptr), quality);
    if (bytes.isEmpty()) return std::nullopt;
    return bytes;
}

bool convertToJpeg(const QString& sourcePath, const QString& destinationPath, int quality) {
    const std::optional<QByteArray> bytes = convertFileToJpegBytes(sourcePath, quality);
    return bytes && writeWhole(*bytes, destinationPath);
}

} // namespace imaging
