/*
 * Builds the slider's widgets directly on the given panel, placed in twips, and keeps the knob's
 * left edge as whole twips in knobLeft_ instead of reading it back from the pixel geometry.
 * Quality is computed from that twip value, so rounding to pixels never changes it. An event
 * filter on the knob turns a left-button drag into knob moves clamped to the track's ends, shows
 * the read-out while the button is down and hides it on release.
 */
#include "jpeg_quality_slider.h"

#include "look/look.h"
#include "look/twips.h"

#include <QFrame>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolTip>

JpegQualitySlider::JpegQualitySlider(QWidget& panel)
    : QObject(&panel), panel_(panel), track_(new QFrame(&panel)), knob_(new QPushButton(&panel)),
      readOut_(new QLineEdit(QStringLiteral("100"), &panel)) {
    track_->setObjectName(QStringLiteral("Frame1"));
    track_->setGeometry(twRect(kTrackLeft, 670, kTrackWidth, 30));
    look::colour(track_, look::kSilver, look::kSilver);

    // Ticks at 1825, 2075 and 2325 twips; the names go 0, 2, 1, so the middle tick is LineJPG2.
    const int ticks[] = {kTrackLeft, kTrackLeft + kTrackWidth / 2, kTrackLeft + kTrackWidth};
    const int tickIndex[] = {0, 2, 1};
    for (int i = 0; i < 3; ++i) {
        auto* line = new QWidget(&panel);
        line->setObjectName(QStringLiteral("LineJPG%1").arg(tickIndex[i]));
        // One pixel wide, from 620 twips down to the track's top at 670.
        line->setGeometry(px(ticks[i]), px(620), 1, px(670) - px(620));
        look::colour(line, look::kGrey, look::kGrey);
    }

    knob_->setObjectName(QStringLiteral("CommandJPGSlider"));
    knob_->setGeometry(twRect(kKnobStartLeft, 585, kKnobWidth, 200));
    // Left 2275 puts the knob's centre at 2325, the track's right end: (2275 + 50 - 1825) / 5 =
    // 100.
    placeKnob(kKnobStartLeft);
    knob_->setToolTip(QStringLiteral("JPG Quality"));
    knob_->setFocusPolicy(Qt::NoFocus);
    knob_->setStyleSheet(QStringLiteral("QPushButton { background: rgb(192,192,192); border: 1px solid rgb(128,128,128); }"));
    knob_->installEventFilter(this);

    readOut_->setObjectName(QStringLiteral("TextPGQuaL"));
    readOut_->setGeometry(twRect(1815, 300, 350, 250));
    readOut_->setAlignment(Qt::AlignCenter);
    readOut_->setReadOnly(true);
    readOut_->setFocusPolicy(Qt::NoFocus);
    const QPalette tip = QToolTip::palette();
    look::colour(readOut_, tip.color(QPalette::ToolTipBase), tip.color(QPalette::ToolTipText));
    readOut_->hide();
}

int JpegQualitySlider::qualityAt(int knobLeftTwips) {
    // Whole twips throughout, so the integer part is exact.
    const int centre = knobLeftTwips + kKnobWidth / 2 - kTrackLeft;
    // A negative distance rounds down: centre -3 gives -((3 + 4) / 5) = -1, where plain integer
    // division would give 0.
    return centre >= 0 ? centre / 5 : -((-centre + 4) / 5);
}

void JpegQualitySlider::placeKnob(int leftTwips) {
    knobLeft_ = leftTwips;
    // Only x changes; the height set at construction stays.
    knob_->move(px(leftTwips), knob_->y());
}

int JpegQualitySlider::quality() const { return qualityAt(knobLeft_); }
void JpegQualitySlider::showQuality() { readOut_->setText(QString::number(quality())); }

bool JpegQualitySlider::eventFilter(QObject* watched, QEvent* event) {
    if (watched != knob_)
        return false;
    // Anything other than a mouse event is passed on untouched.
    const auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            return false;
        readOut_->show();
        readOut_->raise();
        knob_->raise();
        // The pointer's offset inside the knob; each move then adds only how far the pointer has
        // left that offset.
        grabX_ = qRound(mouse->position().x());
        showQuality();
        return true;
    case QEvent::MouseMove: {
        const int x = qRound(mouse->position().x());
        // A fast drag that leaves the knob stops moving it until the pointer is back over it.
        if (x < 0 || x > knob_->width())
            return true;
        if (!(mouse->buttons() & Qt::LeftButton))
            return true;
        placeKnob(knobLeft_ + twips(x - grabX_));
        // leftEnd 1775 and rightEnd 2275 put the knob's centre on the track's ends, giving
        // qualities 0 and 100.
        const int leftEnd = kTrackLeft - kKnobWidth / 2;
        const int rightEnd = kTrackLeft + kTrackWidth - kKnobWidth / 2;
        if (knobLeft_ < leftEnd)
            placeKnob(leftEnd);
        else if (knobLeft_ > rightEnd)
            placeKnob(rightEnd);
        else
            showQuality();
        return true;
    }
    case QEvent::MouseButtonRelease:
        readOut_->hide();
        // The knob takes no focus, so focus returns to the panel.
        panel_.setFocus();
        return true;
    default:
        return false;
    }
}
