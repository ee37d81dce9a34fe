#pragma once
// Small drawn icons for the navigation and viewer buttons.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <functional>

class QPainter;

enum class ArrowIcon { First, Previous, Next, Last, Left, Right, Play, Stop };

QIcon arrowIcon(ArrowIcon kind, const QColor& colour, int size = 16);

// A size x size transparent pixmap; draw fills shapes in colour with an antialiased painter, given
// the side length.
QPixmap drawnIcon(int size, const QColor& colour, const std::function<void(QPainter&, double)>& draw);
