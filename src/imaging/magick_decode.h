#pragma once
// Decoding through Magick++ with a coder chosen by the caller, never by the data itself.
#include "imaging/decode_result.h"

#include <QByteArray>
#include <QString>

namespace imaging {

class PictureArea;

// Decodes the first picture (for PSD the flattened one) in bytes with the named Magick++ coder,
// fitted into box when box is valid, into area. The header is read first and a picture over the
// decode cap is refused before its pixels are.
DecodeResult decodeWithMagick(const QByteArray& bytes, const QString& coder, const QSize& box, PictureArea& area,
                              const DeclareSize& declare);

// What one pixel costs on this route: ImageMagick's pixel cache (with its index channel, which
// palette and CMYK pictures carry) and the QImage it is copied into, both full size at once.
int magickBytesPerPixel();

} // namespace imaging
