/*
 * Runs a decoder's paint callback on a canvas chosen from the declared size and the box, after
 * checking the decode cap and declaring the size to the caller.
 */
#include "imaging/painted_picture.h"

#include "imaging/decode_cap.h"
#include "imaging/picture_area.h"
#include "imaging/picture_fitting.h"

namespace imaging {

namespace {

constexpr int kBytesPerPixel = 4;

DecodeResult noMemory() {
    return DecodeResult::refused(QStringLiteral("no memory for the decoded picture"));
}

} // namespace

DecodeResult paintPicture(const QString& what, const QSize& size, QImage::Format format, const QSize& box,
                          PictureArea& area, const DeclareSize& declare, const std::function<bool(QImage&)>& paint,
                          Painting painting) {
    if (!fitsDecodeCap(size, kBytesPerPixel)) {
        return DecodeResult::refused(
            QStringLiteral("the %1 header declares %2 x %3, over the decode cap").arg(what).arg(size.width()).arg(size.height()));
    }
    declare(size);
    const bool whole = !exceedsBox(size, box);
    // A Sampled canvas is twice the fitted size, bounded by the picture: a fitted 800 x 600 from
    // 4000 x 3000 gives 1600 x 1200, while a Whole painter always gets the full size.
    const QSize canvas = whole || painting == Painting::Whole ? size : size.boundedTo(sizeInBox(size, box) * 2);
    QImage picture = whole ? area.image(size, format) : clearedImage(canvas, format);
    if (picture.isNull()) return noMemory();
    if (!paint(picture)) return DecodeResult::refused(QStringLiteral("the %1 data ends before the picture").arg(what));
    // Only a canvas painted outside the area needs fitting and adopting; the fitted copy replaces
    // it, so the cleared pages are released once nothing refers to them.
    if (!whole) picture = area.adopt(fitInto(picture, box));
    if (picture.isNull()) return noMemory();
    return {picture, size, {}, false};
}

} // namespace imaging
