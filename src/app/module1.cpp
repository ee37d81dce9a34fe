#include "module1.h"

#include "form1.h"
#include "form3.h"
#include "picture_list_part.h"
#include "viewers/thumbnails_window.h"

#include "db/data_control.h"
#include "db/db_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScreen>

Module1::Module1(QString programFolder, AppServices services, std::function<void(int)> terminate)
    : folder_(std::move(programFolder)), services_(services), terminate_(std::move(terminate)),
      keys_(db::DatabaseKeys::load(folder_)), loader_(host_) {
    Q_INIT_RESOURCE(db_template); // the template lives in a static library
    connect(&host_, &imaging::ProcessingHost::loadFailed, this, [this](const QString&) {
        services_.dialogs.message(nullptr, imaging::ProcessingHost::loadFailedText(),
                                  imaging::ProcessingHost::loadFailedTitle(), MsgButtons::Ok,
                                  MsgIcon::Information);
    });
}

Module1::~Module1() = default;

void Module1::Main() {
    form1_ = std::make_unique<Form1>(*this);
    if (!form1_->load())
        failStartup();
}

void Module1::failStartup() {
    services_.dialogs.message(nullptr, QStringLiteral("Error Encountered. Program Ended."));
    state_.ExitOnUnload = true;
    unloadMainWindow();
}

void Module1::ReloadMainWindow() {
    unloadMainWindow();
    form1_ = std::make_unique<Form1>(*this);
    if (!form1_->load()) {
        failStartup();
        return;
    }
    if (state_.ReselectPosition > 0)
        form1_->selectListIndex(state_.ReselectPosition - 1);
    state_.ReselectPosition = 0;
}

void Module1::unloadMainWindow() {
    const bool exiting = state_.ExitOnUnload;
    if (form1_) {
        form1_->saveBeforeUnload();
        form1_.reset(); // closes its data controls, and with them the database files
    }
    if (exiting)
        endProgram();
}

void Module1::showPasswordPrompt() {
    if (!form3_)
        form3_ = std::make_unique<Form3>(*this);
    form3_->show();
}

void Module1::closePasswordPrompt() {
    if (!form3_)
        return;
    form3_->hide();
    form3_.release()->deleteLater();
}

void Module1::openThumbnails() {
    if (form28_)
        return;
    form28_ = std::make_unique<Form28>(*this);
    Form28* window = form28_.get();
    // Shown before the main window goes, so the program always has a window.
    window->show();
    if (const QScreen* s = window->screen()) {
        const QRect avail = s->availableGeometry();
        window->move(avail.center().x() - window->frameGeometry().width() / 2,
                     avail.center().y() - window->frameGeometry().height() / 2);
    }
    window->load();
    QCoreApplication::processEvents();
    if (form28_.get() != window) // closed meanwhile
        return;
    window->CmdPicturesXraysThumb_Click();
}

void Module1::returnFromThumbnails(int position) {
    state_.ExitOnUnload = false;
    if (form1_)
        unloadMainWindow();
    form1_ = std::make_unique<Form1>(*this);
    if (!form1_->load()) {
        failStartup();
        return;
    }
    form1_->showMainWindow();
    if (position < 1)
        return;
    form1_->selectListIndex(position - 1);
    // The short form, in place of the spaced one the display has just written.
    try {
        const db::RecordSet& rs = form1_->Adodc3().recordset();
        form1_->pictureList().setPositionText(QStringLiteral("%1/%2").arg(rs.absolutePosition()).arg(rs.recordCount()));
    } catch (const db::DbError& e) {
        services_.dialogs.message(form1_.get(), e.description(), {}, MsgButtons::Ok, MsgIcon::Critical);
    }
}

void Module1::releaseThumbnailsWindow() {
    if (!form28_)
        return;
    form28_->hide();
    form28_.release()->deleteLater();
}

void Module1::deleteTemporaryFiles() {
    QFile::remove(folder_ + QStringLiteral("/Help.mht"));
    QDir dir(folder_);
    for (const QString& name : dir.entryList({QStringLiteral("TmpPic*.*")}, QDir::Files))
        QFile::remove(dir.filePath(name));
}

void Module1::endProgram() {
    if (ended_)
        return;
    ended_ = true;
    deleteTemporaryFiles();
    closePasswordPrompt();
    // Every database change is committed by now: the main window and its files are closed.
    terminate_(host_.isCreated() ? -1 : 0);
}
