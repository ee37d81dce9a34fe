#pragma once
// Decoding through Qt's readers, the format taken from the content so a misnamed file still opens.
#include <QByteArray>
#include <QImage>
#include <QSize>

namespace imaging {

// The picture in bytes, fitted into box when box is valid (pictures already smaller keep their
// size; JPEGs are decoded straight at the reduced size). Refused before decoding, as a null image,
// when the header declares no size or a picture over the decode cap, and when a JPEG stops short of
// its end. *naturalSize, when given, receives the full size, or an invalid size on failure.
// Safe to call from several threads.
QImage decodeWithQt(const QByteArray& bytes, const QSize& box, QSize* naturalSize);

// Fitting shared by both decoders: the picture scaled down into box keeping its proportions, or
// unchanged when box is invalid or the picture already fits.
QImage fitInto(const QImage& image, const QSize& box);

} // namespace imaging
