#include "imaging/magick_decode.h"

#include "imaging/imaging_log.h"
#include "imaging/resource_limits.h"

#include <Magick++.h>
#include <QSysInfo>

#include <climits>
#include <exception>
#include <mutex>
#include <string>

namespace imaging {

namespace {

// Magick exports pixels in the byte order we name; QImage's 32-bit formats are native-endian words.
constexpr const char* kPixelMap = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "BGRA" : "ARGB";

constexpr int kQImageBytesPerPixel = 4;

// ImageMagick's memory limit is shared by the whole process: two decodes at once could each be
// refused for the other's pixels, and together hold twice the cap.
std::mutex& magickDecodeLock() {
    static std::mutex lock;
    return lock;
}

void useCoder(Magick::Image& image, const QString& coder) {
    // Warnings (odd tags, unknown chunks) leave a usable picture; only errors throw.
    image.quiet(true);
    // An explicit magick makes ImageMagick use that coder even when the bytes claim another.
    // It must be set on the image before reading: read(blob, magick) loses it for coders that
    // have no signature of their own (TGA, WBMP).
    image.magick(coder.toStdString());
}

void firstFrameOnly(Magick::Image& image, const QString& coder) {
    // A Photo CD chooses its resolution by scene, so it keeps the coder's default.
    if (coder == QLatin1String("PCD")) return;
    image.subImage(0);
    image.subRange(1);
}

// The image's size, or an invalid size when it has no pixels or more than a QImage can hold.
QSize sizeOf(const Magick::Image& image) {
    if (image.columns() == 0 || image.rows() == 0 || image.columns() > INT_MAX || image.rows() > INT_MAX)
        return {};
    return QSize(int(image.columns()), int(image.rows()));
}

// The size the first frame's header declares; ping() reads headers and no pixels. It reads every
// frame's header: asked for the first frame only, the PBM/PGM/PPM coder of ImageMagick 6.9.11 leaks
// a little memory on each call.
QSize declaredSize(const Magick::Blob& blob, const QString& coder) {
    Magick::Image header;
    useCoder(header, coder);
    try {
        header.ping(blob);
    } catch (const Magick::Warning& warning) {
        qCInfo(lcMagick) << "warning from" << coder << "header" << warning.what();
    }
    return sizeOf(header);
}

QImage toQImage(Magick::Image& image) {
    const auto cs = image.colorSpace();
    // Exporting takes the stored channels as they are, so CMYK, YCC and the like must become RGB
    // first.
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

int magickBytesPerPixel() {
    return int(sizeof(MagickCore::PixelPacket) + sizeof(MagickCore::IndexPacket)) + kQImageBytesPerPixel;
}

QImage decodeWithMagick(const QByteArray& bytes, const QString& coder, QSize* naturalSize) {
    if (naturalSize) *naturalSize = QSize();
    if (coder.isEmpty() || bytes.isEmpty()) return {};
    applyResourceLimits();
    const std::lock_guard<std::mutex> hold(magickDecodeLock());

    QImage result;
    try {
        const Magick::Blob blob(bytes.constData(), size_t(bytes.size()));
        const QSize declared = declaredSize(blob, coder);
        if (!declared.isValid()) {
            qCInfo(lcMagick) << "no picture size in the" << coder << "header";
            return {};
        }
        if (!fitsDecodeCap(declared, magickBytesPerPixel())) {
            qCWarning(lcMagick) << "refused: the" << coder << "header declares" << declared
                                << "which would take more than" << kMaxDecodedBytes << "bytes to decode";
            return {};
        }
        Magick::Image image;
        useCoder(image, coder);
        firstFrameOnly(image, coder);
        try {
            image.read(blob);
        } catch (const Magick::Warning& warning) {
            // The picture was read; whether it is usable is checked below.
            qCInfo(lcMagick) << "warning from" << coder << warning.what();
        }
        const QSize size = sizeOf(image);
        if (!image.isValid() || !size.isValid()) {
            qCInfo(lcMagick) << "no picture decoded as" << coder;
            return {};
        }
        // A coder that reads more than its header said (it should not) is still held to the cap.
        if (!fitsDecodeCap(size, magickBytesPerPixel())) {
            qCWarning(lcMagick) << "refused: the" << coder << "picture decoded as" << size;
            return {};
        }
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
