#pragma once
// Which decoders may read a picture, decided by its stored type (or file name) alone, never by what
// its bytes claim to be.
#include <QString>

#include <array>

namespace imaging {

// One way of reading a picture.
struct Decoding {
    enum class Kind {
        None,     // no decoder: the picture is refused
        Platform, // the common formats (BMP, GIF, JPEG, ICO, CUR), the one among them its content is
        Qt,       // Qt's reader for `format`, and no other
        Ours,     // our decoder for `format`
        Magick,   // the Magick++ coder `format`, and no other
        Heif,     // libheif, for a HEIF file of the family `format` ("heic", "heif", "avif") and no other
    };
    Kind kind = Kind::None;
    const char* format = nullptr;

    friend bool operator==(const Decoding&, const Decoding&) = default;
};

// The decodings a stored type allows, tried in this order.
using DecodingChain = std::array<Decoding, 2>;

// The decodings for a picture of the stored type or file name typeHint: one entry of the table of
// stored types, or the common formats for every type the table does not name.
DecodingChain decodingsFor(const QString& typeHint);

// True when pictures of the stored type or file name are coded as video frames (HEIC, HEIF, AVIF),
// which cost several times more a megapixel to decode than the other formats.
bool isVideoCoded(const QString& typeHint);

// True when the last three characters of the name (lower-cased) name one of the converter's formats:
// tif, icb, pbm, pcd, pcx, pgm, png, ppm, psd, psp, sgi, tga, vda, vst, or "...wbmp". Those pictures
// are stored as they are and reported when they cannot be read.
bool isConverterFormat(const QString& pathOrName);

// The last three characters of the name, lower-cased (the extension of the temporary files).
QString lowerExtension(const QString& pathOrName);

// The ending a file of the stored type usually has, for the files written out of the program:
// "jpeg" for "PEG", "tiff" for "IFF", "webp", "heic", "heif", "avif"; the type lower-cased for the
// types whose ending it is whole ("jpg", "png", ...).
QString usualFileEnding(const QString& storedType);

} // namespace imaging
