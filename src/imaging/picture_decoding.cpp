#include "imaging/picture_decoding.h"

#include "imaging/bmp_decode.h"
#include "imaging/decode_cap.h"
#include "imaging/decoder_budget.h"
#include "imaging/format_rule.h"
#include "imaging/heif_decode.h"
#include "imaging/magick_decode.h"
#include "imaging/pcx_decode.h"
#include "imaging/picture_area.h"
#include "imaging/platform_format.h"
#include "imaging/qt_decode.h"

#include <Magick++.h>
#include <QImageReader>

#include <mutex>

namespace imaging {

namespace {

DecodeResult decodeCommonFormat(const QByteArray& bytes, const QSize& box, PictureArea& area,
                                const DeclareSize& declare) {
    const std::optional<PlatformFormat> format = platformFormatOf(bytes);
    if (!format) return DecodeResult::refused(QStringLiteral("not a BMP, GIF, JPEG, ICO or CUR picture"));
    if (*format == PlatformFormat::Bmp) return decodeBitmap(bytes, box, area, declare);
    return decodeWithQt(bytes, qtFormatOf(*format), box, area, declare);
}

DecodeResult decodeAs(const Decoding& decoding, const QByteArray& bytes, const QSize& box, PictureArea& area,
                      const DeclareSize& declare) {
    switch (decoding.kind) {
    case Decoding::Kind::Platform:
        return decodeCommonFormat(bytes, box, area, declare);
    case Decoding::Kind::Qt:
        return decodeWithQt(bytes, decoding.format, box, area, declare);
    case Decoding::Kind::Ours:
        if (QByteArrayView(decoding.format) == "PCX") return decodePcx(bytes, box, area, declare);
        break;
    case Decoding::Kind::Magick:
        return decodeWithMagick(bytes, QString::fromLatin1(decoding.format), box, area, declare);
    case Decoding::Kind::Heif:
        return decodeWithHeif(bytes, decoding.format, box, area, declare);
    case Decoding::Kind::None:
        break;
    }
    return DecodeResult::refused(QStringLiteral("no decoder reads this type"));
}

// The one place a picture is turned as its file says it is seen: everything the program draws, sizes,
// copies or writes out of it is then upright.
DecodeResult turnedUpright(DecodeResult result, PictureArea& area) {
    if (result.image.isNull() || !result.orientation) return result;
    QImage turned = upright(result.image, result.orientation);
    result.image = QImage(); // its memory in the area takes the turned picture
    if (!turned.isNull()) result.image = area.adopt(turned);
    if (result.image.isNull()) return DecodeResult::refused(QStringLiteral("no memory to turn the picture upright"));
    if (turnsSideways(result.orientation)) result.natural.transpose();
    result.orientation = {};
    return result;
}

} // namespace

DecodeResult decodePicture(const QByteArray& bytes, const QString& typeHint, const QSize& box, PictureArea& area,
                           const DeclareSize& declare) {
    prepareDecoders();
    if (bytes.isEmpty()) return DecodeResult::refused(QStringLiteral("no bytes"));
    DecodeResult result = DecodeResult::refused(QStringLiteral("no decoder reads this type"));
    bool usedMagick = false;
    for (const Decoding& decoding : decodingsFor(typeHint)) {
        if (decoding.kind == Decoding::Kind::None) continue;
        usedMagick = usedMagick || decoding.kind == Decoding::Kind::Magick;
        result = decodeAs(decoding, bytes, box, area, declare);
        if (!result.image.isNull()) break;
    }
    result.usedMagick = usedMagick;
    return turnedUpright(std::move(result), area);
}

void prepareDecoders() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Magick++ must be initialised exactly once per process before any Image exists.
        Magick::InitializeMagick(nullptr);
        // The pixel cache stays in memory: with no disk allowed, a picture that would need more than
        // the memory limit is refused instead of being spilled to a temporary file.
        Magick::ResourceLimits::disk(0);
        Magick::ResourceLimits::map(0);
        Magick::ResourceLimits::memory(MagickCore::MagickSizeType(budget::kDecodeMemory));
        Magick::ResourceLimits::thread(1);
        QImageReader::setAllocationLimit(kQtAllocationLimitMb);
    });
}

} // namespace imaging
