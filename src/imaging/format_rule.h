#pragma once
// Which pictures go through Magick++ rather than Qt's readers, decided by the name alone.
#include <QString>

namespace imaging {

// True when the last three characters of the name (lower-cased) name a format that Qt does not
// read here: tif, icb, pbm, pcd, pcx, pgm, png, ppm, psd, psp, sgi, tga, vda, vst, or "...wbmp".
bool isDecodedByMagick(const QString& pathOrName);

// The last three characters of the name, lower-cased (the extension of the temporary files).
QString lowerExtension(const QString& pathOrName);

// The Magick++ coder for the name's extension ("TIFF", "TGA", ..., "WMF"); empty when there is none.
QString magickCoderFor(const QString& pathOrName);

} // namespace imaging
