#pragma once
// Where decoding reports what it refused or could not read.
#include <QLoggingCategory>

namespace imaging {
Q_DECLARE_LOGGING_CATEGORY(lcImaging)
} // namespace imaging
