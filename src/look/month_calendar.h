#pragma once
// The month calendar in the program's look: light text on the dark panels, the weekday headings as
// whole short names in a font small enough for the popup's columns, month and year on the bar colour.
class QCalendarWidget;

namespace look {

// Colours, heading font and heading names of a calendar already given its final size.
void monthCalendar(QCalendarWidget& calendar);

} // namespace look
