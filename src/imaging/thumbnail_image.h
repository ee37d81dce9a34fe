#pragma once
// The small picture kept for each stored picture, from which a page of thumbnails is drawn.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

namespace imaging {

// A thumbnail has at most this many pixels on its longer side.
inline constexpr int kThumbnailSide = 256;

// The size of the thumbnail of a picture of natural size: scaled down to kThumbnailSide on its
// longer side, keeping its proportions; a smaller picture keeps its size.
QSize thumbnailSize(const QSize& natural);

// The thumbnail of a picture of natural size as JPEG bytes, made from picture (the whole picture,
// or one decoded at reduced size), with any transparency laid over background; empty for a null
// picture or an invalid natural size.
QByteArray makeThumbnail(const QImage& picture, const QSize& natural, const QColor& background);

// The thumbnail in bytes of a picture of natural size; null when the bytes are damaged or do not
// hold a thumbnail of that size, so that a broken one is never shown.
QImage readThumbnail(const QByteArray& bytes, const QSize& natural);

} // namespace imaging
