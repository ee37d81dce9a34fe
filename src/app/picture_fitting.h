#pragma once
// Fitting a picture into a box (twips): natural size when it fits, otherwise shrunk or grown to fit.
#include <QSize>

namespace fitting {

// The main window's frame: natural size when narrower than limitW and lower than limitH; otherwise
// width set to boxW with the height in proportion, then, if that is boxH or more, height set to boxH.
QSize fitIntoFrame(QSize natural, QSize box, QSize limit);
// Centred position of size inside box.
inline int centred(int box, int size) { return (box - size) / 2; }

} // namespace fitting
