/*
 * Gives the windows their shared look: an Arial font helper, palette colouring, factories that
 * create picture buttons and read-only strip boxes as children of the given parent, and centring
 * of a window on its screen's working area.
 */
#include "look/look.h"

#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

namespace look {

QFont arial(double points) {
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    return f;
}

void colour(QWidget* w, const QColor& back, const QColor& text) {
    QPalette pal = w->palette();
    // Setting all three background roles and all three text roles makes the colours hold for
    // whatever kind of widget w is; autofill then paints the Window colour behind it.
    for (auto role : {QPalette::Base, QPalette::Window, QPalette::Button})
        pal.setColor(role, back);
    for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        pal.setColor(role, text);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

QPushButton* pictureButton(QWidget* parent, const QString& name, const QRect& geometry, const QColor& face,
                           const QIcon& icon, const QString& tooltip) {
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setGeometry(geometry);
    b->setIcon(icon);
    b->setToolTip(tooltip);
    // A disabled button shows the face with its value divided by 1.4; the grey border turns white
    // on focus and light on press.
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid rgb(128,128,128); }"
                                    "QPushButton:focus { border: 1px solid rgb(255,255,255); }"
                                    "QPushButton:pressed { border: 1px solid rgb(227,227,251); }"
                                    "QPushButton:disabled { background: %2; }")
                         .arg(face.name(), face.darker(140).name()));
    return b;
}

void centreOnScreen(QWidget& window) {
    // A window not on any screen is left where it is. With 1920 x 1040 available from the origin
    // and a 400 x 300 frame, the centre is (959, 519) and the window moves to (759, 369).
    if (const QScreen* s = window.screen()) {
        const QRect avail = s->availableGeometry();
        const QSize frame = window.frameGeometry().size();
        window.move(avail.center().x() - frame.width() / 2, avail.center().y() - frame.height() / 2);
    }
}

QLineEdit* stripBox(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setFrame(false);
    // Read-only and without focus, the box is skipped by Tab and only shows text.
    box->setFocusPolicy(Qt::NoFocus);
    box->setGeometry(geometry);
    box->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(53,53,60); color: rgb(192,192,192); }"));
    return box;
}

} // namespace look
