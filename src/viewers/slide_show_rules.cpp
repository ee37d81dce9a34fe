#include "slide_show_rules.h"

namespace slideshow {

int timerStep(int position, int count) {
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
    while (end < t.size() && t.at(end).isDigit() && t.at(end).unicode() < 128)
        ++end;
    return end == 0 ? 0 : t.left(end).toInt();
}

std::optional<int> secondsBoxInterval(const QString& text) {
    const int v = leadingNumber(text);
    if (v < 1) return std::nullopt;
    return v * 1000;
}

QString captionLine(int position, int count, const QString& name) {
    return QStringLiteral("%1 / %2    %3").arg(position).arg(count).arg(name);
}

QSize fitToWindow(QSize natural, QSize window) {
    if (natural.width() <= 0 || natural.height() <= 0) return {0, 0};
    if (window.width() > natural.width() && window.height() > natural.height()) return natural;
    double w = window.width();
    double h = double(natural.height()) * w / natural.width();
    if (h >= window.height()) {
        w = w * window.height() / h;
        h = window.height();
    }
    return {int(w), int(h)};
}

QRect centredIn(QSize size, QSize window) {
    return {(window.width() - size.width()) / 2, (window.height() - size.height()) / 2, size.width(),
            size.height()};
}

} // namespace slideshow
