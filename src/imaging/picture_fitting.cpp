#include "imaging/picture_fitting.h"

namespace fitting {

QSize fit(QSize natural, QSize box, QSize keepBelow) {
    if (natural.width() <= 0 || natural.height() <= 0)
        return {0, 0};
    if (natural.width() < keepBelow.width() && natural.height() < keepBelow.height())
        return natural;
    double w = box.width();
    double h = double(natural.height()) * w / natural.width();
    if (h >= box.height()) {
        w = w * box.height() / h;
        h = box.height();
    }
    return {int(w), int(h)};
}

} // namespace fitting
