#pragma once
// A picture encoded in memory as the bytes of a picture file, for the commands that write it out.
#include <QByteArray>
#include <QImage>

namespace imaging {

// The image as a file of format ("bmp", "jpeg", ...) at quality (-1: the format's default); empty
// when the image is null or cannot be written in that format.
QByteArray encodePicture(const QImage& image, const char* format, int quality = -1);

} // namespace imaging
