#pragma once
// A picture read and decoded ahead of its display, at the sizes the display needs.
#include <QImage>
#include <QSize>
#include <QString>

struct PreparedPicture {
    qint64 id = 0;
    QString type;     // PhotoXtent
    QString size;     // PhotoSize as stored
    QSize natural;    // the picture's own size
    QImage forFrame;  // fitted into the main window's frame, or smaller
    QSize screenBox;  // the box forScreen was made for; empty when none was asked
    QImage forScreen; // fitted into screenBox, or the whole picture when it is smaller

    // The sizes a display needs pictures at: the frame's, and the slide show's once it was used.
    struct Boxes {
        QSize frame;
        QSize screen;
    };
    bool serves(const Boxes& boxes) const { return boxes.screen.isEmpty() || screenBox == boxes.screen; }
};
