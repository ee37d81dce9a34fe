/*
 * Lays decoded pictures out in memory a QImage can wrap: PictureArea asks its subclass for zeroed
 * bytes through reserve and remembers where the latest image starts, so adopt can tell an image
 * already in the area from one that must be copied in. clearedImage maps fresh anonymous pages and
 * imageOwningPages gives them to a QImage whose cleanup unmaps them. imageBytes is the size rule
 * they share.
 */
#include "imaging/picture_area.h"

#include <cstring>
#include <limits>
#include <memory>
#include <sys/mman.h>

namespace imaging {

namespace {

qint64 rowBytes(int width, QImage::Format format) {
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Rows are padded to whole 32-bit words: 3 pixels of 24 bits take 72 bits, rounded up to 96,
    // which is 12 bytes.
    return (qint64(width) * depth + 31) / 32 * 4;
}

struct OwnPages {
    void* data;
    std::size_t length;
};

void releasePages(void* info) {
    auto* pages = static_cast<OwnPages*>(info);
    ::munmap(pages->data, pages->length);
    delete pages;
}

// An image over data laid out as QImage would; null for invalid sizes.
QImage imageOver(uchar* data, const QSize& size, QImage::Format format) {
    const qint64 perRow = rowBytes(size.width(), format);
    if (!data || perRow <= 0 || perRow > std::numeric_limits<int>::max()) return {};
    return QImage(data, size.width(), size.height(), qsizetype(perRow), format);
}

} // namespace

qint64 imageBytes(const QSize& size, QImage::Format format) {
    if (size.isEmpty() || format <= QImage::Format_Invalid || format >= QImage::NImageFormats) return -1;
    const qint64 perRow = rowBytes(size.width(), format);
    if (perRow <= 0 || perRow > std::numeric_limits<int>::max()) return -1;
    // Checked before multiplying, so the product cannot overflow qint64.
    if (size.height() > std::numeric_limits<qint64>::max() / perRow) return -1;
    return perRow * size.height();
}

QImage PictureArea::image(const QSize& size, QImage::Format format) {
    const qint64 bytes = imageBytes(size, format);
    uchar* data = bytes > 0 ? reserve(bytes) : nullptr;
    // start_ records the new image's first byte, or null on failure, which is what adopt compares
    // against.
    start_ = data;
    return imageOver(data, size, format);
}

QImage PictureArea::adopt(const QImage& image) {
    if (image.isNull()) return {};
    if (start_ && image.constBits() == start_) return image;
    QImage copy = this->image(image.size(), image.format());
    if (copy.isNull()) return {};
    // Both images have one size and format, so the shorter row length covers the pixel bytes and
    // the copy's padding stays zero.
    const qsizetype perRow = std::min(copy.bytesPerLine(), image.bytesPerLine());
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(copy.scanLine(y), image.constScanLine(y), std::size_t(perRow));
    copy.setColorTable(image.colorTable());
    return copy;
}

uchar* OwnPictureArea::reserve(qint64 bytes) {
    // The previous picture's memory is freed before the new one is asked for; the
    // value-initialising nothrow new zeroes the bytes and gives null instead of throwing.
    memory_.reset();
    if (bytes <= 0 || quint64(bytes) > std::numeric_limits<std::size_t>::max()) return nullptr;
    memory_.reset(new (std::nothrow) uchar[std::size_t(bytes)]());
    return memory_.get();
}

QImage imageOwningPages(void* data, std::size_t length, const QSize& size, qsizetype bytesPerLine,
                        QImage::Format format) {
    auto* pages = new OwnPages{data, length};
    const qint64 minimal = imageBytes(QSize(size.width(), 1), format);
    const bool fits = minimal > 0 && !size.isEmpty() && bytesPerLine >= minimal &&
                      qint64(bytesPerLine) * size.height() <= qint64(length);
    QImage image = fits ? QImage(static_cast<uchar*>(data), size.width(), size.height(), bytesPerLine, format,
                                 releasePages, pages)
                        : QImage();
    // A null image never took the cleanup callback, so the record and its pages are released here.
    if (image.isNull()) releasePages(pages);
    return image;
}

QImage clearedImage(const QSize& size, QImage::Format format) {
    const qint64 bytes = imageBytes(size, format);
    if (bytes <= 0 || quint64(bytes) > std::numeric_limits<std::size_t>::max()) return {};
    const auto length = std::size_t(bytes);
    void* data = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) return {};
    return imageOwningPages(data, length, size, qsizetype(bytes / size.height()), format);
}

} // namespace imaging
