/*
 * Tells the common formats apart by their leading signature bytes and maps each to the name Qt's
 * reader takes.
 */
#include "imaging/platform_format.h"

namespace imaging {

std::optional<PlatformFormat> platformFormatOf(const QByteArray& bytes) {
    // Prefix checks only: bytes shorter than a signature never match it, and empty bytes give
    // nullopt.
    if (bytes.startsWith("BM")) return PlatformFormat::Bmp;
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) return PlatformFormat::Gif;
    if (bytes.startsWith("\xff\xd8\xff")) return PlatformFormat::Jpeg;
    if (bytes.startsWith(QByteArray("\0\0\1\0", 4))) return PlatformFormat::Ico;
    if (bytes.startsWith(QByteArray("\0\0\2\0", 4))) return PlatformFormat::Cur;
    return std::nullopt;
}

const char* qtFormatOf(PlatformFormat format) {
    switch (format) {
    case PlatformFormat::Gif:
        return "gif";
    case PlatformFormat::Jpeg:
        return "jpeg";
    case PlatformFormat::Ico:
        return "ico";
    case PlatformFormat::Cur:
        return "cur";
    case PlatformFormat::Bmp:
        break;
    }
    // BMP falls through to null.
    return nullptr;
}

} // namespace imaging
