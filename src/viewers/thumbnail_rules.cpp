/*
 * Turns a page's start position and a cell number from 1 to 24 into paging decisions, twip places
 * in the six-column grid, and cell labels that can be read back to a position. Positions count
 * from 1 and every function here works on its arguments alone.
 */
#include "thumbnail_rules.h"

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
    // From 10 this gives max(1, -14) = 1, so a window opened in mid-list reaches 1 again.
    return std::max(1, start - kCells);
}

bool nextEnabled(int recordCount, int start) {
    return recordCount - start >= kCells;
}

bool previousEnabled(int start) {
    return start != 1;
}

// Cell 8: column (7 % 6) = 1 gives x 1900, row 7 / 6 = 1 gives y 2000.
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
    // No dash, or a dash as the first character, names no position.
    if (dash <= 0) return std::nullopt;
    bool ok = false;
    const int p = label.left(dash).toInt(&ok);
    if (!ok) return std::nullopt;
    return p;
}

QRect thumbnailRect(int k, QSize fitted) {
    QPoint at = cellOrigin(k);
    if (fitted.height() < kCellSize) at.ry() += (kCellSize - fitted.height()) / 2;
    if (fitted.width() < kCellSize) at.rx() += (kCellSize - fitted.width()) / 2;
    return {at, fitted};
}

} // namespace thumbs
