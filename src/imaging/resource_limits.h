#pragma once
// Caps on what a decoder may allocate, so a header claiming absurd dimensions is refused.

namespace imaging {

// Largest width or height accepted from any picture.
inline constexpr int kMaxPictureSide = 30000;
// Largest number of pixels accepted from a picture decoded by Magick++.
inline constexpr unsigned long long kMaxPicturePixels = 256ULL * 1000 * 1000;
// Largest single image allocation Qt's readers may make, in megabytes.
inline constexpr int kQtAllocationLimitMb = 512;

// Initialises Magick++ and sets the limits for both decoders; only the first call does anything.
void applyResourceLimits();

} // namespace imaging
