#pragma once
// What decoding one picture may cost, so a header claiming absurd dimensions is refused before
// anything is allocated.
#include <QSize>
#include <QtGlobal>

namespace imaging {

// The most one decoded picture may take, in bytes: its pixels times the bytes each pixel takes in
// every full-size copy the decoder holds at once. 450 MB lets a 100-megapixel camera picture through
// at 4 bytes a pixel (11648 x 8736 takes 407 MB) and, through Qt's readers, scans up to 112
// megapixels; it refuses an 11000 x 11000 declaration (484 MB at 4 bytes a pixel), which a file of a
// few hundred bytes can make, and which costs seconds and half a gigabyte to decode.
inline constexpr qint64 kMaxDecodedBytes = 450'000'000;

// Largest single image allocation Qt's readers may make, in megabytes; a second line of defence
// behind kMaxDecodedBytes.
inline constexpr int kQtAllocationLimitMb = 512;

// True when a picture of size, held at bytesPerPixel, stays within kMaxDecodedBytes. A size
// without pixels is not a picture and never fits.
bool fitsDecodeCap(const QSize& size, int bytesPerPixel);

} // namespace imaging
