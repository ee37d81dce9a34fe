#pragma once
// Writing pictures as JPEG, in memory or to a file without ever leaving a half-written file behind.
#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace imaging {

// The image as JPEG bytes with quality clamped to 1..100; empty for a null image or on failure.
QByteArray encodeJpeg(const QImage& image, int quality);

// Writes image as a JPEG at path with quality clamped to 1..100. On failure returns false and
// leaves whatever was at path before untouched.
bool saveJpeg(const QImage& image, const QString& path, int quality);

// The picture at sourcePath, read with Qt's readers (format from the content) under the decode
// cap, as JPEG bytes with quality clamped to 1..100; nullopt when it cannot be read or encoded.
std::optional<QByteArray> convertFileToJpegBytes(const QString& sourcePath, int quality);

// As convertFileToJpegBytes, from a picture file's bytes already read.
std::optional<QByteArray> convertBytesToJpeg(const QByteArray& fileBytes, int quality);

// As convertFileToJpegBytes, written at destinationPath as saveJpeg does.
bool convertToJpeg(const QString& sourcePath, const QString& destinationPath, int quality);

} // namespace imaging
