#pragma once
// Our reading of HEIF files through libheif: HEIC (HEVC inside), AVIF (AV1 inside) and the generic
// HEIF container, each only when the file's own brands say it is of the family its stored type
// names.
#include "imaging/decode_result.h"

#include <QByteArray>

namespace imaging {

class PictureArea;

// The primary picture of the HEIF file in bytes, turned upright by the file's own rotation, mirroring
// and cropping, fitted into box when box is valid, into area. family is "heic", "avif" or "heif"
// (either). Refused when the file's brands are not of that family, when libheif cannot read it, and
// when it declares a picture over the decode cap.
DecodeResult decodeWithHeif(const QByteArray& bytes, const char* family, const QSize& box, PictureArea& area,
                            const DeclareSize& declare);

// Sets libheif up for the process, once, at its first HEIF file.
void prepareHeif();

} // namespace imaging
