/*
 * Builds the picture tool bar and the thin strip beneath it, and keeps the bar's background ramp
 * in step with its width and pressed state. Each entry of toolBarCommands becomes a ToolBarButton.
 * A press or release on any button switches the whole bar between its normal and pressed ramp, and
 * a release over the button emits clicked(index). Moves over the bar are reported as
 * pointerOverBar.
 */
#include "tool_bar_part.h"

#include "command_map.h"

#include "look/gradient_ramp.h"
#include "look/look.h"
#include "look/twips.h"
#include "program_pictures.h"

#include <QLabel>
#include <QMouseEvent>

namespace {

// Bar top and height, and button side and top, all in twips.
constexpr int kBarTop = 360;
constexpr int kBarHeight = 470;
constexpr int kButtonSide = 288;
constexpr int kButtonTop = 24;

// A picture button of the tool bar: pressed and released are reported separately, and a release
// over the button is its click.
class ToolBarButton : public QLabel {
public:
    ToolBarButton(QWidget* parent, std::function<void(bool)> pressed, std::function<void()> clicked)
        : QLabel(parent), pressed_(std::move(pressed)), clicked_(std::move(clicked)) {}

protected:
    void mousePressEvent(QMouseEvent* e) override {
        e->accept();
        pressed_(true);
    }
    // Every release ends the pressed look, even outside the button; only a release inside counts
    // as a click.
    void mouseReleaseEvent(QMouseEvent* e) override {
        e->accept();
        pressed_(false);
        if (rect().contains(e->position().toPoint()))
            clicked_();
    }

private:
    std::function<void(bool)> pressed_;
    std::function<void()> clicked_;
};

} // namespace

ToolBarPart::ToolBarPart(QWidget& window)
    : QObject(&window), toolBar_(new QWidget(&window)), strip_(new QWidget(&window)),
      rampView_(new QLabel(toolBar_)) {
    toolBar_->setObjectName(QStringLiteral("picToolBar"));
    toolBar_->setGeometry(0, px(kBarTop), window.width(), px(kBarHeight));
    look::colour(toolBar_, look::kBar, look::kLightText);
    rampView_->setGeometry(toolBar_->rect());
    // The ramp covers the whole bar but lets mouse events through, so moves still reach toolBar_
    // and its filter.
    rampView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    toolBar_->setMouseTracking(true);
    toolBar_->installEventFilter(this);

    strip_->setObjectName(QStringLiteral("Picture4"));
    strip_->setGeometry(0, px(kBarTop + kBarHeight), window.width(), px(30));
    look::colour(strip_, look::kBar, look::kLightText);

    for (const ToolBarCommand& command : toolBarCommands()) {
        const int index = command.index;
        auto* b = new ToolBarButton(
            toolBar_, [this](bool down) { setPressedLook(down); }, [this, index] { emit clicked(index); });
        b->setObjectName(QStringLiteral("Image1_%1").arg(index));
        b->setGeometry(twRect(command.left, kButtonTop, kButtonSide, kButtonSide));
        b->setToolTip(QLatin1String(command.tooltip));
        b->setPixmap(programPictures::toolBarIcon(command.picture).pixmap(b->size()));
        b->setCursor(Qt::PointingHandCursor);
        // Keyed by command index, so an index with no command has no entry, and button() returns
        // null for it.
        buttons_[index] = b;
    }
    repaintRamp();
}

bool ToolBarPart::eventFilter(QObject* watched, QEvent* event) {
    if (watched == toolBar_ && event->type() == QEvent::MouseMove)
        emit pointerOverBar();
    // Returns false so the bar still handles its own events.
    return false;
}

QLabel* ToolBarPart::button(int index) const {
    const auto it = buttons_.find(index);
    return it == buttons_.end() ? nullptr : it->second;
}

// Heights stay the same; only the widths follow, and the ramp is rendered again at the new size.
void ToolBarPart::followWidth(int width) {
    toolBar_->resize(width, toolBar_->height());
    strip_->resize(width, strip_->height());
    rampView_->setGeometry(toolBar_->rect());
    repaintRamp();
}

void ToolBarPart::setPressedLook(bool pressed) {
    // Setting the same state again renders nothing.
    if (pressed == pressed_)
        return;
    pressed_ = pressed;
    repaintRamp();
}

void ToolBarPart::repaintRamp() {
    // Rendered at the bar's current size in the colours for the current press state. Lowering the
    // ramp keeps the buttons drawn over it.
    rampView_->setPixmap(ramp::render(toolBar_->size(), pressed_ ? ramp::kToolBarPressed : ramp::kToolBar,
                                      {kBarHeight, 1, ramp::Order::BottomUp}, look::kBar));
    rampView_->lower();
}
