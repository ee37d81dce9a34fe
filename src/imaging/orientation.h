#pragma once
// How a picture is stored against how it is seen: the eight orientations a file may record (EXIF's
// and TIFF's tag, as Qt's readers report it), and turning a stored picture upright.
#include <QImage>
#include <QImageIOHandler>

namespace imaging {

// Mirrored left to right (Mirror) or top to bottom (Flip) first, then turned a quarter clockwise
// (Rotate90) as the flags say; none for a picture stored as it is seen.
using Orientation = QImageIOHandler::Transformations;

// True when the stored picture's width is its seen height.
inline bool turnsSideways(Orientation orientation) {
    return orientation.testFlag(QImageIOHandler::TransformationRotate90);
}

// The stored picture as it is seen: a new image, or the same one when nothing is to be turned; null
// when there is no memory for the turned one.
QImage upright(const QImage& stored, Orientation orientation);

} // namespace imaging
