#pragma once
// The thumbnails window's decisions without widgets: paging, the grid and labels. Sizes and places
// are in twips.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

namespace thumbs {

constexpr int kCells = 24;
constexpr int kColumns = 6;
constexpr int kCellSize = 1500;

// Paging by 24 from wherever the window was opened; backwards never below 1.
int nextPageStart(int start);
int previousPageStart(int start);
// Next is off when this page reaches the last record; Previous is off on the page at 1.
bool nextEnabled(int recordCount, int start);
bool previousEnabled(int start);

// Top-left corner of cell k (1..24) inside Picture1.
QPoint cellOrigin(int k);
// The grid container's height for a number of rows.
int gridHeight(int rows);
// "12-Harbour at suns": position, "-", the first 15 characters of the name.
QString cellLabel(int position, const QString& name);
// The position a label names (the number before its first "-").
std::optional<int> positionFromLabel(const QString& label);

// The fitted thumbnail's place: at the cell's corner, centred in each direction it is shorter.
QRect thumbnailRect(int k, QSize fitted);

// The window's background ramp has a line every 30 twips.
constexpr int kRampStep = 30;

} // namespace thumbs
