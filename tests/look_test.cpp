// The look shared by the windows: the colour ramps of every surface.
#include "look/gradient_ramp.h"
#include "look/twips.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

struct Surface {
    const char* name;
    ramp::Levels levels;
    ramp::Layout layout;
    QColor first, last; // the first and the last line painted
};

// Levels: start + k x step; colour (0.65 c, 0.65 c, blue x c), halves to even.
const Surface kSurfaces[] = {
    // 471 lines from 470 up to 0: c = 30.5 ... 265.5
    {"tool bar", ramp::kToolBar, {470, 1, ramp::Order::BottomUp}, {20, 20, 23}, {173, 173, 199}},
    {"tool bar pressed", ramp::kToolBarPressed, {470, 1, ramp::Order::BottomUp}, {65, 65, 75}, {218, 218, 252}},
    // 361 lines from 0 down to 360: c = 50.3 ... 158.3
    {"menu bar", ramp::kMenuBar, {360, 1, ramp::Order::TopDown}, {33, 33, 38}, {103, 103, 119}},
    // 4156 lines: c = 50.015 ... 112.34
    {"picture frame", ramp::kPictureFrame, {4155, 1, ramp::Order::TopDown}, {33, 33, 43}, {73, 73, 95}},
    // 119 lines from 3540 up to 0 every 30: c = 150.1 ... 161.9
    {"password window", ramp::kSmallWindow, {3540, 30, ramp::Order::BottomUp}, {98, 98, 150}, {105, 105, 162}},
    // 265 lines from 7920 up: c = 75.1 ... 101.5
    {"thumbnails", ramp::kThumbnailsWindow, {7920, 30, ramp::Order::BottomUp}, {49, 49, 75}, {66, 66, 102}},
    // the main window at its lowest and highest random start, 273 lines from 8184 up
    {"background 75", ramp::windowBackground(0.0), {8184, 30, ramp::Order::BottomUp}, {49, 49, 75}, {66, 66, 102}},
    {"background 129", ramp::windowBackground(0.9999), {8184, 30, ramp::Order::BottomUp}, {84, 84, 129},
     {102, 102, 156}},
};

} // namespace

TEST(Ramp, FirstAndLastLineOfEverySurface) {
    for (const Surface& s : kSurfaces) {
        const int lines = s.layout.heightTwips / s.layout.spacingTwips + 1;
        EXPECT_EQ(ramp::lineColour(s.levels, 1), s.first) << s.name;
        EXPECT_EQ(ramp::lineColour(s.levels, lines), s.last) << s.name;
    }
}

TEST(Ramp, PaintedSurfaceKeepsTheLastLineOfEachRow) {
    for (const Surface& s : kSurfaces) {
        const QSize size(40, px(s.layout.heightTwips));
        const QImage painted = ramp::render(size, s.levels, s.layout, Qt::magenta).toImage();
        for (int row : {0, size.height() / 2, size.height() - 1}) {
            const std::optional<QColor> expected = ramp::rowColour(s.levels, s.layout, row);
            EXPECT_EQ(QColor(painted.pixel(20, row)), expected.value_or(Qt::magenta)) << s.name << " row " << row;
        }
    }
    // The lines of the small windows lie two pixels apart: the background shows between them.
    const ramp::Layout spaced{3540, 30, ramp::Order::BottomUp};
    EXPECT_FALSE(ramp::rowColour(ramp::kSmallWindow, spaced, px(3540) - 1).has_value());
    EXPECT_TRUE(ramp::rowColour(ramp::kSmallWindow, spaced, px(3540)).has_value());
}
