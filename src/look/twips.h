#pragma once
// Layout is designed in twips; the screen has 15 twips per pixel.
#include <QRect>
#include <QtMath>

constexpr int kTwipsPerPixel = 15;

inline int px(double twips) { return qRound(twips / kTwipsPerPixel); }
inline QRect twRect(int left, int top, int width, int height) {
    return {px(left), px(top), px(width), px(height)};
}
inline int twips(int pixels) { return pixels * kTwipsPerPixel; }
