#include "look/month_calendar.h"

#include "look/look.h"

#include <QCalendarWidget>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLocale>
#include <QStyle>
#include <QTextCharFormat>

namespace look {

namespace {

// Below this a heading is no longer read at a glance: narrower names are taken instead.
constexpr double kSmallestHeadingPoints = 7;

// Saturday and Sunday stand out in a light red that reads on the day cells and on the heading row.
const QColor kWeekendText{255, 150, 150};

// The width a heading may take: the column less the item's text margins on both sides.
int headingRoom(const QCalendarWidget& calendar) {
    const int margin = calendar.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &calendar) + 1;
    return calendar.width() / 7 - 2 * margin;
}

int widestDayName(const QFont& font, QLocale::FormatType format) {
    const QFontMetrics metrics(font);
    int widest = 0;
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        widest = std::max(widest, metrics.horizontalAdvance(QLocale().dayName(day, format)));
    return widest;
}

} // namespace

void monthCalendar(QCalendarWidget& calendar) {
    QPalette pal = calendar.palette();
    pal.setColor(QPalette::Base, kWindow);
    pal.setColor(QPalette::AlternateBase, kPanel); // the heading row
    pal.setColor(QPalette::Text, kLightText);
    // The bar with the month and the year, and the chosen day.
    pal.setColor(QPalette::Highlight, kBar);
    pal.setColor(QPalette::HighlightedText, Qt::white);
    calendar.setPalette(pal);
    calendar.setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);

    // The whole short names ("Mon") in the largest font that fits the columns, else the narrow ones.
    const int room = headingRoom(calendar);
    QFont font = calendar.font();
    double points = QFontInfo(font).pointSizeF();
    font.setPointSizeF(points);
    while (widestDayName(font, QLocale::ShortFormat) > room && points - 0.5 >= kSmallestHeadingPoints) {
        points -= 0.5;
        font.setPointSizeF(points);
    }
    const bool wholeNames = widestDayName(font, QLocale::ShortFormat) <= room;
    calendar.setHorizontalHeaderFormat(wholeNames ? QCalendarWidget::ShortDayNames
                                                  : QCalendarWidget::SingleLetterDayNames);
    QTextCharFormat heading;
    heading.setFontPointSize(points);
    heading.setForeground(kSilver);
    heading.setBackground(kPanel);
    calendar.setHeaderTextFormat(heading);

    QTextCharFormat weekend;
    weekend.setForeground(kWeekendText);
    for (Qt::DayOfWeek day : {Qt::Saturday, Qt::Sunday})
        calendar.setWeekdayTextFormat(day, weekend);
}

} // namespace look
