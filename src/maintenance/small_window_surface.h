#pragma once
// The surface of the password and compaction windows: the main window's background picture stretched
// over the window, under the small windows' colour ramp.
#include <QColor>
#include <QPixmap>
#include <QSize>

// background shows where the picture cannot be drawn.
QPixmap smallWindowSurface(QSize pixels, const QColor& background);
