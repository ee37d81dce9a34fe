/*
 * Paints and predicts the horizontal-line ramps. lineTwip places the k-th line from the bottom or
 * the top, and lineCount gives how many lines fit the height. render and rowColour walk the same k
 * sequence, so the colour predicted for a row is the one render paints into it last.
 */
#include "look/gradient_ramp.h"

#include "look/twips.h"

#include <QPainter>
#include <cmath>

namespace ramp {

namespace {

// In the default rounding mode nearbyint rounds halves to even: 48.5 becomes 48, where qRound
// gives 49.
int roundHalfEven(double v) { return int(std::nearbyint(v)); }

// The twip of the k-th line painted.
int lineTwip(const Layout& layout, int k) {
    // k starts at 1, so the first line lies at offset 0: the full height when bottom-up, 0 when
    // top-down.
    const int offset = (k - 1) * layout.spacingTwips;
    return layout.order == Order::BottomUp ? layout.heightTwips - offset : offset;
}

int lineCount(const Layout& layout) {
    // A height of 300 twips with spacing 30 gives 11 lines, at offsets 0, 30, ..., 300; a negative
    // height gives none.
    return layout.heightTwips < 0 ? 0 : layout.heightTwips / layout.spacingTwips + 1;
}

} // namespace

// The start is floor(55 r + 75): r = 0 gives 75, and r = 0.999 gives 129.
Levels windowBackground(double r) { return {std::floor(55 * r + 75), 0.1, 1}; }

QColor lineColour(const Levels& levels, int k) {
    const double c = levels.start + k * levels.step;
    return {roundHalfEven(0.65 * c), roundHalfEven(0.65 * c), roundHalfEven(levels.blue * c)};
}

std::optional<QColor> rowColour(const Levels& levels, const Layout& layout, int row) {
    std::optional<QColor> last;
    for (int k = 1, n = lineCount(layout); k <= n; ++k)
        if (px(lineTwip(layout, k)) == row)
            last = lineColour(levels, k);
    return last;
}

QPixmap render(QSize pixels, const Levels& levels, const Layout& layout, const QColor& background,
               const QPixmap& underlay) {
    QPixmap out(pixels.expandedTo({1, 1}));
    out.fill(background);
    QPainter p(&out);
    if (!underlay.isNull())
        p.drawPixmap(out.rect(), underlay);
    for (int k = 1, n = lineCount(layout); k <= n; ++k) {
        const int y = px(lineTwip(layout, k));
        p.setPen(lineColour(levels, k));
        p.drawLine(0, y, out.width(), y);
    }
    return out;
}

} // namespace ramp
