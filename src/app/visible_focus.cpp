/*
 * Keeps keyboard focus off controls that the window's edge cuts off. At every resize of the
 * window, follow records each control's own focus policy once in a dynamic property, gives cut-off
 * controls NoFocus and gives shown controls their recorded policy back, then moves any focus a
 * cut-off control holds. The application's focusChanged signal reaches focusMoved, which hands the
 * focus on whenever it lands on a refused control. The single control named by allowOutside is
 * exempt from all of this.
 */
#include "visible_focus.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {
// The focus policy a control was made with, kept while the window's edge takes it away.
const char* const kOwnPolicy = "corvantaFocusPolicy";
} // namespace

VisibleFocus::VisibleFocus(QWidget& window) : QObject(&window), window_(window) {
    window.installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &VisibleFocus::focusMoved);
}

void VisibleFocus::allowOutside(QWidget& control) {
    allowed_ = &control;
}

bool VisibleFocus::cutOff(const QWidget& control) const {
    // The control's rectangle, mapped into window coordinates, must lie wholly inside the window;
    // a control one pixel past the edge counts as cut off.
    return !window_.rect().contains(QRect(control.mapTo(&window_, QPoint(0, 0)), control.size()));
}

bool VisibleFocus::refused(const QWidget* w) const {
    // Null, the exempt control, the window itself and widgets outside the window's tree are never
    // refused.
    return w && w != allowed_ && w != &window_ && window_.isAncestorOf(w) && cutOff(*w);
}

bool VisibleFocus::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::Resize) follow();
    return false;
}

void VisibleFocus::follow() {
    for (QWidget* w : window_.findChildren<QWidget*>()) {
        if (w == allowed_ || !window_.isAncestorOf(w)) continue;
        QVariant own = w->property(kOwnPolicy);
        if (!own.isValid()) {
            // A control made with NoFocus gets no recorded policy, so it is left alone at every
            // resize.
            if (w->focusPolicy() == Qt::NoFocus) continue;
            own = int(w->focusPolicy());
            w->setProperty(kOwnPolicy, own);
        }
        w->setFocusPolicy(cutOff(*w) ? Qt::NoFocus : Qt::FocusPolicy(own.toInt()));
    }
    if (QWidget* focused = QApplication::focusWidget(); refused(focused)) handOn(nullptr, *focused);
}

void VisibleFocus::focusMoved(QWidget* from, QWidget* to) {
    if (refused(to)) handOn(from, *to);
}

void VisibleFocus::handOn(QWidget* from, QWidget& cut) {
    if (from && from->isVisible() && from->isEnabled() && window_.isAncestorOf(from) && !refused(from)) {
        from->setFocus(Qt::OtherFocusReason);
        return;
    }
    // One round of the focus chain: the walk stops when it comes back to cut.
    for (QWidget* w = cut.nextInFocusChain(); w && w != &cut; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisible() && w->isEnabled() &&
            window_.isAncestorOf(w) && !refused(w)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    cut.clearFocus();
}
