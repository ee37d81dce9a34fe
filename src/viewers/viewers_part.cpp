#include "viewers_part.h"

#include "slide_show_rules.h"
#include "slide_show_window.h"

#include "app/form1.h"
#include "app/module1.h"
#include "app/picture_display_part.h"

#include "db/data_control.h"
#include "db/db_error.h"

#include <QPushButton>
#include <QTimer>

ViewersPart::ViewersPart(Form1& form) : QObject(&form), form_(form) {
    connect(&form_.Timer3(), &QTimer::timeout, this, &ViewersPart::Timer3_Timer);
    // A click on the shown picture or its frame stops a slide show running in the main window.
    connect(&form_.pictureDisplay(), &PictureDisplayPart::pictureClicked, &form_.Timer3(), &QTimer::stop);

    // Hidden buttons the tool bar clicks.
    auto* thumb = new QPushButton(&form_);
    thumb->setObjectName(QStringLiteral("CmdPicturesXraysThumb"));
    thumb->hide();
    connect(thumb, &QPushButton::clicked, this, &ViewersPart::CmdPicturesXraysThumb_Click);
    for (int index : {1, 2}) {
        auto* zoom = new QPushButton(&form_);
        zoom->setObjectName(QStringLiteral("CmdPicturesXraysZoom%1").arg(index));
        zoom->hide();
        connect(zoom, &QPushButton::clicked, this, [this, index] { CmdPicturesXraysZoom_Click(index); });
    }
}

ViewersPart::~ViewersPart() = default;

Form27& ViewersPart::window() {
    if (!form27_) form27_ = std::make_unique<Form27>(*this);
    return *form27_;
}

void ViewersPart::CmdPicturesXraysZoom_Click(int index) {
    try {
        db::DataControl& adodc3 = form_.Adodc3();
        if (!adodc3.isOpen() || adodc3.recordset().recordCount() == 0) {
            form_.module().dialogs().beep();
            return;
        }
        Form27& w = window();
        if (index == 1) {
            form_.Timer3().stop();
            if (!w.isVisible()) w.resetControls();
            w.setControlsVisible(false);
            w.openWindow();
            PSlideShowP();
        } else if (index == 2) {
            if (adodc3.recordset().recordCount() < 2) return;
            if (!w.isVisible()) w.resetControls();
            w.setControlsVisible(true);
            PSlideShowP();
            w.centreImage();
            form_.module().state().SlideTimeFrom.clear();
            if (!form_.Timer3().isActive()) form_.Timer3().start();
            w.openWindow();
        }
    } catch (const db::DbError& e) {
        form_.module().dialogs().message(&form_, e.description());
    }
}

void ViewersPart::PSlideShowP() {
    Form27& w = window();
    try {
        db::RecordSet& rs = form_.Adodc3().recordset();
        const int position = rs.absolutePosition();
        w.setCaption(slideshow::captionLine(position, rs.recordCount(),
                                            rs.value(QStringLiteral("PhotoDescription")).toString()));
        form_.selectListIndex(position - 1);
        // A record that cannot be shown leaves the full-size picture empty; the show goes on.
        w.showPicture(form_.pictureDisplay().picture());
    } catch (const db::DbError& e) {
        form_.module().dialogs().message(&w, e.description());
    }
}

void ViewersPart::Timer3_Timer() {
    try {
        db::RecordSet& rs = form_.Adodc3().recordset();
        if (rs.recordCount() > 0)
            rs.setAbsolutePosition(
                slideshow::timerStep(std::max(rs.absolutePosition(), 0), rs.recordCount()));
    } catch (const db::DbError&) {
        // A failed step leaves the record where it was; the show goes on.
    }
    if (form_.module().state().SlideTimeFrom != slideshow::timeFromForm27())
        form_.Timer3().setInterval(slideshow::kDefaultIntervalMs);
    PSlideShowP();
}

void ViewersPart::CmdPicturesXraysThumb_Click() {
    form_.Timer3().stop();
    int position = 0;
    try {
        db::DataControl& adodc3 = form_.Adodc3();
        if (!adodc3.isOpen() || adodc3.recordset().recordCount() == 0) return;
        position = std::max(adodc3.recordset().absolutePosition(), 1);
    } catch (const db::DbError&) {
        return;
    }
    ProgramState& state = form_.module().state();
    // Cleared only when the thumbnails really open: otherwise the main window could not be closed.
    state.ExitOnUnload = false;
    state.ThumbStartPosition = position;
    state.ReselectPosition = position;
    // The main window is destroyed by the opening; that must not happen inside its own handler.
    QMetaObject::invokeMethod(
        &form_.module(), [m = &form_.module()] { m->openThumbnails(); }, Qt::QueuedConnection);
}
