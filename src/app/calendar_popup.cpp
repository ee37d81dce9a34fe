#include "calendar_popup.h"

#include "look/twips.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QMouseEvent>

CalendarPopup::CalendarPopup(QCalendarWidget& calendar, QWidget& form, QWidget& picture, QWidget& dateBox)
    : QObject(&form), calendar_(&calendar), form_(form), picture_(picture), dateBox_(dateBox) {
    connect(&calendar, &QCalendarWidget::clicked, this, &CalendarPopup::dateChosen);
    connect(&calendar, &QCalendarWidget::activated, this, &CalendarPopup::dateChosen);
    connect(qApp, &QApplication::focusChanged, this, &CalendarPopup::focusMoved);
    // Moves over the picture and the background are watched even without a button held.
    picture_.setMouseTracking(true);
    picture_.installEventFilter(this);
    form_.setMouseTracking(true);
    form_.installEventFilter(this);
    // The calendar goes before the picture when the window is destroyed; the filters must not outlive it.
    connect(&calendar, &QObject::destroyed, this, [this] {
        picture_.removeEventFilter(this);
        form_.removeEventFilter(this);
    });
}

QPoint CalendarPopup::placement(const QRect& box, int calendarHeight) {
    return {box.left(), box.top() - calendarHeight - px(200)};
}

void CalendarPopup::openAboveDateBox() {
    if (!calendar_)
        return;
    calendar_->move(placement(dateBox_.geometry(), calendar_->height()));
    calendar_->show();
    calendar_->raise();
}

void CalendarPopup::hide() {
    if (calendar_)
        calendar_->hide();
}

bool CalendarPopup::isOpen() const { return calendar_ && calendar_->isVisible(); }

bool CalendarPopup::holds(const QWidget* w) const {
    // Walks past window boundaries too: the calendar's month menu is a window of its own.
    for (; w; w = w->parentWidget())
        if (w == calendar_)
            return true;
    return false;
}

void CalendarPopup::focusMoved(QWidget* from, QWidget* to) {
    if (!to || !holds(from) || holds(to))
        return;
    hide();
}

bool CalendarPopup::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonPress) || !isOpen())
        return false;
    if (watched == &picture_ && event->type() == QEvent::MouseMove) {
        hide();
    } else if (watched == &form_) {
        // Presses and moves that a box or label leaves unhandled reach the window too; only the bare
        // background counts.
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (form_.childAt(at))
            return false;
        if (event->type() == QEvent::MouseButtonPress || at.y() > dateBox_.y())
            hide();
    }
    return false;
}
