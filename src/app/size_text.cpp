/*
 * Turns a byte count into rounded thousands, with group separators forced on and " K" appended. A
 * count that rounds to zero shows only " K".
 */
#include "size_text.h"

#include <cmath>

namespace size_text {

QString kilobytes(qint64 bytes, const QLocale& locale) {
    const auto k = static_cast<qint64>(std::nearbyint(double(bytes) / 1000.0));
    QLocale grouped = locale;
    grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
    return (k == 0 ? QString() : grouped.toString(k)) + QStringLiteral(" K");
}

} // namespace size_text
