/*
 * Builds the width handle and the background timer, and keeps the main window's layout in step
 * with its size. Every resize of the window, caught by the event filter, moves the handle to the
 * right edge, repaints the background and passes the new width to followWidth. A click on the
 * handle switches between the two widths, and the check-box clicks store the sort and compression
 * choices, each in the first row of the Options record set. Database failures are logged or shown
 * as messages; they never leave these slots as exceptions.
 */
#include "window_layout_part.h"

#include "look/clickable_label.h"
#include "look/gradient_ramp.h"
#include "look/look.h"
#include "look/twips.h"
#include "program_pictures.h"
#include "session/command_tracker.h"
#include "session/logging.h"
#include "session/services.h"
#include "session/session.h"
#include "session/window_host.h"

#include "db/data_control.h"
#include "db/db_error.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QTimer>

namespace {
// The handle's size and top are in twips and are turned into pixels by px.
constexpr int kHandleWidth = 216;
constexpr int kHandleHeight = 360;
constexpr int kHandleTop = 3492;
} // namespace

WindowLayoutPart::WindowLayoutPart(QWidget& window, Session& session, Services& services, WindowHost& host,
                                   std::function<void(int)> followWidth)
    : QObject(&window), window_(window), session_(session), services_(services), host_(host),
      followWidth_(std::move(followWidth)), timer1_(new QTimer(this)),
      picture_(programPictures::pixmap(programPictures::Picture::Background)) {
    auto* handle = new ClickableLabel(&window);
    handle->setObjectName(QStringLiteral("ImageResize"));
    handle->setToolTip(QStringLiteral("Resze"));
    handle->resize(px(kHandleWidth), px(kHandleHeight));
    handle->setScaledContents(true);
    handle->setPixmap(programPictures::pixmap(programPictures::Picture::WidthHandle));
    handle->setCursor(Qt::SizeHorCursor);
    connect(handle, &ClickableLabel::clicked, this, &WindowLayoutPart::ImageResize_Click);
    imageResize_ = handle;

    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(7000);
    connect(timer1_, &QTimer::timeout, this, &WindowLayoutPart::paintBackground);
    timer1_->start();
    window.installEventFilter(this);
}

int WindowLayoutPart::clientWidthFor(int outerTwips) { return px(outerTwips) - 6; }

void WindowLayoutPart::setWidthTwips(int outerTwips) {
    // The height stays as it is; only the width is fixed, so the user cannot drag the window to
    // another width.
    window_.setFixedSize(clientWidthFor(outerTwips), window_.height());
}

bool WindowLayoutPart::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::Resize)
        resized();
    return false;
}

void WindowLayoutPart::resized() {
    // The handle's centre lies on the client area's right edge.
    imageResize_->move(window_.width() - imageResize_->width() / 2, px(kHandleTop));
    // Raised so the handle stays above the window's other controls.
    imageResize_->raise();
    paintBackground();
    followWidth_(window_.width());
}

void WindowLayoutPart::paintBackground() {
    const int heightTwips = twips(window_.frameGeometry().height());
    // Each call takes a new random value, so both the timer and every resize give a different
    // shade, drawn over the stretched picture.
    background_ = ramp::render(window_.size(), ramp::windowBackground(services_.random.next()),
                               {heightTwips, 30, ramp::Order::BottomUp}, look::kWindow, picture_);
    QPalette pal = window_.palette();
    pal.setBrush(QPalette::Window, background_);
    window_.setPalette(pal);
}

void WindowLayoutPart::storeSetting(int ordinal, const QString& value) {
    db::RecordSet& settings = session_.AdodcOptions().recordset();
    // Row 1 is selected before each write, since other code may move the record set's position.
    settings.setAbsolutePosition(1);
    settings.setValue(ordinal, value);
    settings.update();
}

void WindowLayoutPart::ImageResize_Click() {
    const CommandScope command(services_.commands);
    // Each step goes on when the one before failed: a width that cannot be stored is still shown.
    QString stored;
    try {
        db::RecordSet& settings = session_.AdodcOptions().recordset();
        settings.setAbsolutePosition(1);
        // When the read throws, stored stays empty and the narrow width is chosen.
        stored = settings.value(5).toString();
    } catch (const db::DbError& e) {
        qCWarning(lcApp) << "cannot read the stored width:" << e.description();
    }
    // Stored "6650" (the narrow width) gives kWideTwips, 11500; any other value, empty included,
    // gives kNarrowTwips, 6650.
    const int width = stored == QLatin1String("6650") ? kWideTwips : kNarrowTwips;
    setWidthTwips(width);
    try {
        storeSetting(5, QString::number(width));
    } catch (const db::DbError& e) {
        qCWarning(lcApp) << "cannot store the width:" << e.description();
    }
    // Pending non-input events are handled first, so the window's frame geometry has the new width
    // before it is centred.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (const QScreen* s = window_.screen())
        window_.move(s->geometry().width() / 2 - window_.frameGeometry().width() / 2, window_.y());
    // Each record set is refreshed on its own, so a failure in one still lets the other reopen.
    for (db::DataControl* options : {&session_.AdodcForm1Options(), &session_.AdodcOptions()}) {
        try {
            options->refresh();
        } catch (const db::DbError& e) {
            qCWarning(lcApp) << "cannot reopen" << options->objectName() << ":" << e.description();
        }
    }
}

void WindowLayoutPart::CheckSort_Click(bool checked) {
    // Clicks that arrive while the window is hidden store nothing.
    if (!window_.isVisible())
        return;
    const CommandScope command(services_.commands);
    try {
        storeSetting(3, checked ? QStringLiteral("Sort") : QStringLiteral("NoSort"));
    } catch (const db::DbError& e) {
        // When the setting cannot be stored, the message is shown and the window is not reloaded.
        services_.dialogs.message(&window_, e.description());
        return;
    }
    // The list is built in the new order by loading the window again, once this click has returned.
    services_.state.ExitOnUnload = false;
    host_.ReloadMainWindow();
}

void WindowLayoutPart::CheckCompress_Click(bool checked) {
    if (!window_.isVisible())
        return;
    const CommandScope command(services_.commands);
    try {
        storeSetting(4, checked ? QStringLiteral("Compress") : QStringLiteral("NOCompress"));
    } catch (const db::DbError& e) {
        // A failure is only reported; the compression choice needs no reload.
        services_.dialogs.message(&window_, e.description());
    }
}
