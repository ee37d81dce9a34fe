#pragma once
// Pictures made to cost a decoder more than they show, or to be read as what they are not: the table
// every way a picture comes in is tried with. Each is a small file made at run time.
#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

namespace testpics {

// An SVG document, a red rectangle and a picture it names by path: what a reader that chose its
// decoder by the content would draw, reading a file of the system's on the way.
QByteArray svgDocument();

// An icon file (type 1: ICO, 2: CUR) whose one entry says directorySize and holds the PNG png.
QByteArray iconHoldingPng(int type, const QSize& directorySize, const QByteArray& png);

// A progressive JPEG whose frame declares size while its scans hold a 16 x 16 picture: a decoder lays
// out every DCT coefficient of the declared size before it finds the data short.
QByteArray progressiveJpegDeclaring(const QSize& size);

// An RLE8 BMP of width x height whose every row is coded, in runs of 255 pixels alternately white and
// black: all of it is used.
QByteArray bmpRle8Full(int width, int height);

// An RLE8 BMP of 8 x 4 whose runs skip pixels and stop early: its bottom row holds two red pixels, a
// jump over three, two green ones and nothing at the end; the row above it is blue; the end of the
// picture comes before the two top rows.
QByteArray bmpRle8WithGaps();

// A TIFF of pages one-pixel grey pages.
QByteArray tiffPages(int pages);

// A PSD of canvas with its composite picture, and layers layers of layerSize each (zeros, run-length
// coded).
QByteArray psdWithLayers(const QSize& canvas, int layers, const QSize& layerSize);

// A PSD whose header declares size and holds nothing more.
QByteArray psdHeaderOnly(const QSize& size);

// One file of the table: its name (whose ending is its type) and bytes, and the size it is shown at
// when it is a legal picture that is cheap to read after all (invalid: refused).
struct HostilePicture {
    QString name;
    QByteArray bytes;
    QString what;
    QSize shownAs;
};
// The table: SVG under the names of the common formats and of today's, PNG under HEIC's and AVIF's,
// containers holding more than their directory
// says, a progressive JPEG and a fully used RLE BMP of 10600 x 10600 (each within the decode cap by
// its pixels alone), a TIFF of 20,000 pages, a large PSD and PSDs with a huge layer and with
// thousands of layers. The TIFF and the layered PSDs are legal: their first page and their composite
// picture are shown.
QList<HostilePicture> hostilePictures();

} // namespace testpics
