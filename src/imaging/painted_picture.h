#pragma once
// What our own decoders share: they lay out the whole picture and paint its pixels; the cap, the size
// declared to the program, where the pixels go and the fitting into a box are the same for each.
#include "imaging/decode_result.h"

#include <QImage>

#include <functional>

namespace imaging {

class PictureArea;

// How a decoder paints: onto a canvas of the picture's own size, or, when it can pick the rows and
// columns it reads, onto a smaller one (each canvas pixel the picture's pixel at the same place in
// proportion).
enum class Painting { Whole, Sampled };

// A picture of size and format (4 bytes a pixel at most) painted by paint, which reports false when
// the data runs out: laid out cleared in area when it is wanted whole, in cleared memory of its own
// when it is then fitted into box (a Sampled painter's canvas twice the fitted size, no larger, so
// that the smooth fitting looks as it does from the whole picture). what names the format in
// refusals.
DecodeResult paintPicture(const QString& what, const QSize& size, QImage::Format format, const QSize& box,
                          PictureArea& area, const DeclareSize& declare, const std::function<bool(QImage&)>& paint,
                          Painting painting = Painting::Whole);

} // namespace imaging
