#pragma once
// What one decode in the decoding process may cost, whatever the decoder does inside: the process's
// memory beyond what it holds once started, and the processor and wall-clock time the program
// waits. The program stops a decode that goes past them and counts it as refused.
#include <QSize>
#include <QtGlobal>

#include <algorithm>
#include <chrono>

namespace imaging::budget {

// Private memory plus the decoded picture's shared memory. A 100-megapixel camera JPEG (407 MB
// decoded whole), a 12000 x 8000 PNG (384 MB) and a 5600 x 5600 SGI or PSD (ImageMagick holds 376 MB
// for it) fit; a file that would take more is refused, and the program with its decoding process stays
// near half a gigabyte.
inline constexpr qint64 kDecodeMemory = 440'000'000;

// Until the picture's size is known, and after it for every megapixel the picture declares: reading
// a header is quick, decoding costs about in proportion to the pixels.
inline constexpr std::chrono::milliseconds kHeaderTime{1000};
inline constexpr std::chrono::milliseconds kTimePerMegapixel{20};
// Pictures coded as video frames (HEVC in HEIC, AV1 in AVIF) take several times longer: about 80 and
// 40 ms a megapixel on one core of a 2.3 GHz machine, with room here for a slower one.
inline constexpr std::chrono::milliseconds kVideoCodedTimePerMegapixel{150};
inline constexpr std::chrono::milliseconds kMostTime{9000};

// The processor time a decode of a picture declaring size may take, at perMegapixel; size is invalid
// while the header is still being read.
inline std::chrono::milliseconds processorTime(const QSize& size,
                                               std::chrono::milliseconds perMegapixel = kTimePerMegapixel) {
    if (!size.isValid()) return kHeaderTime;
    const qint64 megapixels = (qint64(size.width()) * size.height() + 999'999) / 1'000'000;
    return std::min<std::chrono::milliseconds>(kMostTime, kHeaderTime + perMegapixel * megapixels);
}

// The wall-clock time the program waits for a decode that may take processor time: room for a
// machine that is busy with other work. A decoder that waits for something instead of working is
// stopped by this.
inline std::chrono::milliseconds wallTime(std::chrono::milliseconds processor) {
    return 3 * processor + std::chrono::milliseconds(500);
}

} // namespace imaging::budget
