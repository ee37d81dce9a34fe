#include "imaging/format_rule.h"

#include <array>
#include <utility>

namespace imaging {

namespace {

// The three-letter endings handed to Magick++; "psp" stays here so such files fail loudly
// instead of quietly going through Qt.
constexpr std::array<const char*, 14> kMagickEndings = {"tif", "icb", "pbm", "pcd", "pcx", "pgm", "png",
                                                         "ppm", "psd", "psp", "sgi", "tga", "vda", "vst"};

constexpr std::array<std::pair<const char*, const char*>, 14> kCoders = {{
    {"tif", "TIFF"},
    {"icb", "TGA"},
    {"vda", "TGA"},
    {"vst", "TGA"},
    {"tga", "TGA"},
    {"pbm", "PBM"},
    {"pgm", "PGM"},
    {"ppm", "PPM"},
    {"pcd", "PCD"},
    {"pcx", "PCX"},
    {"png", "PNG"},
    {"psd", "PSD"},
    {"sgi", "SGI"},
    {"wmf", "WMF"},
}};

} // namespace

QString lowerExtension(const QString& pathOrName) {
    return pathOrName.right(3).toLower();
}

bool isDecodedByMagick(const QString& pathOrName) {
    if (pathOrName.toLower().endsWith(QLatin1String("wbmp"))) return true;
    const QString ending = lowerExtension(pathOrName);
    for (const char* candidate : kMagickEndings) {
        if (ending == QLatin1String(candidate)) return true;
    }
    return false;
}

QString magickCoderFor(const QString& pathOrName) {
    if (pathOrName.toLower().endsWith(QLatin1String("wbmp"))) return QStringLiteral("WBMP");
    const QString ending = lowerExtension(pathOrName);
    for (const auto& [extension, coder] : kCoders) {
        if (ending == QLatin1String(extension)) return QString::fromLatin1(coder);
    }
    return {};
}

} // namespace imaging
