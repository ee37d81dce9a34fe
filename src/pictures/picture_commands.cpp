#include "picture_commands.h"

#include "app/form1.h"
#include "app/module1.h"
#include "app/picture_display_part.h"
#include "app/picture_list_part.h"

#include "db/data_control.h"
#include "db/db_error.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <optional>

namespace {

int recordCount(db::DataControl& control) {
    try {
        return control.isOpen() ? control.recordset().recordCount() : 0;
    } catch (const db::DbError&) {
        return 0;
    }
}

} // namespace

PictureCommands::PictureCommands(Form1& form) : QObject(&form), form_(form) {
    // The hidden command buttons that own the handlers; the tool bar calls them directly.
    const std::pair<const char*, void (PictureCommands::*)()> buttons[] = {
        {"CmdPicturesXraysRname", &PictureCommands::CmdPicturesXraysRname_Click},
        {"CmdPicturesXraysCut", &PictureCommands::CmdPicturesXraysCut_Click},
    };
    for (const auto& [name, handler] : buttons) {
        auto* button = new QPushButton(&form);
        button->setObjectName(QLatin1String(name));
        button->hide();
        connect(button, &QPushButton::clicked, this, handler);
    }
}

void PictureCommands::CmdPicturesXraysRname_Click() {
    form_.Timer3().stop();
    Dialogs& dialogs = form_.module().dialogs();
    PictureListPart& list = form_.pictureList();
    if (recordCount(form_.Adodc3()) == 0 || list.listText() == PictureListPart::findPrompt()) {
        dialogs.beep();
        return;
    }
    const QString answer = dialogs.inputBox(&form_, QStringLiteral("Enter New Picture Name"),
                                            QStringLiteral("Rename Picture"), list.listText());
    if (answer.isEmpty()) return;
    db::RecordSet* rs = nullptr;
    try {
        rs = &form_.Adodc3().recordset();
        // Edits of other fields are saved first, so cancelling a refused name keeps them.
        rs->update();
        const qint64 id = rs->currentId();
        rs->setValue(QStringLiteral("PhotoDescription"), answer);
        rs->update();
        form_.Adodc3().refresh();
        list.CmdPictures_Click();
        db::RecordSet& relisted = form_.Adodc3().recordset();
        relisted.moveFirst();
        relisted.find(db::Criterion::idEquals(id));
        if (relisted.absolutePosition() >= 1) list.setListIndex(relisted.absolutePosition() - 1);
    } catch (const db::DbError& e) {
        // A refused name must not stay pending, or the next move would try to save it again.
        if (rs) rs->cancelUpdate();
        dialogs.message(&form_, QStringLiteral("Error#6: ") + e.description());
        dialogs.message(&form_, e.description());
    }
}

void PictureCommands::CmdPicturesXraysCut_Click() {
    Dialogs& dialogs = form_.module().dialogs();
    db::DataControl& adodc3 = form_.Adodc3();
    if (recordCount(adodc3) == 0) {
        dialogs.beep();
        return;
    }
    form_.Timer3().stop();
    if (dialogs.message(&form_, QStringLiteral("Remove Picture from the DataBase?"), QString(),
                        MsgButtons::YesNo, MsgIcon::None) != MsgResult::Yes)
        return;
    setWaitCursor(true);
    // Repaint only: a click now would run another command inside this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QThread::msleep(50);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    // Failing steps are passed over; the list is rebuilt from what the database holds.
    std::optional<int> remembered;
    try {
        db::RecordSet& rs = adodc3.recordset();
        if (rs.recordCount() >= 2) remembered = rs.absolutePosition();
        rs.deleteCurrent();
        rs.update();
    } catch (const db::DbError&) {
    }
    try {
        adodc3.refresh();
    } catch (const db::DbError&) {
    }
    PictureListPart& list = form_.pictureList();
    list.CmdPictures_Click();
    setWaitCursor(false);

    if (!remembered) return;
    const int count = recordCount(adodc3);
    const int index = *remembered >= count ? count - 1 : *remembered - 1;
    if (index >= 0) list.setListIndex(index);
}

void PictureCommands::setWaitCursor(bool on) {
    PictureDisplayPart& display = form_.pictureDisplay();
    QWidget* const widgets[] = {&form_, display.image(), display.frame()};
    for (QWidget* w : widgets) {
        if (on)
            w->setCursor(Qt::WaitCursor);
        else
            w->unsetCursor();
    }
}
