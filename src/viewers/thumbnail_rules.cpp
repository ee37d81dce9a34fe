#include "thumbnail_rules.h"

#include <cmath>

namespace thumbs {

namespace {
constexpr int kFirst = 200;
constexpr int kColumnStep = 1700;
constexpr int kRowStep = 1800;
} // namespace

int nextPageStart(int start) {
    return start + kCells;
}

int previousPageStart(int start) {
    return std::max(1, start - kCells);
}

bool nextEnabled(int recordCount, int start) {
    return recordCount - start >= kCells;
}

bool previousEnabled(int start) {
    return start != 1;
}

QPoint cellOrigin(int k) {
    return {kFirst + kColumnStep * ((k - 1) % kColumns), kFirst + kRowStep * ((k - 1) / kColumns)};
}

int gridHeight(int rows) {
    return kFirst + kRowStep * rows;
}

QString cellLabel(int position, const QString& name) {
    return QString::number(position) + QLatin1Char('-') + name.left(15);
}

std::optional<int> positionFromLabel(const QString& label) {
    const qsizetype dash = label.indexOf(QLatin1Char('-'));
    if (dash <= 0) return std::nullopt;
    bool ok = false;
    const int p = label.left(dash).toInt(&ok);
    if (!ok) return std::nullopt;
    return p;
}

QSize fitThumbnail(QSize natural) {
    const int w0 = natural.width(), h0 = natural.height();
    if (w0 <= 0 || h0 <= 0) return {0, 0};
    if (w0 < kCellSize && h0 < kCellSize) return natural;
    double w = kCellSize;
    double h = double(h0) * kCellSize / w0;
    if (h >= kCellSize) {
        w = w * kCellSize / h;
        h = kCellSize;
    }
    return {int(w), int(h)};
}

QRect thumbnailRect(int k, QSize fitted) {
    QPoint at = cellOrigin(k);
    if (fitted.height() < kCellSize) at.ry() += (kCellSize - fitted.height()) / 2;
    if (fitted.width() < kCellSize) at.rx() += (kCellSize - fitted.width()) / 2;
    return {at, fitted};
}

QColor rampColour(int i) {
    const double shade = 75 + 0.1 * (i + 1);
    const auto r = [](double v) { return int(std::nearbyint(v)); };
    return {r(0.65 * shade), r(0.65 * shade), r(shade)};
}

} // namespace thumbs
