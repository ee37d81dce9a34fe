#pragma once
// Writing the fields of picture files byte by byte, for the test pictures made at run time.
#include <QByteArray>

namespace testpics {

inline void put8(QByteArray& out, int v) {
    out.append(char(v & 0xff));
}
inline void putLe16(QByteArray& out, int v) {
    put8(out, v);
    put8(out, v >> 8);
}
inline void putLe32(QByteArray& out, quint32 v) {
    putLe16(out, int(v & 0xffff));
    putLe16(out, int(v >> 16));
}
inline void putBe16(QByteArray& out, int v) {
    put8(out, v >> 8);
    put8(out, v);
}
inline void putBe32(QByteArray& out, quint32 v) {
    putBe16(out, int(v >> 16));
    putBe16(out, int(v & 0xffff));
}

// The CRC-32 a PNG chunk ends with.
inline quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xffffffffu;
    for (char ch : data) {
        crc ^= uchar(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

} // namespace testpics
