#pragma once
// Writing pictures as JPEG, in memory or to a file without ever leaving a half-written file behind.
#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace imaging {

class PictureLoader;

// The image as JPEG bytes with quality clamped to 1..100; empty for a null image or on failure.
QByteArray encodeJpeg(const QImage& image, int quality);

// Writes image as a JPEG at path with quality clamped to 1..100. On failure returns false and
// leaves whatever was at path before untouched.
bool saveJpeg(const QImage& image, const QString& path, int quality);

// The picture file's bytes, of the stored type or file name typeHint, decoded whole by loader and
// encoded as JPEG with quality clamped to 1..100; nullopt when it cannot be read or encoded.
std::optional<QByteArray> convertBytesToJpeg(PictureLoader& loader, const QByteArray& fileBytes,
                                             const QString& typeHint, int quality);

// As convertBytesToJpeg for the file at sourcePath, written at destinationPath as saveJpeg does.
bool convertToJpeg(PictureLoader& loader, const QString& sourcePath, const QString& destinationPath, int quality);

} // namespace imaging
