/*
 * Defines the logging category for decoding's reports, which can be switched on or off by its
 * name.
 */
#include "imaging/imaging_log.h"

namespace imaging {
Q_LOGGING_CATEGORY(lcImaging, "corvanta.imaging")
} // namespace imaging
