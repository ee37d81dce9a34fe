/*
 * Keeps a one-pixel frame over the focused control of a window. Each application focus change
 * makes follow move the event filter to the new control, or drop it when the focus leaves the
 * window. place then fits the frame to the control's rectangle in window coordinates, and the
 * filter calls it again whenever the control moves, resizes, shows or hides.
 */
#include "look/focus_frame.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

namespace look {

FocusFrame::FocusFrame(QWidget& window) : QWidget(&window), window_(window) {
    setObjectName(QStringLiteral("FocusFrame"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
}

void FocusFrame::follow(QWidget* focused) {
    // Taking the filter off the previous control stops it from moving the frame; as a QPointer, a
    // deleted control reads as null here.
    if (target_) target_->removeEventFilter(this);
    target_ = focused && window_.isAncestorOf(focused) ? focused : nullptr;
    if (target_) target_->installEventFilter(this);
    place();
}

void FocusFrame::place() {
    if (!target_ || !target_->isVisible()) {
        hide();
        return;
    }
    setGeometry(QRect(target_->mapTo(&window_, QPoint(0, 0)), target_->size()));
    // Raising keeps the frame above siblings shown after it.
    raise();
    show();
    update();
}

bool FocusFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == target_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            place();
            break;
        default:
            break;
        }
    }
    // Returning false lets every event reach the control as well.
    return false;
}

void FocusFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QPen(kColour, 1));
    painter.setBrush(Qt::NoBrush);
    // Shrinking by one keeps the right and bottom lines inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace look
