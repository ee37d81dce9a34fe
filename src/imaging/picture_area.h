#pragma once
// Memory for decoded pictures that starts cleared, so that pixels a decoder never writes (runs that
// skip them, a file that stops early) are zero (transparent, or black where a format has no
// transparency) and never what the memory held before.
#include <QImage>
#include <QSize>

#include <memory>

namespace imaging {

// Where the picture a decode ends with is put: in the decoding process, memory the program maps
// afterwards, so the pixels cross without a copy. One picture at a time: each image() replaces the
// last.
class PictureArea {
  public:
    virtual ~PictureArea() = default;

    // An image of size and format over the area, all zero; null when it does not fit.
    QImage image(const QSize& size, QImage::Format format);
    // The image as held in the area: itself when it lies there already, else a copy (null when the
    // copy does not fit).
    QImage adopt(const QImage& image);

  protected:
    // The first bytes of the area, all zero; null when the area cannot hold them.
    virtual uchar* reserve(qint64 bytes) = 0;

  private:
    const uchar* start_ = nullptr;
};

// An area in the process's own memory, for decoding without a decoding process.
class OwnPictureArea : public PictureArea {
  protected:
    uchar* reserve(qint64 bytes) override;

  private:
    std::unique_ptr<uchar[]> memory_;
};

// A full-size image of its own for a decoder to write into before the picture is made smaller: fresh
// pages of the system's, which come cleared; null when they cannot be had.
QImage clearedImage(const QSize& size, QImage::Format format);

// An image over length bytes of pages mapped from data, which it unmaps once no copy of it is left;
// null (the pages unmapped at once) when size, bytesPerLine and format do not fit them.
QImage imageOwningPages(void* data, std::size_t length, const QSize& size, qsizetype bytesPerLine,
                        QImage::Format format);

// The bytes an image of size and format takes with rows laid out as QImage lays them; -1 when the
// format is invalid or the size too large.
qint64 imageBytes(const QSize& size, QImage::Format format);

} // namespace imaging
