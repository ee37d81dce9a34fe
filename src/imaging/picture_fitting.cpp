/*
 * Computes fitted sizes and scales pictures down: fit gives the target size, sizeInBox keeps it at
 * least 1 x 1, and fitInto scales only pictures that reach past a valid box.
 */
#include "imaging/picture_fitting.h"

namespace fitting {

QSize fit(QSize natural, QSize box, QSize keepBelow) {
    if (natural.width() <= 0 || natural.height() <= 0)
        return {0, 0};
    if (natural.width() < keepBelow.width() && natural.height() < keepBelow.height())
        return natural;
    // Example: 4000 x 3000 into an 800 x 800 box gives w 800 and h 600, below 800, so 800 x 600;
    // 3000 x 4000 gives h 1066.67, so w becomes 600 and h 800.
    double w = box.width();
    double h = double(natural.height()) * w / natural.width();
    if (h >= box.height()) {
        w = w * box.height() / h;
        h = box.height();
    }
    return {int(w), int(h)};
}

} // namespace fitting

namespace imaging {

bool exceedsBox(const QSize& size, const QSize& box) {
    return box.isValid() && (size.width() > box.width() || size.height() > box.height());
}

QSize sizeInBox(const QSize& size, const QSize& box) {
    return fitting::fit(size, box).expandedTo(QSize(1, 1));
}

QImage scaledDown(const QImage& picture, const QSize& size) {
    if (size == picture.size() || size.isEmpty()) return picture;
    const QSize twice = size * 2;
    // The cheap pass runs only when the picture is more than twice the doubled size on both sides;
    // for a 400 x 300 target that means over 1600 x 1200.
    const QImage source = picture.width() > 2 * twice.width() && picture.height() > 2 * twice.height()
                              ? picture.scaled(twice, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                              : picture;
    return source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage fitInto(const QImage& image, const QSize& box) {
    if (!exceedsBox(image.size(), box)) return image;
    return scaledDown(image, sizeInBox(image.size(), box));
}

} // namespace imaging
