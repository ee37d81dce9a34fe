#pragma once
// Decoding through Magick++ with a coder chosen by the caller, never by the data itself.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace imaging {

// Decodes the first picture (for PSD the flattened one) in bytes with the named Magick++ coder.
// Returns a null image on any failure; *naturalSize, when given, receives the decoded
// picture's size, or an invalid size on failure.
QImage decodeWithMagick(const QByteArray& bytes, const QString& coder, QSize* naturalSize = nullptr);

} // namespace imaging
