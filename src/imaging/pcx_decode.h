#pragma once
// Our decoder for PCX pictures: every depth and plane count the format has (1, 2, 4 or 8 bits in 1 to
// 4 planes), run-length coded. It needs the decoded picture and one row besides, where ImageMagick
// holds two full-size caches of 8 and 10 bytes a pixel at once.
#include "imaging/decode_result.h"

#include <QByteArray>

namespace imaging {

class PictureArea;

// The PCX picture in bytes, fitted into box when box is valid, into area. Refused when the header is
// not a PCX's, declares a picture over the decode cap, or the data ends before the picture does.
DecodeResult decodePcx(const QByteArray& bytes, const QSize& box, PictureArea& area, const DeclareSize& declare);

} // namespace imaging
