#pragma once
// One picture decoded by the decoders its stored type allows, in turn, the first that reads it
// winning. This is what the decoding process runs for each request.
#include "imaging/decode_result.h"

#include <QByteArray>
#include <QString>

namespace imaging {

class PictureArea;

// The picture of the stored type or file name typeHint, fitted into box when box is valid (the whole
// picture otherwise), put into area. Refused when no decoder its type allows reads it.
DecodeResult decodePicture(const QByteArray& bytes, const QString& typeHint, const QSize& box, PictureArea& area,
                           const DeclareSize& declare);

// Sets up the decoders once for the process: ImageMagick started with its limits, and Qt's readers
// held to the decode cap. Called before the first decode.
void prepareDecoders();

} // namespace imaging
