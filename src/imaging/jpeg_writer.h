#pragma once
// Writing pictures as JPEG files without ever leaving a half-written file behind.
#include <QImage>
#include <QString>

namespace imaging {

// Writes image as a JPEG at path with quality clamped to 1..100. On failure returns false and
// leaves whatever was at path before untouched.
bool saveJpeg(const QImage& image, const QString& path, int quality);

// Reads the picture at sourcePath with Qt's readers (format from the content) and writes it as a
// JPEG at destinationPath, as saveJpeg does.
bool convertToJpeg(const QString& sourcePath, const QString& destinationPath, int quality);

} // namespace imaging
