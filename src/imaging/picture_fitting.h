#pragma once
// The one fitting rule of the program: the main window's frame, the slide show, the thumbnails, and
// the size a picture is decoded at to fill a box.
#include <QImage>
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

namespace imaging {

// True when box is valid and size reaches past it on either side.
bool exceedsBox(const QSize& size, const QSize& box);

// The size a picture of size is decoded or scaled to for box: fitted into it, at least 1 x 1.
QSize sizeInBox(const QSize& size, const QSize& box);

// The picture scaled to size smoothly. A large picture is first thinned out cheaply to twice the
// size, so the smooth pass works on a few hundred thousand pixels instead of millions.
QImage scaledDown(const QImage& picture, const QSize& size);

// The picture scaled down into box keeping its proportions, or unchanged when box is invalid or the
// picture already fits.
QImage fitInto(const QImage& image, const QSize& box);

} // namespace imaging
