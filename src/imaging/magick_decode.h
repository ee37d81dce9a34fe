#pragma once
// Decoding through Magick++ with a coder chosen by the caller, never by the data itself.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace imaging {

// Decodes the first picture (for PSD the flattened one) in bytes with the named Magick++ coder.
// The header is read first and a picture over the decode cap is refused before its pixels are.
// Returns a null image on any failure; *naturalSize, when given, receives the decoded picture's
// size, or an invalid size on failure. Safe to call from several threads; decodes run one at a time.
QImage decodeWithMagick(const QByteArray& bytes, const QString& coder, QSize* naturalSize = nullptr);

// What one pixel costs on this route: ImageMagick's pixel cache (with its index channel, which
// palette and CMYK pictures carry) and the QImage it is copied into, both full size at once.
int magickBytesPerPixel();

} // namespace imaging
