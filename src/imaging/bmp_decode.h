#pragma once
// Our decoder for BMP pictures of every layout the platform writes: indexed (1, 4, 8 bits, plain or
// run-length coded), 16, 24 and 32 bits, colour masks of any width (BITFIELDS and the masks of the
// version 2 to 5 headers, alpha included), stored from the bottom row up or from the top down.
#include "imaging/decode_result.h"

#include <QByteArray>

namespace imaging {

class PictureArea;

// The BMP in bytes, fitted into box when box is valid, into area. Channels narrower or wider than 8
// bits are scaled to the full 0..255 range (a 5-bit 31 is 255). Refused when the headers are not a
// layout read here, declare a picture over the decode cap, or the pixel rows are cut off (run-length
// data may end early: what it never reaches stays transparent).
DecodeResult decodeBitmap(const QByteArray& bytes, const QSize& box, PictureArea& area, const DeclareSize& declare);

} // namespace imaging
