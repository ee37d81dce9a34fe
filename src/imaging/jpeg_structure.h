#pragma once
// A walk over a JPEG's markers, to tell a complete file from one that was cut short: libjpeg
// quietly pads a cut-off file with grey and Qt then hands back the half picture.
#include <QByteArray>

namespace imaging {

// True when the bytes start the way every JPEG does (SOI followed by a marker).
bool looksLikeJpeg(const QByteArray& bytes);

// True when the bytes reach the end-of-image marker of the main picture. Markers inside
// segments (an embedded thumbnail's, say) do not count; bytes after the end are allowed.
bool jpegReachesEnd(const QByteArray& bytes);

} // namespace imaging
