#pragma once
// The look shared by the windows: the palette, the fonts and the common small controls.
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QRect>
#include <QString>

class QLineEdit;
class QPushButton;
class QWidget;

namespace look {

inline const QColor kWindow{0, 0, 64};
inline const QColor kBar{81, 81, 125};
inline const QColor kPanel{53, 53, 60};
inline const QColor kPanelLight{106, 106, 128};
inline const QColor kLightText{227, 227, 251};
inline const QColor kSilver{192, 192, 192};
inline const QColor kBoxText{240, 240, 255};
inline const QColor kButtonFace{227, 237, 242};
inline const QColor kGrey{128, 128, 128};

// Arial at the main window's 9 points or the small windows' 8.4.
QFont arial(double points = 9);
inline QFont smallWindowFont() { return arial(8.4); }

// Background and text colours of a control, in every palette role that shows them.
void colour(QWidget* w, const QColor& back, const QColor& text);

// A button that shows only its picture on a coloured face; a light edge marks the keyboard focus.
QPushButton* pictureButton(QWidget* parent, const QString& name, const QRect& geometry, const QColor& face,
                           const QIcon& icon, const QString& tooltip = {});

// Places a window in the middle of its screen's working area (its frame, once it is shown).
void centreOnScreen(QWidget& window);

// A read-only box of the strips below the pictures: light text on the panel colour, no focus.
QLineEdit* stripBox(QWidget* parent, const QString& name, const QRect& geometry);

} // namespace look
