#include "imaging/magick_decode.h"

#include "imaging/resource_limits.h"

#include <Magick++.h>
#include <QLoggingCategory>
#include <QSysInfo>

#include <exception>
#include <string>

Q_LOGGING_CATEGORY(lcMagick, "corvanta.imaging.magick")

namespace imaging {

namespace {

// Magick exports pixels in the byte order we name; QImage's 32-bit formats are native-endian words.
constexpr const char* kPixelMap = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "BGRA" : "ARGB";

QImage toQImage(Magick::Image& image) {
    const auto cs = image.colorSpace();
    // Exporting takes the stored channels as they are, so CMYK, YCC and the like must become RGB first.
    if (cs != Magick::sRGBColorspace && cs != Magick::GRAYColorspace && cs != Magick::UndefinedColorspace)
        image.colorSpace(Magick::sRGBColorspace);

    const auto width = image.columns();
    const auto height = image.rows();
    QImage out(int(width), int(height), image.matte() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.isNull()) return {};
    // 32-bit rows have no padding, so the whole picture goes out in one call.
    image.write(0, 0, width, height, kPixelMap, Magick::CharPixel, out.bits());
    return out;
}

} // namespace

QImage decodeWithMagick(const QByteArray& bytes, const QString& coder, QSize* naturalSize) {
    if (naturalSize) *naturalSize = QSize();
    if (coder.isEmpty() || bytes.isEmpty()) return {};
    applyResourceLimits();

    QImage result;
    try {
        Magick::Image image;
        // Warnings (odd tags, unknown chunks) leave a usable picture; only errors throw.
        image.quiet(true);
        // An explicit magick makes ImageMagick use that coder even when the bytes claim another.
        // It must be set on the image before reading: read(blob, magick) loses it for coders that
        // have no signature of their own (TGA, WBMP).
        image.magick(coder.toStdString());
        // Only the first frame is wanted. A Photo CD chooses its resolution by scene, so it keeps
        // the coder's default.
        if (coder != QLatin1String("PCD")) {
            image.subImage(0);
            image.subRange(1);
        }
        const Magick::Blob blob(bytes.constData(), size_t(bytes.size()));
        try {
            image.read(blob);
        } catch (const Magick::Warning& warning) {
            // The picture was read; whether it is usable is checked below.
            qCInfo(lcMagick) << "warning from" << coder << warning.what();
        }
        if (!image.isValid() || image.columns() == 0 || image.rows() == 0) {
            qCInfo(lcMagick) << "no picture decoded as" << coder;
            return {};
        }
        const QSize size(int(image.columns()), int(image.rows()));
        result = toQImage(image);
        if (naturalSize && !result.isNull()) *naturalSize = size;
    } catch (const Magick::Error& error) {
        qCInfo(lcMagick) << "cannot decode as" << coder << error.what();
        return {};
    } catch (const std::exception& error) {
        qCInfo(lcMagick) << "cannot decode as" << coder << error.what();
        return {};
    }
    return result;
}

} // namespace imaging
