#pragma once
// The program controller: starts the main window, reloads it, and ends the program.
#include "clock.h"
#include "dialogs.h"
#include "program_state.h"
#include "shell.h"

#include "db/keys.h"
#include "imaging/picture_loader.h"
#include "imaging/processing_host.h"

#include <QObject>
#include <functional>
#include <memory>

class Form1;
class Form3;
class Form28;

struct AppServices {
    Dialogs& dialogs;
    Shell& shell;
    Clock& clock;
    RandomSource& random;
};

class Module1 : public QObject {
    Q_OBJECT
public:
    // terminate(code) ends the process; -1 when the processing host was created during the run.
    Module1(QString programFolder, AppServices services, std::function<void(int)> terminate);
    ~Module1() override;

    // Loads the main window (without showing it; the load decides what to show).
    void Main();
    // Unloads the main window and loads it again; callers clear ExitOnUnload first.
    void ReloadMainWindow();
    // Runs the main window's query-unload and destroys it. With ExitOnUnload set this ends the program.
    void unloadMainWindow();
    // The main window's load failed: report it and end.
    void failStartup();

    Form1* mainWindow() const { return form1_.get(); }
    Form3* passwordPrompt() const { return form3_.get(); }
    void showPasswordPrompt();
    // Closes the prompt; safe to call from the prompt's own handlers.
    void closePasswordPrompt();

    // The thumbnails window: opening it destroys the main window, which is created afresh on return.
    void openThumbnails();
    // Creates and shows the main window again at a 1-based list position (0: none).
    void returnFromThumbnails(int position);
    // Destroys the thumbnails window once its close handler has returned.
    void releaseThumbnailsWindow();
    Form28* thumbnailsWindow() const { return form28_.get(); }

    ProgramState& state() { return state_; }
    AppServices& services() { return services_; }
    Dialogs& dialogs() { return services_.dialogs; }
    const QString& programFolder() const { return folder_; }
    const db::DatabaseKeys& keys() const { return keys_; }
    imaging::ProcessingHost& processingHost() { return host_; }
    imaging::PictureLoader& pictureLoader() { return loader_; }

    bool programEnded() const { return ended_; }

private:
    void endProgram();
    void deleteTemporaryFiles();

    QString folder_;
    AppServices services_;
    std::function<void(int)> terminate_;
    ProgramState state_;
    db::DatabaseKeys keys_;
    imaging::ProcessingHost host_;
    imaging::PictureLoader loader_;
    std::unique_ptr<Form1> form1_;
    std::unique_ptr<Form3> form3_;
    std::unique_ptr<Form28> form28_;
    bool ended_ = false;
};
