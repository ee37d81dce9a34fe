#pragma once
// The small picture kept for each stored picture, from which a page of thumbnails is drawn.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

namespace imaging {

class PictureLoader;

// A thumbnail has at most this many pixels on its longer side.
inline constexpr int kThumbnailSide = 256;

// The size of the thumbnail of a picture of natural size: scaled down to kThumbnailSide on its
// longer side, keeping its proportions; a smaller picture keeps its size.
QSize thumbnailSize(const QSize& natural);

// The thumbnail of a picture of natural size as JPEG bytes, made from picture (the whole picture,
// or one decoded at reduced size), with any transparency laid over background; empty for a null
// picture or an invalid natural size. It carries a mark saying it was made upright.
QByteArray makeThumbnail(const QImage& picture, const QSize& natural, const QColor& background);

// True when the thumbnail's bytes carry the mark of makeThumbnail. Earlier builds kept thumbnails of
// pictures as they were stored, sideways where the picture's file says to turn it, without the mark.
bool isUprightThumbnail(const QByteArray& jpeg);

// The thumbnail in bytes of a picture of natural size, decoded by loader like any stored picture; null
// when the bytes are damaged or do not hold a thumbnail of that size, so that a broken one is never
// shown.
QImage readThumbnail(PictureLoader& loader, const QByteArray& bytes, const QSize& natural);

} // namespace imaging
