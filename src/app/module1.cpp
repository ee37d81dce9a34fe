#include "module1.h"

#include "end_requests.h"
#include "form1.h"
#include "form3.h"
#include "picture_list_part.h"

#include "maintenance/compaction_window.h"
#include "look/look.h"
#include "pictures/paint_program.h"
#include "pictures/temporary_files.h"
#include "session/logging.h"
#include "session/server_access.h"
#include "session/session.h"
#include "viewers/thumbnails_window.h"

#include "db/data_control.h"
#include "db/database_files.h"
#include "db/db_error.h"
#include "db/key_file.h"
#include "db/private_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QScreen>

class Module1::Step {
  public:
    explicit Step(Module1& module) : module_(module) { ++module_.steps_; }
    ~Step() {
        if (--module_.steps_ == 0 && module_.endRequested_)
            module_.commands_.afterCommands([module = &module_] { module->finishSession(); });
    }
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

  private:
    Module1& module_;
};

Module1::Module1(QString programFolder, PlatformServices platform, std::function<void(int)> terminate,
                 const QString& decoderProgram, const std::optional<QString>& serverUrl)
    : folder_(std::move(programFolder)), copies_(temporary_files::copiesFolder(folder_)),
      terminate_(std::move(terminate)), collection_(folder_), loader_(host_, decoderProgram),
      server_(serverUrl ? std::make_unique<ServerAccess>(*serverUrl) : nullptr),
      services_{platform.dialogs, platform.shell, platform.clock, platform.random, state_, loader_,
                commands_,        folder_,        copies_,        collection_,   server_.get()},
      lock_(folder_ + QStringLiteral("/Corvanta.lock")), lockTrigger_(LockTrigger::idleMinutesIn(folder_)) {
    Q_INIT_RESOURCE(db_template); // the template lives in a static library
    connect(&host_, &imaging::ProcessingHost::loadFailed, this, [this](const QString&) {
        services_.dialogs.message(nullptr, imaging::ProcessingHost::loadFailedText(),
                                  imaging::ProcessingHost::loadFailedTitle(), MsgButtons::Ok,
                                  MsgIcon::Information);
    });
    // The session manager asks for the data first and ends the program later (its Quit, which
    // EndRequests turns into endSession), or not at all when the user goes on working.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, [this] {
            if (form1_ && !commands_.busy()) form1_->savePendingEdits();
        });
    }
    // Whoever else ends the event loop: the program's own end runs all the same.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this,
                [this] { endSession(QStringLiteral("the event loop ended")); });
    // From the event loop: the key press that asks for it must not find its window gone.
    connect(&lockTrigger_, &LockTrigger::lockRequested, this, &Module1::lock, Qt::QueuedConnection);
}

Module1::~Module1() {
    // The windows go before the session their parts are bound to.
    form2_.reset();
    form28_.reset();
    form3_.reset();
    form1_.reset();
    session_.reset();
}

namespace {

// A window closed from its own handlers goes once they have returned.
template <class Window> void releaseLater(std::unique_ptr<Window>& window) {
    if (!window)
        return;
    window->hide();
    window.release()->deleteLater();
}

} // namespace

bool Module1::loadMainWindow() {
    session_ = std::make_unique<Session>();
    form1_ = std::make_unique<Form1>(services_, *session_, *this);
    if (form1_->load() == Form1::LoadOutcome::Failed) {
        failStartup();
        return false;
    }
    return true;
}

int Module1::exec() {
    const EndRequests ends;
    connect(&ends, &EndRequests::endRequested, this, &Module1::endSession);
    QMetaObject::invokeMethod(this, &Module1::Main, Qt::QueuedConnection);
    return QCoreApplication::exec();
}

void Module1::Main() {
    // Asked for by the compaction window's timer after the program was asked to end.
    if (endRequested_ || ended_) return;
    const Step step(*this);
    if (!started_) {
        started_ = true;
        if (!claimFolder())
            return;
        claimed_ = true;
        // What a run that was killed left behind: decrypted copies for other programs, the help page.
        removeCopies();
        paint_program::warnIfFolderNamesPrograms(folder_);
        // A folder made by hand, or files copied in, may be open to every account of the machine.
        db::private_files::tighten(folder_);
    }
    // A collection on a server opens with the owner's password, before anything else.
    if (server_) {
        if (!server_->isOpen()) {
            openServerCollection();
            return;
        }
    } else if (collection_.keys().empty() && !openCollection()) {
        // The keys are at hand on a reload after compaction; at the start they are read first.
        return;
    }
    loadMainWindow();
}

void Module1::openServerCollection() {
    try {
        server_->prepare();
    } catch (const db::DbError& e) {
        // What the server said (which server and why, never a password) is the user's to act on.
        refuseStart(e.description(), e.description());
        return;
    }
    showPasswordPrompt();
}

bool Module1::openCollection() {
    try {
        if (!collection_.prepare())
            return true;
        showPasswordPrompt();
    } catch (const db::KeyFileError& e) {
        refuseStart(e.description());
    } catch (const db::DbError& e) {
        refuseStart(QStringLiteral("%1: %2").arg(db::files::pictureDatabasePath(folder_), e.description()));
    } catch (const std::exception& e) {
        refuseStart(QStringLiteral("%1: %2").arg(db::files::pictureDatabasePath(folder_),
                                                QString::fromLocal8Bit(e.what())));
    }
    return false;
}

void Module1::refuseStart(const QString& why, const QString& shown) {
    // Which file or server and why, never a key or a password.
    qCCritical(lcApp).noquote() << "the collection cannot be opened:" << why;
    failStartup(shown);
}

bool Module1::claimFolder() {
    if (lock_.tryLock(0))
        return true;
    if (lock_.error() != QLockFile::LockFailedError) {
        // A folder that cannot be written (a read-only medium): the pictures can still be shown.
        qCWarning(lcApp) << "cannot hold the lock of" << folder_ << "; going on without it";
        return true;
    }
    services_.dialogs.message(nullptr, alreadyRunningText(), {}, MsgButtons::Ok, MsgIcon::Exclamation);
    ended_ = true;
    terminate_(kStartRefused);
    return false;
}

void Module1::failStartup(const QString& shown) {
    startFailed_ = true;
    const QString text = QStringLiteral("Error Encountered. Program Ended.");
    services_.dialogs.message(nullptr, shown.isEmpty() ? text : text + QStringLiteral("\n\n") + shown);
    state_.ExitOnUnload = true;
    unloadMainWindow();
}

void Module1::ReloadMainWindow() {
    if (commands_.busy()) {
        commands_.afterCommands([this] { ReloadMainWindow(); });
        return;
    }
    if (endRequested_) return;
    const Step step(*this);
    unloadMainWindow();
    if (!loadMainWindow())
        return;
    if (state_.ReselectPosition > 0)
        form1_->selectListIndex(state_.ReselectPosition - 1);
    state_.ReselectPosition = 0;
}

void Module1::unloadMainWindow() {
    // A command of the window is still running (a message box is open, say): it must find its
    // window and record sets where it left them when it resumes.
    if (commands_.busy()) {
        commands_.afterCommands([this] { unloadMainWindow(); });
        return;
    }
    const bool exiting = state_.ExitOnUnload;
    if (form1_) {
        form1_->saveBeforeUnload();
        form1_.reset();
    }
    session_.reset(); // the database files close here
    if (exiting)
        endProgram();
}

void Module1::showPasswordPrompt() {
    if (!form3_) {
        form3_ = std::make_unique<Form3>(services_);
        connect(form3_.get(), &Form3::accepted, this, &Module1::passwordAccepted);
        connect(form3_.get(), &Form3::quitRequested, this, [this] {
            state_.ExitOnUnload = true;
            unloadMainWindow();
            closePasswordPrompt();
        });
        connect(form3_.get(), &Form3::keyFileRefused, this, [this](const QString& why) {
            closePasswordPrompt();
            refuseStart(why);
        });
    }
    form3_->show();
}

void Module1::passwordAccepted() {
    locked_ = false;
    const int position = std::exchange(lockedPosition_, 0);
    if (loadMainWindow() && form1_ && position > 0)
        form1_->selectListIndex(position - 1);
    closePasswordPrompt();
    lockTrigger_.restartIdleTime();
}

void Module1::lock() {
    // A lock guards nothing without a password; the prompt is already up, or compaction holds the files.
    if (ended_ || endRequested_ || form3_ || form2_ || state_.SessionPassword.isEmpty())
        return;
    closeProgramDialogs();
    // A command whose dialog was just closed finishes first, with its window and records in place.
    if (commands_.busy()) {
        commands_.afterCommands([this] { lock(); });
        return;
    }
    if (form1_ && !form1_->saveBeforeUnload()) {
        lockTrigger_.restartIdleTime();
        return;
    }
    lockedPosition_ = form1_ ? form1_->pictureList().listIndex() + 1 : state_.ThumbStartPosition;
    state_.ExitOnUnload = false;
    state_.bThumbnailsOpen = false;
    releaseLater(form28_);
    unloadMainWindow();
    collection_.dropKeys();
    if (server_) server_->dropKey(); // and the connection it kept
    state_.SessionPassword.clear();
    locked_ = true;
    showPasswordPrompt();
}

void Module1::closeProgramDialogs() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        // A question is answered as by its escape button (No, Cancel), never as a yes.
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            if (QAbstractButton* escape = box->escapeButton())
                escape->click();
            else
                box->reject();
        } else if (auto* dialog = qobject_cast<QDialog*>(w)) {
            dialog->reject();
        }
    }
}

void Module1::closePasswordPrompt() { releaseLater(form3_); }

void Module1::openThumbnails() {
    if (form28_)
        return;
    if (commands_.busy()) {
        commands_.afterCommands([this] { openThumbnails(); });
        return;
    }
    if (endRequested_) return;
    const Step step(*this);
    form28_ = std::make_unique<Form28>(services_, *this);
    Form28* window = form28_.get();
    // Shown before the main window goes, so the program always has a window.
    window->show();
    look::centreOnScreen(*window);
    window->load();
    QCoreApplication::processEvents();
    if (form28_.get() != window) // closed meanwhile
        return;
    window->CmdPicturesXraysThumb_Click();
}

void Module1::returnFromThumbnails(int position) {
    if (endRequested_) return;
    const Step step(*this);
    state_.ExitOnUnload = false;
    if (form1_)
        unloadMainWindow();
    if (!loadMainWindow())
        return;
    form1_->showMainWindow();
    if (position < 1)
        return;
    form1_->selectListIndex(position - 1);
    // The short form, in place of the spaced one the display has just written.
    try {
        const db::RecordSet& rs = session_->Adodc3().recordset();
        form1_->pictureList().setPositionText(
            QStringLiteral("%1/%2").arg(rs.absolutePosition()).arg(rs.recordCount()));
    } catch (const db::DbError& e) {
        services_.dialogs.message(form1_.get(), e.description(), {}, MsgButtons::Ok, MsgIcon::Critical);
    }
}

void Module1::releaseThumbnailsWindow() { releaseLater(form28_); }

void Module1::CompactPictureDatabase() {
    if (form2_)
        return;
    // The files must close with the main window before they are compacted.
    if (commands_.busy()) {
        commands_.afterCommands([this] { CompactPictureDatabase(); });
        return;
    }
    if (endRequested_) return;
    const Step step(*this);
    form2_ = std::make_unique<Form2>(services_, *this, compactionProbe_);
    // Shown before the main window goes, so the program always has a window.
    form2_->show();
    form2_->CompactPictureDatabase();
}

void Module1::releaseCompactionWindow() { releaseLater(form2_); }

void Module1::endSession(const QString& why) {
    if (endRequested_ || ended_) return;
    endRequested_ = true;
    qCInfo(lcApp).noquote() << "the program ends:" << why;
    services_.dialogs.dismissAll();
    finishSession();
}

void Module1::finishSession() {
    if (ended_) return;
    // A command resumes when its box closes, and a step of the controller's own goes on to its end
    // (Step asks again then): the windows and files they use must still be there.
    if (steps_ > 0) return;
    if (commands_.busy()) {
        commands_.afterCommands([this] { finishSession(); });
        return;
    }
    state_.ExitOnUnload = true;
    unloadMainWindow();
}

void Module1::removeCopies() {
    temporary_files::removeAll(folder_);
    if (copies_ != folder_) temporary_files::removeAll(copies_);
}

int Module1::exitCode() const {
    if (startFailed_) return kStartRefused;
    if (endRequested_) return 0;
    return host_.isCreated() ? -1 : 0;
}

void Module1::endProgram() {
    if (ended_)
        return;
    ended_ = true;
    if (claimed_) {
        removeCopies();
        if (copies_ != folder_) QDir().rmdir(copies_);
    }
    collection_.dropKeys();
    if (server_) server_->dropKey();
    closePasswordPrompt();
    lock_.unlock();
    // Every database change is committed by now: the main window and its files are closed.
    terminate_(exitCode());
}
