#pragma once
// The program's command line, and what a run does before it opens any window: answer on the
// terminal, refuse, or run on a program folder.
#include "program_folder.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

struct CommandLine {
    bool help = false;
    bool version = false;
    bool showFolder = false;
    std::optional<QString> folder;
    std::optional<QString> server; // a libpq connection URI
    QString error;        // a misused option of ours; empty when none
    QStringList passedOn; // arguments that are not ours: Qt's own, or unknown ones
};

// arguments: without the program's name.
CommandLine parseCommandLine(const QStringList& arguments);

struct StartPlan {
    enum class Kind {
        Answer, // print text on the terminal and end with exit code 0
        Usage,  // a misused command line: print text (what is wrong, then the usage) on the terminal
                // only, and end with kUsage
        Refuse, // tell text on the terminal and in a box, and end with exitCode
        Run,    // open the windows on the folder chosen
    };
    Kind kind;
    QString text;
    int exitCode = 0;
    program_folder::Choice choice;
    // The collection's server, when it lives on one; choice.folder then holds this desk's own files.
    std::optional<QString> serverUrl;

    static constexpr int kUnusableFolder = 1;
    static constexpr int kUsage = 2;
    static constexpr int kUnusableServer = 3;
};

// Decides before anything is created: a refused run leaves every folder as it was. configuredServer:
// [Server] Url= of the user's configuration (empty when none), taken when no option names a collection.
StartPlan planStart(const QStringList& arguments, const QString& executableFolder, const QString& dataFolder,
                    const QString& configuredServer = {});

// The text for an argument that Qt did not take either.
QString unknownArgumentText(const QString& argument);
// What a misused command line prints: the problem, then the usage.
QString usageErrorText(const QString& problem, const QString& dataFolder);

// The platform Qt will start on: a -platform argument, else QT_QPA_PLATFORM; empty for Qt's default.
QString platformNamed(const QStringList& arguments, const QProcessEnvironment& environment);
// Whether a window on platform would reach a screen someone sees.
bool canShowWindows(const QString& platform, const QProcessEnvironment& environment);
// Whether Qt can start on platform at all (it ends the process when it cannot).
bool platformStarts(const QString& platform, const QProcessEnvironment& environment);
// What a run that cannot start its windows prints.
QString noDisplayText();
