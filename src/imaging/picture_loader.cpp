#include "imaging/picture_loader.h"

#include "imaging/format_rule.h"
#include "imaging/magick_decode.h"
#include "imaging/processing_host.h"
#include "imaging/qt_decode.h"
#include "imaging/resource_limits.h"

#include <QFile>

namespace imaging {

namespace {

// The file's bytes, or none when it cannot be read; decoding then fails as for any unreadable data.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool isWmf(const QString& pathOrName) {
    return magickCoderFor(pathOrName) == QLatin1String("WMF");
}

} // namespace

PictureLoader::PictureLoader(ProcessingHost& host) : host_(host) {
    applyResourceLimits();
}

QImage PictureLoader::loadFile(const QString& path) {
    return decode(readFile(path), path, path, QSize(), nullptr);
}

QImage PictureLoader::loadBytes(const QByteArray& bytes, const QString& typeHint) {
    return decode(bytes, typeHint, typeHint, QSize(), nullptr);
}

QImage PictureLoader::loadBytesQuietly(const QByteArray& bytes, const QString& typeHint) {
    return decode(bytes, typeHint, QString(), QSize(), nullptr);
}

QImage PictureLoader::loadScaled(const QString& path, const QSize& box, QSize* naturalSize) {
    return decode(readFile(path), path, path, box, naturalSize);
}

QImage PictureLoader::loadBytesScaled(const QByteArray& bytes, const QString& typeHint, const QSize& box,
                                      QSize* naturalSize) {
    return decode(bytes, typeHint, typeHint, box, naturalSize);
}

bool PictureLoader::needsConverter(const QString& typeHint) {
    return isDecodedByMagick(typeHint) || isWmf(typeHint);
}

QImage PictureLoader::loadBytesScaledAhead(const QByteArray& bytes, const QString& typeHint, const QSize& box,
                                           QSize* naturalSize) {
    if (needsConverter(typeHint)) {
        if (naturalSize) *naturalSize = QSize();
        return {};
    }
    return decodeWithQt(bytes, box, naturalSize);
}

QImage PictureLoader::decode(const QByteArray& bytes, const QString& name, const QString& reportAs,
                             const QSize& box, QSize* naturalSize) {
    if (isDecodedByMagick(name)) return viaMagick(bytes, name, reportAs, box, naturalSize);
    QImage image = decodeWithQt(bytes, box, naturalSize);
    if (image.isNull() && isWmf(name)) return viaMagick(bytes, name, reportAs, box, naturalSize);
    return image;
}

QImage PictureLoader::viaMagick(const QByteArray& bytes, const QString& name, const QString& reportAs,
                                const QSize& box, QSize* naturalSize) {
    host_.ensureCreated();
    QImage image = decodeWithMagick(bytes, magickCoderFor(name), naturalSize);
    if (image.isNull()) {
        if (!reportAs.isEmpty())
            host_.reportLoadFailed(reportAs);
        return {};
    }
    return fitInto(image, box);
}

} // namespace imaging
