#pragma once
// What a decoder hands back, and how it tells the program the picture's size before the pixels.
#include "imaging/orientation.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

namespace imaging {

struct DecodeResult {
    QImage image;    // null when the picture was refused
    QSize natural;   // the picture's own size; invalid when refused
    QString refusal; // why it was refused, for the log
    bool usedMagick = false; // ImageMagick was asked to read it (what the converter's notice is about)
    // How image and natural are stored; decodePicture turns them upright before they leave the
    // decoding process.
    Orientation orientation = {};

    static DecodeResult refused(QString why) { return {QImage(), QSize(), std::move(why), false}; }
};

// Called once the header is read, with the size it declares, before any pixel is decoded.
using DeclareSize = std::function<void(const QSize&)>;

} // namespace imaging
