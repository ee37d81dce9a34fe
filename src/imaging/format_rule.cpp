#include "imaging/format_rule.h"

#include <algorithm>

namespace imaging {

namespace {

using Kind = Decoding::Kind;

struct StoredType {
    const char* ending; // the last three characters, lower-cased; "wbmp" is the whole ending
    bool converter;     // one of the converter's formats
    DecodingChain chain;
    const char* fileEnding = nullptr; // the usual ending of such files, where the type is only its end
};

constexpr Decoding kPlatform{Kind::Platform, nullptr};

// Adding a format for a stored type is one line here and its decoder. Qt reads PNG and TIFF, and our
// decoder PCX, at a fraction of the memory ImageMagick's 16-bit pixel caches take; "psp" has no
// decoder, so such files are refused and reported like any converter format that cannot be read.
// Today's formats keep the last three letters of their name as their stored type, like every other.
constexpr std::array<StoredType, 22> kStoredTypes = {{
    {"wbmp", true, {{{Kind::Magick, "WBMP"}}}},
    {"tif", true, {{{Kind::Qt, "tiff"}}}},
    {"png", true, {{{Kind::Qt, "png"}}}},
    {"icb", true, {{{Kind::Magick, "TGA"}}}},
    {"vda", true, {{{Kind::Magick, "TGA"}}}},
    {"vst", true, {{{Kind::Magick, "TGA"}}}},
    {"tga", true, {{{Kind::Magick, "TGA"}}}},
    {"pbm", true, {{{Kind::Magick, "PBM"}}}},
    {"pgm", true, {{{Kind::Magick, "PGM"}}}},
    {"ppm", true, {{{Kind::Magick, "PPM"}}}},
    {"pcd", true, {{{Kind::Magick, "PCD"}}}},
    {"pcx", true, {{{Kind::Ours, "PCX"}}}},
    {"psd", true, {{{Kind::Magick, "PSD"}}}},
    {"sgi", true, {{{Kind::Magick, "SGI"}}}},
    {"psp", true, {}},
    // A metafile is read by content like the common formats, and drawn by Magick++ when it is one.
    {"wmf", false, {{kPlatform, {Kind::Magick, "WMF"}}}},
    {"peg", false, {{kPlatform}}, "jpeg"},
    {"iff", false, {{{Kind::Qt, "tiff"}}}, "tiff"},
    {"ebp", false, {{{Kind::Qt, "webp"}}}, "webp"},
    {"eic", false, {{{Kind::Heif, "heic"}}}, "heic"},
    {"eif", false, {{{Kind::Heif, "heif"}}}, "heif"},
    {"vif", false, {{{Kind::Heif, "avif"}}}, "avif"},
}};

const StoredType* storedTypeOf(const QString& typeHint) {
    const QString lower = typeHint.toLower();
    for (const StoredType& type : kStoredTypes) {
        const QLatin1String ending(type.ending);
        if (ending.size() == 3 ? lowerExtension(lower) == ending : lower.endsWith(ending)) return &type;
    }
    return nullptr;
}

} // namespace

QString lowerExtension(const QString& pathOrName) {
    return pathOrName.right(3).toLower();
}

DecodingChain decodingsFor(const QString& typeHint) {
    const StoredType* type = storedTypeOf(typeHint);
    return type ? type->chain : DecodingChain{kPlatform};
}

QString usualFileEnding(const QString& storedType) {
    const StoredType* type = storedTypeOf(storedType);
    return type && type->fileEnding ? QString::fromLatin1(type->fileEnding) : storedType.toLower();
}

bool isVideoCoded(const QString& typeHint) {
    const DecodingChain chain = decodingsFor(typeHint);
    return std::any_of(chain.begin(), chain.end(), [](const Decoding& d) { return d.kind == Kind::Heif; });
}

bool isConverterFormat(const QString& pathOrName) {
    const StoredType* type = storedTypeOf(pathOrName);
    return type && type->converter;
}

} // namespace imaging
