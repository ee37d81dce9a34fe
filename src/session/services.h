#pragma once
// What the windows and their commands use of the program beyond the databases.
#include "session/clock.h"
#include "session/dialogs.h"
#include "session/program_state.h"
#include "session/shell.h"

#include <QString>

class CommandTracker;
namespace db {
struct DatabaseKeys;
}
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
    const db::DatabaseKeys& keys;
};
