/*
 * Paints small icons as filled, antialiased shapes on a transparent square. drawnIcon prepares the
 * pixmap and painter and hands the side length to a drawing callback. arrowIcon supplies callbacks
 * that combine triangles and bars for each arrow kind, all in fractions of the side, so any size
 * gives the same shape.
 */
#include "look/drawn_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// The base is the vertical edge at x0 from top to bottom, and the tip is at x1 halfway down; an x1
// below x0 points left.
QPainterPath triangle(double x0, double x1, double top, double bottom) {
    // Points towards x1.
    QPainterPath path;
    path.moveTo(x0, top);
    path.lineTo(x1, (top + bottom) / 2);
    path.lineTo(x0, bottom);
    path.closeSubpath();
    return path;
}

} // namespace

QPixmap drawnIcon(int size, const QColor& colour, const std::function<void(QPainter&, double)>& draw) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // With no pen the shapes are only filled, so no outline grows past the given fractions.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    draw(p, size);
    return pm;
}

QIcon arrowIcon(ArrowIcon kind, const QColor& colour, int size) {
    return QIcon(drawnIcon(size, colour, [kind](QPainter& p, double s) {
        const double m = s * 0.2, top = s * 0.2, bottom = s * 0.8;
        switch (kind) {
        case ArrowIcon::First:
            // At 16 pixels the bar spans 3.2 to 5.12 across, and the triangle runs from 12.8 back
            // to its tip at 5.12, touching the bar.
            p.drawRect(QRectF(m, top, s * 0.12, bottom - top));
            p.drawPath(triangle(s - m, m + s * 0.12, top, bottom));
            break;
        case ArrowIcon::Last:
            p.drawRect(QRectF(s - m - s * 0.12, top, s * 0.12, bottom - top));
            p.drawPath(triangle(m, s - m - s * 0.12, top, bottom));
            break;
        case ArrowIcon::Previous:
        case ArrowIcon::Left:
            p.drawPath(triangle(s - m, m, top, bottom));
            // Left and Right add a shaft over the middle fifth of the height, on the side of the
            // triangle's base.
            if (kind == ArrowIcon::Left) p.drawRect(QRectF(s * 0.5, s * 0.4, s * 0.4, s * 0.2));
            break;
        case ArrowIcon::Next:
        case ArrowIcon::Right:
            p.drawPath(triangle(m, s - m, top, bottom));
            if (kind == ArrowIcon::Right) p.drawRect(QRectF(s * 0.1, s * 0.4, s * 0.4, s * 0.2));
            break;
        case ArrowIcon::Play:
            p.drawPath(triangle(m, s - m, top, bottom));
            break;
        case ArrowIcon::Stop:
            p.drawRect(QRectF(m, m, s - 2 * m, s - 2 * m));
            break;
        }
    }));
}
