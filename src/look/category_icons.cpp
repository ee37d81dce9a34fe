/*
 * Draws the category button icons through drawnIcon: a funnel for the filter toggle, and a
 * horizontal bar for the other kinds, crossed by a vertical one for Add.
 */
#include "look/category_icons.h"

#include "look/drawn_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap funnel(int size, const QColor& colour) {
    return drawnIcon(size, colour, [](QPainter& p, double s) {
        QPainterPath path;
        path.moveTo(s * 0.12, s * 0.18);
        path.lineTo(s * 0.88, s * 0.18);
        path.lineTo(s * 0.58, s * 0.52);
        path.lineTo(s * 0.58, s * 0.86);
        path.lineTo(s * 0.42, s * 0.76);
        path.lineTo(s * 0.42, s * 0.52);
        path.closeSubpath();
        p.drawPath(path);
    });
}

} // namespace

QIcon categoryIcon(CategoryIcon kind, int size) {
    const QColor light(227, 227, 251);
    if (kind == CategoryIcon::Filter) {
        QIcon icon;
        icon.addPixmap(funnel(size, light), QIcon::Normal, QIcon::Off);
        // The checked filter shows a yellow funnel; Add and Delete have only one state.
        icon.addPixmap(funnel(size, QColor(255, 210, 90)), QIcon::Normal, QIcon::On);
        return icon;
    }
    return QIcon(drawnIcon(size, light, [kind](QPainter& p, double s) {
        // Thickness and margin are both 18% of the side: at 16 pixels the bar is 2.88 high, starts
        // at 6.56 and spans 2.88 to 13.12.
        const double bar = s * 0.18, m = s * 0.18;
        p.drawRect(QRectF(m, (s - bar) / 2, s - 2 * m, bar));
        if (kind == CategoryIcon::Add) p.drawRect(QRectF((s - bar) / 2, m, bar, s - 2 * m));
    }));
}
