#pragma once
// The colour ramps painted on the windows and bars: horizontal lines across a surface, each a
// little brighter than the one painted before it.
#include <QColor>
#include <QPixmap>
#include <QSize>
#include <optional>

namespace ramp {

// The k-th line painted (k = 1, 2, ...) has the level c = start + k x step and the colour
// RGB(0.65 c, 0.65 c, blue x c), each rounded to the nearest whole number with halves to even.
struct Levels {
    double start;
    double step;
    double blue;
};

inline constexpr Levels kToolBar{30, 0.5, 0.75};
inline constexpr Levels kToolBarPressed{100, 0.5, 0.75};
inline constexpr Levels kMenuBar{50, 0.3, 0.75};
inline constexpr Levels kPictureFrame{50, 0.015, 0.85};
// The password prompt, the password window and the compaction window.
inline constexpr Levels kSmallWindow{150, 0.1, 1};
inline constexpr Levels kThumbnailsWindow{75, 0.1, 1};
// The main window's background: a start level drawn at random from 75 to 129 (r in [0, 1)).
Levels windowBackground(double r);

// Bottom-up surfaces paint from their height to 0 (brightest at the top); top-down ones from 0 to
// their height (brightest at the bottom).
enum class Order { BottomUp, TopDown };

// Where and how the lines of a surface lie, in twips.
struct Layout {
    int heightTwips;
    int spacingTwips; // 1: every twip; 30: every second pixel, the background shows between
    Order order;
};

QColor lineColour(const Levels& levels, int k);
// The colour left in a pixel row once every line is painted (the last line painted into it);
// nothing when no line falls into the row.
std::optional<QColor> rowColour(const Levels& levels, const Layout& layout, int row);

// The surface painted: the lines, one pixel high and the full width, over underlay (stretched to
// the size) or over background when there is no underlay.
QPixmap render(QSize pixels, const Levels& levels, const Layout& layout, const QColor& background,
               const QPixmap& underlay = {});

} // namespace ramp
