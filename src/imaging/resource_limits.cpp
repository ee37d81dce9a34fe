#include "imaging/resource_limits.h"

#include "imaging/imaging_log.h"
#include "imaging/magick_decode.h"
#include "imaging/magick_temporary_folder.h"

#include <Magick++.h>
#include <QImageReader>

#include <algorithm>
#include <mutex>

namespace imaging {

namespace {

// A lower limit set by the system's policy or the environment stays.
MagickCore::MagickSizeType atMost(MagickCore::MagickSizeType current, qint64 value) {
    return std::min(current, MagickCore::MagickSizeType(value));
}

void pointMagickTemporaryFilesTo(const MagickTemporaryFolder& folder) {
    if (!folder.isValid()) return;
    const QByteArray path = folder.path().toLocal8Bit();
    MagickCore::ExceptionInfo* exception = MagickCore::AcquireExceptionInfo();
    if (!MagickCore::SetImageRegistry(MagickCore::StringRegistryType, "temporary-path", path.constData(),
                                      exception))
        qCWarning(lcMagick) << "cannot set the temporary folder";
    MagickCore::DestroyExceptionInfo(exception);
}

} // namespace

bool fitsDecodeCap(const QSize& size, int bytesPerPixel) {
    if (size.isEmpty() || bytesPerPixel <= 0) return false;
    // Both sides are below 2^31, so the product cannot overflow; dividing the cap keeps it so.
    return qint64(size.width()) * size.height() <= kMaxDecodedBytes / bytesPerPixel;
}

void applyResourceLimits() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Magick++ must be initialised exactly once per process before any Image exists.
        Magick::InitializeMagick(nullptr);
        // The pixel cache stays in memory: with no disk allowed, a picture that would need more
        // than the memory limit is refused instead of being spilled to a temporary file.
        Magick::ResourceLimits::disk(0);
        Magick::ResourceLimits::memory(atMost(Magick::ResourceLimits::memory(), kMaxDecodedBytes));
        // Past the area limit ImageMagick would turn to the disk, so the area follows the cap too.
        Magick::ResourceLimits::area(
            atMost(Magick::ResourceLimits::area(), kMaxDecodedBytes / magickBytesPerPixel()));
        // Anything ImageMagick still writes (a coder's scratch file) goes into a folder of ours.
        static const MagickTemporaryFolder folder;
        pointMagickTemporaryFilesTo(folder);
        QImageReader::setAllocationLimit(kQtAllocationLimitMb);
    });
}

} // namespace imaging
