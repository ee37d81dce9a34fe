#pragma once
// The one fitting rule of the program: the main window's frame, the slide show, the thumbnails, and
// the size a picture is decoded at to fill a box.
#include <QSize>

namespace fitting {

// A picture keeps its natural size while it is narrower than keepBelow and lower than keepBelow.
// Otherwise it is made as wide as box with its height in proportion and then, when that height
// reaches box's, made as high as box with its width in proportion. Sizes are whole units
// (fractions cut off); an empty picture fits as 0 x 0.
QSize fit(QSize natural, QSize box, QSize keepBelow);
inline QSize fit(QSize natural, QSize box) { return fit(natural, box, box); }

// Centred position of size inside box.
inline int centred(int box, int size) { return (box - size) / 2; }

} // namespace fitting
