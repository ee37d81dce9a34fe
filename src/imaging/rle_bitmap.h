#pragma once
// The runs of a run-length coded BMP (RLE8, RLE4). They may skip pixels and end the picture early,
// which the format allows; those pixels stay transparent, as they do where such pictures are drawn
// over a background.
#include "imaging/bmp_header.h"

#include <QByteArray>
#include <QImage>

namespace imaging {

// Paints the runs of the BMP in bytes, whose header says it is run-length coded, onto picture (32
// bits a pixel, header.size, cleared to transparent), from the bottom row up; runs past its edges
// and data after the end-of-picture code are left out.
void paintRunLengthRows(const QByteArray& bytes, const BmpHeader& header, QImage& picture);

} // namespace imaging
