#include "viewers_part.h"

#include "slide_show_rules.h"
#include "slide_show_window.h"

#include "session/command_tracker.h"
#include "session/logging.h"
#include "session/picture_navigator.h"
#include "session/services.h"
#include "session/session.h"
#include "session/window_host.h"

#include "db/data_control.h"
#include "db/db_error.h"

#include <QPushButton>
#include <QTimer>

ViewersPart::ViewersPart(QWidget& window, Session& session, Services& services, PictureNavigator& navigator,
                         WindowHost& host)
    : QObject(&window), session_(session), services_(services), navigator_(navigator),
      host_(host), timer3_(navigator.slideShowTimer()) {
    connect(&timer3_, &QTimer::timeout, this, &ViewersPart::Timer3_Timer);

    // Hidden buttons the tool bar clicks.
    auto* thumb = new QPushButton(&window);
    thumb->setObjectName(QStringLiteral("CmdPicturesXraysThumb"));
    thumb->hide();
    connect(thumb, &QPushButton::clicked, this, &ViewersPart::CmdPicturesXraysThumb_Click);
    for (int index : {1, 2}) {
        auto* zoom = new QPushButton(&window);
        zoom->setObjectName(QStringLiteral("CmdPicturesXraysZoom%1").arg(index));
        zoom->hide();
        connect(zoom, &QPushButton::clicked, this, [this, index] { CmdPicturesXraysZoom_Click(index); });
    }
}

ViewersPart::~ViewersPart() = default;

Form27& ViewersPart::window() {
    if (!form27_) {
        form27_ = std::make_unique<Form27>();
        connect(form27_.get(), &Form27::nextRequested, this, [this] { stepBy(1); });
        connect(form27_.get(), &Form27::previousRequested, this, [this] { stepBy(-1); });
        connect(form27_.get(), &Form27::playRequested, &timer3_, qOverload<>(&QTimer::start));
        connect(form27_.get(), &Form27::stopRequested, &timer3_, &QTimer::stop);
        connect(form27_.get(), &Form27::intervalChosen, this, [this](int ms) {
            services_.state.SlideTimeFrom = slideshow::timeFromForm27();
            timer3_.setInterval(ms);
        });
    }
    return *form27_;
}

void ViewersPart::CmdPicturesXraysZoom_Click(int index) {
    const CommandScope command(services_.commands);
    if (session_.pictureCount() == 0) {
        services_.dialogs.beep();
        return;
    }
    // Showing a picture leaves the current record: its edits are saved first.
    if (!navigator_.saveEdits())
        return;
    Form27& w = window();
    if (index == 1) {
        timer3_.stop();
        if (!w.isVisible()) w.resetControls();
        w.setControlsVisible(false);
        w.openWindow();
        PSlideShowP();
    } else if (index == 2) {
        if (session_.pictureCount() < 2) return;
        if (!w.isVisible()) w.resetControls();
        w.setControlsVisible(true);
        PSlideShowP();
        w.centreImage();
        services_.state.SlideTimeFrom.clear();
        if (!timer3_.isActive()) timer3_.start();
        w.openWindow();
    }
}

void ViewersPart::PSlideShowP() {
    Form27& w = window();
    try {
        db::RecordSet& rs = session_.Adodc3().recordset();
        const int position = rs.absolutePosition();
        w.setCaption(slideshow::captionLine(position, rs.recordCount(),
                                            rs.value(QStringLiteral("PhotoDescription")).toString()));
        navigator_.selectListIndex(position - 1);
        // A record that cannot be shown leaves the picture empty; the show goes on.
        QSize natural;
        const QImage picture = navigator_.currentPictureFor(w.size(), &natural);
        w.showPicture(picture, natural);
    } catch (const db::DbError& e) {
        services_.dialogs.message(&w, e.description());
    }
}

void ViewersPart::Timer3_Timer() {
    // A tick while another command runs (a picture still decoding, the window painting meanwhile) is
    // passed over: the show goes on at the next one.
    if (services_.commands.busy()) return;
    const CommandScope command(services_.commands);
    try {
        db::RecordSet& rs = session_.Adodc3().recordset();
        if (rs.recordCount() > 0)
            rs.setAbsolutePosition(slideshow::timerStep(std::max(rs.absolutePosition(), 0), rs.recordCount()));
    } catch (const db::DbError& e) {
        // A failed step leaves the record where it was; the show goes on.
        qCWarning(lcViewers) << "the slide show cannot step:" << e.description();
    }
    if (services_.state.SlideTimeFrom != slideshow::timeFromForm27())
        timer3_.setInterval(slideshow::kDefaultIntervalMs);
    PSlideShowP();
}

void ViewersPart::stepBy(int direction) {
    const CommandScope command(services_.commands);
    if (timer3_.isActive()) timer3_.stop();
    try {
        db::RecordSet& rs = session_.Adodc3().recordset();
        const auto target = direction > 0 ? slideshow::nextPosition(rs.absolutePosition(), rs.recordCount())
                                          : slideshow::previousPosition(rs.absolutePosition());
        if (!target) return;
        rs.setAbsolutePosition(*target);
        PSlideShowP();
    } catch (const db::DbError& e) {
        services_.dialogs.message(form27_.get(), e.description());
    }
}

void ViewersPart::CmdPicturesXraysThumb_Click() {
    const CommandScope command(services_.commands);
    timer3_.stop();
    int position = 0;
    try {
        if (session_.pictureCount() == 0) return;
        position = std::max(session_.Adodc3().recordset().absolutePosition(), 1);
    } catch (const db::DbError& e) {
        qCWarning(lcViewers) << "no position for the thumbnails:" << e.description();
        return;
    }
    // The main window goes while the thumbnails are open: its edits are saved first or kept.
    if (!navigator_.saveEdits())
        return;
    ProgramState& state = services_.state;
    // Cleared only when the thumbnails really open: otherwise the main window could not be closed.
    state.ExitOnUnload = false;
    state.ThumbStartPosition = position;
    state.ReselectPosition = position;
    // The main window is destroyed by the opening: that waits until this command has returned.
    services_.commands.afterCommands([host = &host_] { host->openThumbnails(); });
}
