#pragma once
// The program controller: opens the collection (asking for the owner's password first when one is
// set), starts the main window, reloads it, hands over to the thumbnails, locks the program, and ends
// it. It owns the program-wide values, the collection's keys, the services and the session of the
// window.
#include "lock_trigger.h"

#include "session/collection_access.h"
#include "session/command_tracker.h"
#include "session/services.h"
#include "session/window_host.h"

#include "db/compaction.h"
#include "imaging/picture_loader.h"
#include "imaging/processing_host.h"

#include <QLockFile>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class Form1;
class Form2;
class Form3;
class Form28;
class ServerAccess;
class Session;

class Module1 : public QObject, public WindowHost {
    Q_OBJECT
public:
    // terminate(code) ends the process: 0 at a normal end, -1 when the processing host was created
    // during the run, kStartRefused when the program could not start. Pictures are decoded by
    // decoderProgram, or by the decoder installed with the program. serverUrl: the collection's
    // server, when it lives on one; programFolder then holds this desk's own files of it.
    Module1(QString programFolder, PlatformServices platform, std::function<void(int)> terminate,
            const QString& decoderProgram = QString(), const std::optional<QString>& serverUrl = std::nullopt);
    ~Module1() override;

    // Runs the program: Main from the event loop, and the end of the session when it is asked for
    // from outside (a signal, the session manager). Returns the exit status.
    int exec();
    // Ends the program as closing its window does, whatever it is doing: a box or dialog that waits is
    // closed with its cancel answer, the pending edits are saved, the copies for other programs
    // removed and the lock released; the exit status is 0. Runs once the command or step under way
    // has returned. why is logged.
    void endSession(const QString& why);

    void Main() override;
    void ReloadMainWindow() override;
    void unloadMainWindow() override;
    void openThumbnails() override;
    void returnFromThumbnails(int position) override;
    void releaseThumbnailsWindow() override;
    void CompactPictureDatabase() override;
    void releaseCompactionWindow() override;

    Form1* mainWindow() const { return form1_.get(); }
    // The databases of the main window; null while it is unloaded.
    Session* session() const { return session_.get(); }
    Form3* passwordPrompt() const { return form3_.get(); }
    // The collection's keys; tests lower what sealing them costs before Main().
    CollectionAccess& collection() { return collection_; }
    // The collection's server; null for a collection in the folder.
    ServerAccess* server() const { return server_.get(); }
    // Ctrl+L and the idle time.
    LockTrigger& lockTrigger() { return lockTrigger_; }
    Form28* thumbnailsWindow() const { return form28_.get(); }
    Form2* compactionWindow() const { return form2_.get(); }
    // What tests inject into the compaction; the program sets none.
    void setCompactionProbe(db::CompactionProbe probe) { compactionProbe_ = std::move(probe); }

    ProgramState& state() { return state_; }
    Services& services() { return services_; }
    Dialogs& dialogs() { return services_.dialogs; }
    const QString& programFolder() const { return folder_; }
    // Where the copies for other programs go (see temporary_files::copiesFolder).
    const QString& copiesFolder() const { return copies_; }
    imaging::ProcessingHost& processingHost() { return host_; }
    imaging::PictureLoader& pictureLoader() { return loader_; }

    // While a password is set: saves the pending edits (a refusal is shown and nothing locks), closes
    // every window and dialog of the program, drops the pictures and the keys, closes the files and
    // shows the password prompt, which brings the main window back at the same record.
    void lock();
    bool locked() const { return locked_; }

    bool programEnded() const { return ended_; }
    static QString alreadyRunningText() { return QStringLiteral("Corvanta is already running from this folder."); }
    // The exit status of a run that could not start (the folder in use, a database that does not open).
    static constexpr int kStartRefused = 1;

private:
    // Holds the folder's lock for the run; false (reported) when another run holds it.
    bool claimFolder();
    // Creates the session and the main window and runs its start; false when it failed (reported).
    bool loadMainWindow();
    // Reads the collection's keys; false when the password prompt shows instead, or the start failed
    // (reported).
    bool openCollection();
    // A collection on a server: reads what it says of itself and asks for the owner's password.
    void openServerCollection();
    // A start that cannot open the collection: why goes to the log; the user sees the one message,
    // and below it shown when there is one (what a server said, which names no file of the folder).
    void refuseStart(const QString& why, const QString& shown = {});
    void failStartup(const QString& shown = {});
    void showPasswordPrompt();
    void passwordAccepted();
    // Rejects every dialog of the program that waits for the user.
    void closeProgramDialogs();
    void closePasswordPrompt();
    // The end of the session once no command or step of the controller is under way.
    void finishSession();
    void endProgram();
    int exitCode() const;
    void removeCopies();

    // Marks a step of the controller's own (loading the main window, a hand-over, the compaction) as
    // under way: an end asked for meanwhile waits for it, as it waits for a command.
    class Step;

    QString folder_;
    QString copies_;
    std::function<void(int)> terminate_;
    ProgramState state_;
    CollectionAccess collection_;
    imaging::ProcessingHost host_;
    imaging::PictureLoader loader_;
    CommandTracker commands_;
    std::unique_ptr<ServerAccess> server_;
    Services services_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<Form1> form1_;
    std::unique_ptr<Form3> form3_;
    std::unique_ptr<Form28> form28_;
    std::unique_ptr<Form2> form2_;
    db::CompactionProbe compactionProbe_;
    QLockFile lock_;
    LockTrigger lockTrigger_;
    bool started_ = false;
    bool claimed_ = false; // the folder is this run's: its leftovers may be removed
    bool ended_ = false;
    bool startFailed_ = false;
    bool endRequested_ = false;
    int steps_ = 0;
    bool locked_ = false;
    int lockedPosition_ = 0; // the list position to show again after unlocking; 0: none
};
