#include "imaging/jpeg_writer.h"

#include "imaging/resource_limits.h"

#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>

namespace imaging {

bool saveJpeg(const QImage& image, const QString& path, int quality) {
    if (image.isNull()) return false;
    // QSaveFile writes beside the destination and renames only when everything was written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QImageWriter writer(&file, "jpeg");
    // Qt reads a negative quality as "default", so clamp before handing it over.
    writer.setQuality(std::clamp(quality, 1, 100));
    if (!writer.write(image)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool convertToJpeg(const QString& sourcePath, const QString& destinationPath, int quality) {
    applyResourceLimits();
    QImageReader reader;
    reader.setDecideFormatFromContent(true);
    reader.setFileName(sourcePath);
    return saveJpeg(reader.read(), destinationPath, quality);
}

} // namespace imaging
