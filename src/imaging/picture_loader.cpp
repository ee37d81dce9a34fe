#include "imaging/picture_loader.h"

#include "imaging/format_rule.h"
#include "imaging/jpeg_structure.h"
#include "imaging/magick_decode.h"
#include "imaging/processing_host.h"
#include "imaging/resource_limits.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace imaging {

namespace {

bool exceedsBox(const QSize& size, const QSize& box) {
    return box.isValid() && (size.width() > box.width() || size.height() > box.height());
}

bool withinLimits(const QSize& size) {
    return size.width() <= kMaxPictureSide && size.height() <= kMaxPictureSide &&
           qint64(size.width()) * size.height() <= qint64(kMaxPicturePixels);
}

QSize fittedSize(const QSize& size, const QSize& box) {
    return size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QImage fitInto(const QImage& image, const QSize& box) {
    if (!exceedsBox(image.size(), box)) return image;
    return image.scaled(fittedSize(image.size(), box), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Qt's readers, with the format taken from the content so a misnamed file still opens. With a
// valid box, handlers that can (JPEG) decode straight at the reduced size.
QImage readWithQt(QImageReader& reader, const QSize& box, QSize* naturalSize) {
    if (naturalSize) *naturalSize = QSize();
    const QSize natural = reader.size();
    // Same caps as for Magick++; without them a reduced-size JPEG decode could still take a
    // picture that declares absurd dimensions.
    if (natural.isValid() && !withinLimits(natural)) return {};
    if (natural.isValid() && exceedsBox(natural, box)) reader.setScaledSize(fittedSize(natural, box));
    QImage image = reader.read();
    if (image.isNull()) return {};
    if (naturalSize) *naturalSize = natural.isValid() ? natural : image.size();
    return natural.isValid() ? image : fitInto(image, box);
}

QImage readBytesWithQt(const QByteArray& bytes, const QSize& box, QSize* naturalSize) {
    if (naturalSize) *naturalSize = QSize();
    // A cut-off JPEG would come back padded with grey; treat it as unreadable.
    if (looksLikeJpeg(bytes) && !jpegReachesEnd(bytes)) return {};
    QByteArray data = bytes; // shared, not copied; QBuffer wants a non-const array
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader;
    reader.setDecideFormatFromContent(true);
    reader.setDevice(&buffer);
    return readWithQt(reader, box, naturalSize);
}

QImage readFileWithQt(const QString& path, const QSize& box, QSize* naturalSize) {
    if (naturalSize) *naturalSize = QSize();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // JPEGs are checked for completeness first, which needs all their bytes anyway.
    if (looksLikeJpeg(file.peek(3))) return readBytesWithQt(file.readAll(), box, naturalSize);
    QImageReader reader;
    reader.setDecideFormatFromContent(true);
    reader.setDevice(&file);
    return readWithQt(reader, box, naturalSize);
}

bool isWmf(const QString& pathOrName) {
    return magickCoderFor(pathOrName) == QLatin1String("WMF");
}

} // namespace

PictureLoader::PictureLoader(ProcessingHost& host) : host_(host) {
    applyResourceLimits();
}

QImage PictureLoader::loadFile(const QString& path) {
    return loadScaled(path, QSize(), nullptr);
}

QImage PictureLoader::loadBytes(const QByteArray& bytes, const QString& typeHint) {
    if (isDecodedByMagick(typeHint))
        return viaMagick(&bytes, typeHint, magickCoderFor(typeHint), QSize(), nullptr);
    QImage image = readBytesWithQt(bytes, QSize(), nullptr);
    if (image.isNull() && isWmf(typeHint))
        return viaMagick(&bytes, typeHint, magickCoderFor(typeHint), QSize(), nullptr);
    return image;
}

QImage PictureLoader::loadScaled(const QString& path, const QSize& box, QSize* naturalSize) {
    if (isDecodedByMagick(path)) return viaMagick(nullptr, path, magickCoderFor(path), box, naturalSize);
    QImage image = readFileWithQt(path, box, naturalSize);
    if (image.isNull() && isWmf(path))
        return viaMagick(nullptr, path, magickCoderFor(path), box, naturalSize);
    return image;
}

QImage PictureLoader::viaMagick(const QByteArray* bytes, const QString& path, const QString& coder,
                                const QSize& box, QSize* naturalSize) {
    host_.ensureCreated();
    QByteArray fileBytes;
    if (!bytes) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) fileBytes = file.readAll();
        bytes = &fileBytes;
    }
    QSize natural;
    QImage image = decodeWithMagick(*bytes, coder, &natural);
    if (naturalSize) *naturalSize = natural;
    if (image.isNull()) {
        emit host_.loadFailed(path);
        return {};
    }
    return fitInto(image, box);
}

} // namespace imaging
