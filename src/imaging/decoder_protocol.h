#pragma once
// What the program and its decoding process say to each other over their socket: fixed-size
// records, with the picture's bytes and the decoded pixels passed as memory files beside them.
#include <QtGlobal>

#include <array>
#include <cstddef>

namespace imaging::wire {

inline constexpr quint32 kVersion = 1;
inline constexpr int kTypeHintSize = 64;
inline constexpr int kReasonSize = 160;

// Decode the picture whose bytes fill the first memory file (inputBytes long), for a box (none: the
// whole picture), into the second memory file (outputCapacity bytes).
struct Request {
    quint32 version = kVersion;
    qint32 boxWidth = 0;
    qint32 boxHeight = 0;
    qint64 inputBytes = 0;
    qint64 outputCapacity = 0;
    char typeHint[kTypeHintSize] = {}; // the stored type or file name, as much of its end as fits
};

// The decoder answers Declared once it has read the header (the program's time budget then grows
// with the size), then Decoded or Refused.
struct Answer {
    enum class Kind : quint32 { Declared, Decoded, Refused };
    quint32 version = kVersion;
    Kind kind = Kind::Refused;
    qint32 naturalWidth = 0; // the picture's own size
    qint32 naturalHeight = 0;
    // Decoded: the image laid out from the start of the output memory file.
    qint32 width = 0;
    qint32 height = 0;
    qint32 bytesPerLine = 0;
    qint32 format = 0; // QImage::Format
    qint32 colorCount = 0;
    quint32 usedMagick = 0; // Decoded, Refused: ImageMagick was asked to read the picture
    quint32 retiring = 0;   // Decoded, Refused: the process ends after this answer
    qint64 peakBytes = 0;   // the process's own peak memory when it answers
    std::array<quint32, 256> colors = {};
    char reason[kReasonSize] = {}; // Refused: why, for the log
};

// One record and up to two descriptors. false when the peer is gone or the record was cut short.
bool send(int socket, const void* record, std::size_t size, const int* fds = nullptr, int fdCount = 0);

// Receives one record of exactly size bytes and up to two descriptors (fds[i] is -1 when none came;
// the caller owns those that came). false when the peer is gone or the record is malformed; any
// descriptors that came with it are closed then.
bool receive(int socket, void* record, std::size_t size, std::array<int, 2>& fds);

// Copies text into a fixed field, cut to fit and always terminated.
template <std::size_t N> void copyText(char (&field)[N], const char* text, std::size_t length) {
    const std::size_t n = length < N - 1 ? length : N - 1;
    for (std::size_t i = 0; i < n; ++i)
        field[i] = text[i];
    field[n] = '\0';
}

} // namespace imaging::wire
