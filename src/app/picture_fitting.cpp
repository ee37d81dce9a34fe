/*
 * Works out a picture's drawn size in the frame, keeping its proportions whenever it is scaled.
 */
#include "picture_fitting.h"

namespace fitting {

QSize fitIntoFrame(QSize natural, QSize box, QSize limit) {
    if (natural.width() <= 0 || natural.height() <= 0)
        return {0, 0};
    if (natural.width() < limit.width() && natural.height() < limit.height())
        return natural;
    double w = box.width();
    double h = double(natural.height()) * w / natural.width();
    // E.g. natural 4000x8000 past the limit, box 5000x4000: h 10000 becomes 4000, w 2000.
    if (h >= box.height()) {
        const double h0 = h;
        h = box.height();
        w = w * h / h0;
    }
    return {int(w), int(h)};
}

} // namespace fitting
