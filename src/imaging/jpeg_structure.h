#pragma once
// A walk over a JPEG's markers, to tell a complete file from one that was cut short (libjpeg quietly
// pads a cut-off file with grey and Qt then hands back the half picture), and to learn what decoding
// it holds in memory besides the picture.
#include <QByteArray>

namespace imaging {

// True when the bytes start the way every JPEG does (SOI followed by a marker).
bool looksLikeJpeg(const QByteArray& bytes);

// True when the bytes reach the end-of-image marker of the main picture. Markers inside
// segments (an embedded thumbnail's, say) do not count; bytes after the end are allowed.
bool jpegReachesEnd(const QByteArray& bytes);

// The bytes a pixel of the picture takes besides its decoded pixel while it is decoded: a
// progressive JPEG keeps every DCT coefficient of every component (2 bytes each) until its last scan,
// 3 bytes a pixel at 4:2:0 and 6 at 4:4:4. 0 for a baseline JPEG, which is decoded a few rows at a
// time, and for bytes whose frame header cannot be read.
int jpegCoefficientBytesPerPixel(const QByteArray& bytes);

} // namespace imaging
