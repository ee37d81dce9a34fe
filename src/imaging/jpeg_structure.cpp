#include "imaging/jpeg_structure.h"

#include <algorithm>
#include <cstring>

namespace imaging {

namespace {

constexpr unsigned char kMarker = 0xff;
constexpr unsigned char kEndOfImage = 0xd9;
constexpr unsigned char kStartOfScan = 0xda;

bool isStandalone(unsigned char marker) {
    // SOI, RST0..RST7 and TEM carry no length.
    return marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01;
}

// Start-of-frame markers: SOF0..SOF15 without DHT (c4), JPG (c8) and DAC (cc).
bool isFrame(unsigned char marker) {
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// Progressive frames, Huffman or arithmetic coded, sequential or differential.
bool isProgressive(unsigned char marker) {
    return marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce;
}

} // namespace

bool looksLikeJpeg(const QByteArray& bytes) {
    return bytes.size() >= 3 && uchar(bytes[0]) == kMarker && uchar(bytes[1]) == 0xd8 &&
           uchar(bytes[2]) == kMarker;
}

bool jpegReachesEnd(const QByteArray& bytes) {
    if (!looksLikeJpeg(bytes)) return false;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype at = 2;
    while (at < size) {
        // libjpeg skips stray bytes before a marker, and so do we.
        const void* found = std::memchr(data + at, kMarker, size_t(size - at));
        if (!found) return false;
        at = static_cast<const unsigned char*>(found) - data;
        while (at < size && data[at] == kMarker)
            ++at;
        if (at >= size) return false;
        const unsigned char marker = data[at++];
        if (marker == kEndOfImage) return true;
        if (marker == 0 || isStandalone(marker)) continue;
        if (at + 2 > size) return false;
        const int length = (data[at] << 8) | data[at + 1];
        if (length < 2) return false;
        at += length;
        if (marker != kStartOfScan) continue;
        // Entropy-coded data: 0xff is followed by a stuffed zero or a restart marker until the
        // next real marker.
        while (at < size) {
            found = std::memchr(data + at, kMarker, size_t(size - at));
            if (!found) return false;
            qsizetype next = static_cast<const unsigned char*>(found) - data + 1;
            while (next < size && data[next] == kMarker)
                ++next;
            if (next >= size) return false;
            if (data[next] != 0 && !(data[next] >= 0xd0 && data[next] <= 0xd7)) {
                at = next - 1;
                break;
            }
            at = next + 1;
        }
    }
    return false;
}

int jpegCoefficientBytesPerPixel(const QByteArray& bytes) {
    if (!looksLikeJpeg(bytes)) return 0;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    // Segments follow one another up to the frame header, which comes before any scan.
    qsizetype at = 2;
    while (at + 4 <= size && data[at] == kMarker) {
        const unsigned char marker = data[at + 1];
        if (marker == kMarker) {
            ++at; // fill byte
            continue;
        }
        const int length = (data[at + 2] << 8) | data[at + 3];
        if (length < 2 || marker == kStartOfScan || marker == kEndOfImage) return 0;
        if (isFrame(marker)) {
            if (!isProgressive(marker)) return 0;
            // Precision, height, width, component count, then three bytes a component.
            const qsizetype frame = at + 4;
            if (frame + 6 > size) return 0;
            const int components = data[frame + 5];
            if (components == 0 || frame + 6 + 3 * components > size) return 0;
            int maxH = 1, maxV = 1, blocks = 0;
            for (int i = 0; i < components; ++i) {
                const unsigned char sampling = data[frame + 6 + 3 * i + 1];
                maxH = std::max(maxH, sampling >> 4);
                maxV = std::max(maxV, sampling & 0x0f);
            }
            for (int i = 0; i < components; ++i) {
                const unsigned char sampling = data[frame + 6 + 3 * i + 1];
                blocks += std::max(1, sampling >> 4) * std::max(1, sampling & 0x0f);
            }
            // 2 bytes a coefficient, one coefficient a sample; rounded up.
            return (2 * blocks + maxH * maxV - 1) / (maxH * maxV);
        }
        at += 2 + length;
    }
    return 0;
}

} // namespace imaging
