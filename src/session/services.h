#pragma once
// What the windows and their commands use of the program beyond the databases.
#include "session/clock.h"
#include "session/dialogs.h"
#include "session/program_state.h"
#include "session/shell.h"

#include <QString>

class CollectionAccess;
class CommandTracker;
class ServerAccess;
namespace imaging {
class PictureLoader;
}

// The seams to the desktop that tests replace.
struct PlatformServices {
    Dialogs& dialogs;
    Shell& shell;
    Clock& clock;
    RandomSource& random;
};

struct Services {
    Dialogs& dialogs;
    Shell& shell;
    Clock& clock;
    RandomSource& random;
    ProgramState& state;
    imaging::PictureLoader& loader;
    CommandTracker& commands;
    const QString& programFolder;
    // Where copies for other programs go (the editor, the paint program, the browser pane, the help).
    const QString& copiesFolder;
    // The collection's keys for the run, and the owner's password.
    CollectionAccess& collection;
    // The collection's server, when it lives on one: its key and password are the server's, and
    // programFolder holds this desk's own files of it.
    ServerAccess* server;
};
