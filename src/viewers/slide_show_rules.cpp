/*
 * Stepping and parsing rules for the slide show, free of widgets, with 1-based positions.
 */
#include "slide_show_rules.h"

namespace slideshow {

int timerStep(int position, int count) {
    // Wraps to 1 after the last: position 12 of 12 gives 1, and 0 of 12 also gives 1.
    return position < count ? position + 1 : 1;
}

std::optional<int> nextPosition(int position, int count) {
    if (position >= count) return std::nullopt;
    return position + 1;
}

std::optional<int> previousPosition(int position) {
    if (position <= 1) return std::nullopt;
    return position - 1;
}

int leadingNumber(const QString& text) {
    const QString t = text.trimmed();
    qsizetype end = 0;
    // Only ASCII digits count, so digits of other scripts end the number; "12a" stops at index 2.
    while (end < t.size() && t.at(end).isDigit() && t.at(end).unicode() < 128)
        ++end;
    return end == 0 ? 0 : t.left(end).toInt();
}

std::optional<int> secondsBoxInterval(const QString& text) {
    const int v = leadingNumber(text);
    // Zero or no number gives nothing; "2" gives 2000 ms.
    if (v < 1) return std::nullopt;
    return v * 1000;
}

QString captionLine(int position, int count, const QString& name) {
    return QStringLiteral("%1 / %2    %3").arg(position).arg(count).arg(name);
}

QRect centredIn(QSize size, QSize window) {
    return {(window.width() - size.width()) / 2, (window.height() - size.height()) / 2, size.width(),
            size.height()};
}

} // namespace slideshow
