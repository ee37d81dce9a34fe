#pragma once
// The decoding process's side of its socket: it takes one request at a time, decodes the picture
// under the process's memory budget and answers, until the program closes the socket.
#include "imaging/picture_decoding.h"

namespace imaging {

// What decodes one picture in the process: decodePicture, or a stand-in that tests start as their
// decoding process.
using DecodeFunction = DecodeResult (*)(const QByteArray& bytes, const QString& typeHint, const QSize& box,
                                        PictureArea& area, const DeclareSize& declare);

// The whole of the decoding process. Before it reads any picture it is locked down: no core, no
// privileges gained, no descriptor but its socket (descriptor 3), no file written, its processor time
// limited; ImageMagick reads its own policy. Then it serves one request at a time with decode, each
// under its memory, processor and wall-clock limits (so one that outlives the program still ends),
// until the program closes the socket, or until it had better be started afresh because it kept
// memory a decode should have given back. Returns the process's exit status.
int runDecoderProcess(int argc, char** argv, DecodeFunction decode = decodePicture);

} // namespace imaging
