#include "imaging/jpeg_structure.h"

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

} // namespace imaging
