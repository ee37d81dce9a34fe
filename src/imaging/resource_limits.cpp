#include "imaging/resource_limits.h"

#include <Magick++.h>
#include <QImageReader>

#include <mutex>

namespace imaging {

void applyResourceLimits() {
    // Magick++ must be initialised exactly once per process before any Image exists.
    static std::once_flag once;
    std::call_once(once, [] {
        Magick::InitializeMagick(nullptr);
        // The system policy may lower these further; it can never raise them.
        Magick::ResourceLimits::width(kMaxPictureSide);
        Magick::ResourceLimits::height(kMaxPictureSide);
        Magick::ResourceLimits::area(kMaxPicturePixels);
        Magick::ResourceLimits::memory(512ULL * 1024 * 1024);
        Magick::ResourceLimits::map(1024ULL * 1024 * 1024);
        QImageReader::setAllocationLimit(kQtAllocationLimitMb);
    });
}

} // namespace imaging
