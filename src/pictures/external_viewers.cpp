/*
 * Hands the current picture to a program outside the window. viewer_file::write first writes the
 * record as a file in the copies folder. That file is then either opened with the system's program
 * for its type or passed by name to the program paint_program::choose picks. Both handlers stop
 * the slide show before writing, and treat a missing file name as a type that is only saved to
 * disk. The constructor wires a hidden button to the editor handler; the double-click handler is
 * called from elsewhere.
 */
#include "pictures/external_viewers.h"

#include "pictures/command_error.h"
#include "pictures/export_rules.h"
#include "pictures/paint_program.h"
#include "pictures/viewer_file.h"

#include "session/command_tracker.h"
#include "session/logging.h"
#include "session/picture_navigator.h"
#include "session/services.h"
#include "session/session.h"

#include <QPushButton>

void openWithSystemProgram(Services& services, QWidget* parent, const QString& path) {
    // Returns at once when the shell opened the file; the warning and the dialog follow only a
    // refusal.
    if (services.shell.open(path)) return;
    qCWarning(lcPictures) << "no program opened" << path;
    services.dialogs.message(parent, export_rules::noProgramOpensText(path), {}, MsgButtons::Ok,
                             MsgIcon::Exclamation);
}

ExternalViewers::ExternalViewers(QWidget& window, Session& session, Services& services,
                                 PictureNavigator& navigator)
    : QObject(&window), window_(window), session_(session), services_(services), navigator_(navigator) {
    // The hidden command button that owns View in Editor; the tool bar calls the handler directly.
    auto* button = new QPushButton(&window);
    button->setObjectName(QStringLiteral("CmdPicturesXraysEdit"));
    button->hide();
    connect(button, &QPushButton::clicked, this, &ExternalViewers::CmdPicturesXraysEdit_Click);
}

void ExternalViewers::CmdPicturesXraysEdit_Click() {
    const CommandScope command(services_.commands);
    // Without a record there is nothing to write, so the handler ends with no message.
    if (session_.pictureCount() == 0) return;
    navigator_.stopSlideShow();
    try {
        const auto name = viewer_file::write(session_, navigator_.currentPicture(), services_.copiesFolder);
        // An empty result means the picture's type is written for the disk only, never for a
        // viewer.
        if (!name) {
            services_.dialogs.message(&window_, export_rules::diskOnlyText());
            return;
        }
        // The system program gets the full path, the copies folder joined with the returned name.
        openWithSystemProgram(services_, &window_, services_.copiesFolder + QLatin1Char('/') + *name);
    } catch (const CommandError& e) {
        services_.dialogs.message(&window_, e.description());
    }
}

// Unlike the editor handler, an empty session beeps here, and a write failure is logged rather
// than shown.
void ExternalViewers::ImagePicturesandXrays_DblClick() {
    const CommandScope command(services_.commands);
    if (session_.pictureCount() == 0) {
        services_.dialogs.beep();
        return;
    }
    navigator_.stopSlideShow();
    std::optional<QString> name;
    try {
        name = viewer_file::write(session_, navigator_.currentPicture(), services_.copiesFolder);
    } catch (const CommandError& e) {
        // Nothing to hand over: the paint program would open no picture or an older one.
        qCWarning(lcPictures) << "no file for the paint program:" << e.description();
        return;
    }
    if (!name) {
        services_.dialogs.message(&window_, export_rules::diskOnlyText());
        return;
    }
    // The choice is made after the file is written, so a missing paint program is reported with
    // the copy already in the folder.
    const paint_program::Choice paint = paint_program::choose();
    if (paint.program.isEmpty()) {
        qCWarning(lcPictures) << "no paint program:" << paint.problem;
        services_.dialogs.message(&window_, paint.problem, {}, MsgButtons::Ok, MsgIcon::Exclamation);
        return;
    }
    // The file is named relative to the copies' folder, which is the paint program's own folder.
    if (!services_.shell.start(paint.program, {*name}, services_.copiesFolder)) {
        qCWarning(lcPictures) << "cannot start" << paint.program;
        services_.dialogs.message(&window_, paint_program::notStartedText(paint.program), {}, MsgButtons::Ok,
                                  MsgIcon::Exclamation);
    }
}
