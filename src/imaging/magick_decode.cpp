#include "imaging/magick_decode.h"

#include "imaging/decode_cap.h"
#include "imaging/picture_area.h"
#include "imaging/picture_fitting.h"

#include <Magick++.h>
#include <QSysInfo>

#include <climits>
#include <exception>

namespace imaging {

namespace {

// Magick exports pixels in the byte order we name; QImage's 32-bit formats are native-endian words.
constexpr const char* kPixelMap = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "BGRA" : "ARGB";

constexpr int kQImageBytesPerPixel = 4;

// ImageMagick's description of a read: the coder named by the caller (the "CODER:" prefix makes
// ImageMagick use it even when the bytes claim another), and for most coders the first frame only.
class ReadInfo {
  public:
    explicit ReadInfo(const QString& coder) : info_(MagickCore::AcquireImageInfo()) {
        const QByteArray name = coder.toLatin1();
        MagickCore::CopyMagickString(info_->magick, name.constData(), MaxTextExtent);
        MagickCore::CopyMagickString(info_->filename, (name + ':').constData(), MaxTextExtent);
        // A Photo CD chooses its resolution by scene, so it keeps the coder's default.
        if (coder != QLatin1String("PCD")) {
            info_->scene = 0;
            info_->number_scenes = 1;
        }
    }
    ~ReadInfo() { MagickCore::DestroyImageInfo(info_); }
    ReadInfo(const ReadInfo&) = delete;
    ReadInfo& operator=(const ReadInfo&) = delete;

    // The picture in bytes, or its header alone when ping; read where the bytes lie, without a copy.
    // Throws Magick::Error; warnings (odd tags, unknown chunks) leave a usable picture.
    Magick::Image read(const QByteArray& bytes, bool ping) const {
        MagickCore::ExceptionInfo* exception = MagickCore::AcquireExceptionInfo();
        MagickCore::Image* image = ping ? MagickCore::PingBlob(info_, bytes.constData(), size_t(bytes.size()), exception)
                                        : MagickCore::BlobToImage(info_, bytes.constData(), size_t(bytes.size()), exception);
        Magick::Image result = image ? Magick::Image(image) : Magick::Image();
        const bool failed = exception->severity >= MagickCore::ErrorException;
        const QString why = QString::fromLocal8Bit(exception->reason ? exception->reason : "");
        MagickCore::DestroyExceptionInfo(exception);
        if (failed) throw Magick::Error(why.toStdString());
        return result;
    }

  private:
    MagickCore::ImageInfo* info_;
};

// The image's size, or an invalid size when it has no pixels or more than a QImage can hold.
QSize sizeOf(const Magick::Image& image) {
    if (image.columns() == 0 || image.rows() == 0 || image.columns() > INT_MAX || image.rows() > INT_MAX)
        return {};
    return QSize(int(image.columns()), int(image.rows()));
}

// Exporting takes the stored channels as they are, so CMYK, YCC and the like must become RGB first.
void toRgb(Magick::Image& image) {
    const auto cs = image.colorSpace();
    if (cs != Magick::sRGBColorspace && cs != Magick::GRAYColorspace && cs != Magick::UndefinedColorspace)
        image.colorSpace(Magick::sRGBColorspace);
}

// The image's pixels written into out, which has its size and 32-bit rows without padding.
void exportInto(Magick::Image& image, QImage& out) {
    image.write(0, 0, image.columns(), image.rows(), kPixelMap, Magick::CharPixel, out.bits());
}

QImage::Format formatOf(const Magick::Image& image) {
    return image.matte() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

DecodeResult decodeRead(Magick::Image& image, const QString& coder, const QSize& box, PictureArea& area) {
    const QSize size = sizeOf(image);
    if (!image.isValid() || !size.isValid()) return DecodeResult::refused(QStringLiteral("no picture decoded"));
    // A coder that reads more than its header said (it should not) is still held to the cap.
    if (!fitsDecodeCap(size, magickBytesPerPixel()))
        return DecodeResult::refused(QStringLiteral("the %1 picture decoded larger than the cap").arg(coder));
    toRgb(image);
    if (!exceedsBox(size, box)) {
        QImage out = area.image(size, formatOf(image));
        if (out.isNull()) return DecodeResult::refused(QStringLiteral("no memory for the decoded picture"));
        exportInto(image, out);
        return {out, size, {}};
    }
    // Thinned out by ImageMagick to twice the box first: no full-size copy is made outside its cache.
    const QSize fitted = sizeInBox(size, box);
    const QSize twice = (fitted * 2).boundedTo(size);
    Magick::Geometry geometry(size_t(twice.width()), size_t(twice.height()));
    geometry.aspect(true);
    image.sample(geometry);
    QImage smaller(int(image.columns()), int(image.rows()), formatOf(image));
    if (smaller.isNull()) return DecodeResult::refused(QStringLiteral("no memory for the decoded picture"));
    exportInto(image, smaller);
    QImage out = area.adopt(scaledDown(smaller, fitted));
    if (out.isNull()) return DecodeResult::refused(QStringLiteral("no memory for the decoded picture"));
    return {out, size, {}};
}

} // namespace

int magickBytesPerPixel() {
    return int(sizeof(MagickCore::PixelPacket) + sizeof(MagickCore::IndexPacket)) + kQImageBytesPerPixel;
}

DecodeResult decodeWithMagick(const QByteArray& bytes, const QString& coder, const QSize& box, PictureArea& area,
                              const DeclareSize& declare) {
    if (coder.isEmpty() || bytes.isEmpty()) return DecodeResult::refused(QStringLiteral("nothing to decode"));
    try {
        const ReadInfo info(coder);
        // ping reads headers and no pixels.
        const QSize declared = sizeOf(info.read(bytes, true));
        if (!declared.isValid()) return DecodeResult::refused(QStringLiteral("no picture size in the %1 header").arg(coder));
        if (!fitsDecodeCap(declared, magickBytesPerPixel())) {
            return DecodeResult::refused(QStringLiteral("the %1 header declares %2 x %3, over the decode cap")
                                             .arg(coder)
                                             .arg(declared.width())
                                             .arg(declared.height()));
        }
        declare(declared);
        // No single image of the decode (a layer, a page) may be much larger than the picture declared:
        // a layer may reach past the picture's edges, not hold a picture many times its size.
        Magick::ResourceLimits::area(2 * MagickCore::MagickSizeType(declared.width()) * declared.height() + 1);
        Magick::Image image = info.read(bytes, false);
        return decodeRead(image, coder, box, area);
    } catch (const Magick::Error& error) {
        return DecodeResult::refused(QStringLiteral("cannot decode as %1: %2").arg(coder, QString::fromLocal8Bit(error.what())));
    } catch (const std::exception& error) {
        return DecodeResult::refused(QStringLiteral("cannot decode as %1: %2").arg(coder, QString::fromLocal8Bit(error.what())));
    }
}

} // namespace imaging
