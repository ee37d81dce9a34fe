#include "imaging/decode_cap.h"

namespace imaging {

bool fitsDecodeCap(const QSize& size, int bytesPerPixel) {
    if (size.isEmpty() || bytesPerPixel <= 0) return false;
    // Both sides are below 2^31, so the product cannot overflow; dividing the cap keeps it so.
    return qint64(size.width()) * size.height() <= kMaxDecodedBytes / bytesPerPixel;
}

} // namespace imaging
