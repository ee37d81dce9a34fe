#pragma once
// Texts of the navigation strip.
#include <QLocale>
#include <QString>

namespace size_text {

// Bytes as thousands, rounded half to even, with the locale's separators, then " K" ("" below 500).
QString kilobytes(qint64 bytes, const QLocale& locale = QLocale());

} // namespace size_text
