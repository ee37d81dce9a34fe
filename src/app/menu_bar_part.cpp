/*
 * Builds the bar as a child of the window, with a gradient pixmap label below a "File" label, and
 * gives the label hover, press and click behaviour through one event filter on the label and the
 * bar. Hovering the label turns its text white; a move over the bar itself restores the resting
 * colour and emits pointerOverBar; a release inside the label emits fileClicked.
 */
#include "menu_bar_part.h"

#include "look/gradient_ramp.h"
#include "look/look.h"
#include "look/twips.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

namespace {
constexpr int kBarHeight = 360;
const QColor kFileHover{255, 255, 255};
} // namespace

MenuBarPart::MenuBarPart(QWidget& window)
    : QObject(&window), bar_(new QWidget(&window)), rampView_(new QLabel(bar_)), label3_(new QLabel(bar_)) {
    bar_->setObjectName(QStringLiteral("Picture2"));
    // Takes the window's width only now; followWidth keeps it in step afterwards.
    bar_->setGeometry(0, 0, window.width(), px(kBarHeight));
    look::colour(bar_, look::kBar, look::kLightText);
    // Tracking delivers moves without a button held, which the hover look needs.
    bar_->setMouseTracking(true);
    bar_->installEventFilter(this);
    // Moves over the gradient reach the bar's filter, not the label.
    rampView_->setAttribute(Qt::WA_TransparentForMouseEvents);

    label3_->setObjectName(QStringLiteral("Label3"));
    label3_->setText(QStringLiteral("File"));
    label3_->setTextFormat(Qt::PlainText);
    label3_->setGeometry(twRect(100, 75, 600, 250));
    label3_->setAttribute(Qt::WA_TranslucentBackground);
    label3_->setMouseTracking(true);
    label3_->setCursor(Qt::PointingHandCursor);
    label3_->installEventFilter(this);
    setFileLook(look::kLightText, false);
    repaintRamp();
}

void MenuBarPart::followWidth(int width) {
    bar_->resize(width, bar_->height());
    repaintRamp();
}

void MenuBarPart::repaintRamp() {
    rampView_->setGeometry(bar_->rect());
    rampView_->setPixmap(
        ramp::render(bar_->size(), ramp::kMenuBar, {kBarHeight, 1, ramp::Order::TopDown}, look::kBar));
    // Kept below the "File" label.
    rampView_->lower();
}

void MenuBarPart::setFileLook(const QColor& colour, bool bold) {
    QFont f = look::arial();
    f.setBold(bold);
    label3_->setFont(f);
    QPalette pal = label3_->palette();
    pal.setColor(QPalette::WindowText, colour);
    label3_->setPalette(pal);
}

// Restores the resting colour and keeps the current boldness.
void MenuBarPart::restFileLabel() { setFileLook(look::kLightText, label3_->font().bold()); }

bool MenuBarPart::eventFilter(QObject* watched, QEvent* event) {
    if (watched == label3_) {
        switch (event->type()) {
        case QEvent::MouseMove:
            setFileLook(kFileHover, label3_->font().bold());
            return true; // not on to the bar, whose moves put the resting colour back
        case QEvent::MouseButtonPress:
            // Pressing keeps the current colour and makes the text bold.
            setFileLook(label3_->palette().color(QPalette::WindowText), true);
            break;
        case QEvent::MouseButtonRelease: {
            setFileLook(label3_->palette().color(QPalette::WindowText), false);
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // A click counts only when released inside the label, so dragging off before release
            // cancels it.
            if (label3_->rect().contains(mouse->position().toPoint()))
                emit fileClicked();
            break;
        }
        default:
            break;
        }
    } else if (watched == bar_ && event->type() == QEvent::MouseMove) {
        restFileLabel();
        emit pointerOverBar();
    }
    // All other events go on to their targets.
    return false;
}
