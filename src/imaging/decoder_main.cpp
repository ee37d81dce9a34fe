// corvanta-decoder: the process the program decodes pictures in. Started by the program with its
// socket as descriptor 3 and an empty environment; see decoder_service.h.
#include "imaging/decoder_service.h"

int main(int argc, char** argv) {
    return imaging::runDecoderProcess(argc, argv);
}
