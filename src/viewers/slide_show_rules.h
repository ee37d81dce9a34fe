#pragma once
// The slide show's decisions without widgets: stepping, the seconds box and centring.
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

namespace slideshow {

inline const QString& timeFromForm27() {
    static const QString flag = QStringLiteral("TimeFromForm27");
    return flag;
}
constexpr int kDefaultIntervalMs = 3000;

// The timer's step: the next position, or the first after the last.
int timerStep(int position, int count);
// Next and Previous by hand: no step past either end.
std::optional<int> nextPosition(int position, int count);
std::optional<int> previousPosition(int position);

// The number at the start of a text, 0 when there is none ("12a" is 12, "x" is 0).
int leadingNumber(const QString& text);
// The timer interval the seconds box asks for, or nothing for values below 1.
std::optional<int> secondsBoxInterval(const QString& text);

// "3 / 12    Harbour": position, count and name.
QString captionLine(int position, int count, const QString& name);

// The fitted picture centred in the window.
QRect centredIn(QSize size, QSize window);

} // namespace slideshow
