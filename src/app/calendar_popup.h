#pragma once
// The month calendar MonthView1 as the Date box's pop-up: opened above the box, hidden again when it
// loses the focus or the pointer wanders off over the picture or the lower background.
#include <QDate>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

class QCalendarWidget;
class QWidget;

class CalendarPopup : public QObject {
    Q_OBJECT
public:
    // form: the window background; picture: the displayed picture; dateBox: the box it fills.
    CalendarPopup(QCalendarWidget& calendar, QWidget& form, QWidget& picture, QWidget& dateBox);

    // Places the calendar above the Date box and brings it to the front.
    void openAboveDateBox();
    void hide();
    bool isOpen() const;

    // Top-left corner of a calendar of this height opened above a box: 200 twips clear of its top.
    static QPoint placement(const QRect& box, int calendarHeight);

signals:
    // A date was clicked or activated in the calendar.
    void dateChosen(const QDate& date);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusMoved(QWidget* from, QWidget* to);
    bool holds(const QWidget* w) const;

    // The window destroys the calendar before some of the widgets watched here.
    QPointer<QCalendarWidget> calendar_;
    QWidget& form_;
    QWidget& picture_;
    QWidget& dateBox_;
};
