// A stand-in for the decoding process: the real one, except for pictures whose bytes start with a
// word that makes it misbehave, the ways a decoder can: HANG (waits for ever without working), SPIN
// (works for ever), CRASH (dies), GREEDY (takes memory until it gets no more), SLOW (takes a second,
// then decodes what follows the word).
#include "imaging/decoder_service.h"
#include "imaging/picture_area.h"

#include <QThread>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

imaging::DecodeResult misbehave(const QByteArray& bytes, const QString& typeHint, const QSize& box,
                                imaging::PictureArea& area, const imaging::DeclareSize& declare) {
    if (bytes.startsWith("HANG")) {
        for (;;)
            QThread::sleep(60);
    }
    if (bytes.startsWith("SPIN")) {
        volatile unsigned long turns = 0;
        for (;;)
            turns = turns + 1;
    }
    if (bytes.startsWith("CRASH")) std::abort();
    if (bytes.startsWith("GREEDY")) {
        std::vector<char*> held;
        for (;;) {
            char* block = static_cast<char*>(std::malloc(16 << 20));
            if (!block) return imaging::DecodeResult::refused(QStringLiteral("no more memory"));
            std::memset(block, 1, 16 << 20);
            held.push_back(block);
        }
    }
    if (bytes.startsWith("SLOW")) {
        QThread::sleep(1);
        return imaging::decodePicture(bytes.mid(4), typeHint, box, area, declare);
    }
    return imaging::decodePicture(bytes, typeHint, box, area, declare);
}

} // namespace

int main(int argc, char** argv) {
    return imaging::runDecoderProcess(argc, argv, misbehave);
}
