#pragma once
// Small drawn icons for the navigation and viewer buttons.
#include <QColor>
#include <QIcon>

enum class ArrowIcon { First, Previous, Next, Last, Left, Right, Play, Stop };

QIcon arrowIcon(ArrowIcon kind, const QColor& colour, int size = 16);
