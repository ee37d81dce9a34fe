/*
 * Renames and removes the current picture record through the Adodc3 data control, then rebuilds
 * the navigator's list and selects a row again. Both handlers first save the record's pending
 * edits and stop when that save is refused. The rename finds the record again by its id after the
 * refresh. The removal remembers a list position and goes on to refresh and relist even when
 * deleting failed, reporting the failure last.
 */
#include "picture_commands.h"

#include "session/command_tracker.h"
#include "session/logging.h"
#include "session/picture_navigator.h"
#include "session/services.h"
#include "session/session.h"

#include "db/data_control.h"
#include "db/db_error.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QThread>
#include <optional>

PictureCommands::PictureCommands(QWidget& window, Session& session, Services& services, PictureNavigator& navigator)
    : QObject(&window), window_(window), session_(session), services_(services), navigator_(navigator) {
    // The hidden command buttons that own the handlers; the tool bar calls them directly.
    const std::pair<const char*, void (PictureCommands::*)()> buttons[] = {
        {"CmdPicturesXraysRname", &PictureCommands::CmdPicturesXraysRname_Click},
        {"CmdPicturesXraysCut", &PictureCommands::CmdPicturesXraysCut_Click},
    };
    // Each button is parented to the window, which deletes it, and is hidden, so it acts only
    // through its clicked signal.
    for (const auto& [name, handler] : buttons) {
        auto* button = new QPushButton(&window);
        button->setObjectName(QLatin1String(name));
        button->hide();
        connect(button, &QPushButton::clicked, this, handler);
    }
}

void PictureCommands::CmdPicturesXraysRname_Click() {
    const CommandScope command(services_.commands);
    navigator_.stopSlideShow();
    Dialogs& dialogs = services_.dialogs;
    // A list showing its prompt instead of pictures counts as having no current picture.
    if (session_.pictureCount() == 0 || navigator_.listShowsPrompt()) {
        dialogs.beep();
        return;
    }
    // The record's other edits are saved first; a refused one stays for the user to mend.
    if (!navigator_.saveEdits())
        return;
    const QString answer = dialogs.inputBox(&window_, QStringLiteral("Enter New Picture Name"),
                                            QStringLiteral("Rename Picture"), navigator_.listText());
    // An empty answer, as from a cancelled box, leaves the name unchanged.
    if (answer.isEmpty()) return;
    db::RecordSet* rs = nullptr;
    try {
        rs = &session_.Adodc3().recordset();
        // The id is read before the update because refresh and relist rebuild the record set,
        // after which only the id finds the renamed record.
        const qint64 id = rs->currentId();
        rs->setValue(QStringLiteral("PhotoDescription"), answer);
        rs->update();
        session_.Adodc3().refresh();
        navigator_.relist();
        db::RecordSet& relisted = session_.Adodc3().recordset();
        relisted.moveFirst();
        relisted.find(db::Criterion::idEquals(id));
        // absolutePosition counts from 1 and the list from 0; a position below 1 selects nothing.
        if (relisted.absolutePosition() >= 1) navigator_.selectListIndex(relisted.absolutePosition() - 1);
    } catch (const db::DbError& e) {
        // A refused name must not stay pending, or the next move would try to save it again.
        if (rs) rs->cancelUpdate();
        dialogs.message(&window_, QStringLiteral("Error#6: ") + e.description());
        dialogs.message(&window_, e.description());
    }
}

void PictureCommands::CmdPicturesXraysCut_Click() {
    const CommandScope command(services_.commands);
    Dialogs& dialogs = services_.dialogs;
    if (session_.pictureCount() == 0) {
        dialogs.beep();
        return;
    }
    navigator_.stopSlideShow();
    if (!navigator_.saveEdits())
        return;
    if (dialogs.message(&window_, QStringLiteral("Remove Picture from the DataBase?"), QString(),
                        MsgButtons::YesNo, MsgIcon::None) != MsgResult::Yes)
        return;
    navigator_.setBusy(true);
    // Repaint only: a click now would run another command inside this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QThread::msleep(50);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    // Failing steps are passed over; the list is rebuilt from what the database holds, and a picture
    // that is still there is told.
    db::DataControl& adodc3 = session_.Adodc3();
    std::optional<int> remembered;
    std::optional<db::DbError> failure;
    try {
        db::RecordSet& rs = adodc3.recordset();
        // A position is kept only when a record will remain after the removal; with a single
        // record nothing is selected afterwards.
        if (rs.recordCount() >= 2) remembered = rs.absolutePosition();
        rs.deleteCurrent();
        rs.update();
    } catch (const db::DbError& e) {
        qCWarning(lcPictures) << "removing the picture failed:" << e.description();
        failure = e;
    }
    try {
        adodc3.refresh();
    } catch (const db::DbError& e) {
        qCWarning(lcPictures) << "cannot reopen the pictures after removing:" << e.description();
    }
    navigator_.relist();
    navigator_.setBusy(false);

    if (remembered) {
        const int count = session_.pictureCount();
        // Example: removing record 3 of 5 leaves 4, so index 2 selects the one that followed it.
        // Removing 5 of 5 gives index 3, the new last. A failed removal of 3 of 5 still gives
        // index 2, the same picture.
        const int index = *remembered >= count ? count - 1 : *remembered - 1;
        if (index >= 0) navigator_.selectListIndex(index);
    }
    // The failure is shown last, once the list already reflects what the database holds.
    if (failure)
        dialogs.message(&window_, QStringLiteral("The picture was not removed.\n\n") + failure->description(),
                        {}, MsgButtons::Ok, MsgIcon::Exclamation);
}
