#pragma once
// Decoding through Qt's reader for one named format, never one the content names.
#include "imaging/decode_result.h"

#include <QByteArray>

namespace imaging {

class PictureArea;

// The picture in bytes read as format ("png", "jpeg", ...), fitted into box when box is valid
// (pictures already smaller keep their size; JPEGs are decoded straight at the reduced size), put
// into area. Refused before decoding when the bytes are not of that format, when the header declares
// no size or a picture over the decode cap, and when a JPEG stops short of its end. The reader may
// allocate no more than the header declared, so a container whose inner picture is larger than its
// directory says is refused.
DecodeResult decodeWithQt(const QByteArray& bytes, const char* format, const QSize& box, PictureArea& area,
                          const DeclareSize& declare);

} // namespace imaging
