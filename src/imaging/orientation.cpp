/*
 * Applies the recorded mirror and flip first, then a quarter turn when Rotate90 is set, copying
 * only when something changes.
 */
#include "imaging/orientation.h"

#include <QTransform>

namespace imaging {

QImage upright(const QImage& stored, Orientation orientation) {
    const bool mirror = orientation.testFlag(QImageIOHandler::TransformationMirror);
    const bool flip = orientation.testFlag(QImageIOHandler::TransformationFlip);
    QImage seen = mirror || flip ? stored.mirrored(mirror, flip) : stored;
    if (turnsSideways(orientation)) seen = seen.transformed(QTransform().rotate(90));
    return seen;
}

} // namespace imaging
