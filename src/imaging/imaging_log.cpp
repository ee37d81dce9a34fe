#include "imaging/imaging_log.h"

namespace imaging {
Q_LOGGING_CATEGORY(lcImaging, "corvanta.imaging")
Q_LOGGING_CATEGORY(lcMagick, "corvanta.imaging.magick")
} // namespace imaging
