/*
 * Turns the argument list into a StartPlan before any window exists, and judges whether the chosen
 * Qt platform can start at all and whether it can show windows. parseCommandLine only sorts the
 * arguments into flags, the two valued options and passedOn. planStart then applies a fixed order:
 * help, version, a usage error, a server, and finally a folder. A server comes from --server, or
 * from configuredServer when neither option names a collection. The platform helpers read
 * -platform, QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY, so a run can end with its own message
 * instead.
 */
#include "command_line.h"

#include "db/db_error.h"
#include "db/server_address.h"

#include <QDir>
#include <algorithm>

namespace {

const QString kFolderOption = QStringLiteral("--folder");
const QString kServerOption = QStringLiteral("--server");

// %1 is filled with the data folder and %2 with the user's configuration file, both in native
// separators.
QString helpText(const QString& dataFolder) {
    return QStringLiteral(
               "Usage: corvanta [--folder FOLDER | --server URL]\n"
               "Keeps pictures byte for byte, with their details, in one encrypted database file.\n"
               "\n"
               "  --folder FOLDER  keep the pictures in FOLDER: Corvanta.mdb, Corvanta.key, Settings.mdb,\n"
               "                   Corvanta.ini\n"
               "  --server URL     open the collection shared on a PostgreSQL server, e.g.\n"
               "                   postgresql://db.example.org/pictures (also [Server] Url= in %2)\n"
               "  --show-folder    print the folder this run would use, and end\n"
               "  -h, --help       print this help, and end\n"
               "  -v, --version    print the version, and end\n"
               "\n"
               "Without --folder the program uses its own folder when that holds Corvanta.mdb, else the\n"
               "user's data folder, here %1\n"
               "The program never creates a picture database: corvanta-newdb FOLDER writes an empty one.\n")
        .arg(QDir::toNativeSeparators(dataFolder), QDir::toNativeSeparators(program_folder::userConfigFile()));
}

// A refusal carries no folder choice and no server.
StartPlan refusal(const QString& text, int exitCode) {
    return {StartPlan::Kind::Refuse, text, exitCode, {}, {}};
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
    CommandLine line;
    // An option that takes a value, given once: --name VALUE or --name=VALUE.
    struct Valued {
        const QString& name;
        std::optional<QString>& slot;
        const char* missing; // the error when the value is missing
    };
    const Valued valued[] = {
        {kFolderOption, line.folder, "--folder needs a folder: --folder FOLDER."},
        {kServerOption, line.server, "--server needs the server's address: --server URL."},
    };
    // Giving an option a second time is an error even when the first value was good. An empty
    // value, as in "--folder=" or a bare --folder at the end, gives the option's missing text. A
    // later error overwrites an earlier one.
    const auto take = [&line](const Valued& o, const QString& value) {
        if (o.slot)
            line.error = QStringLiteral("%1 is given more than once.").arg(o.name);
        else if (value.isEmpty())
            line.error = QLatin1String(o.missing);
        else
            o.slot = value;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        const auto option = std::find_if(std::begin(valued), std::end(valued), [&a](const Valued& o) {
            // Matching on the name followed by '=' keeps "--folders" from being taken as
            // "--folder".
            return a == o.name || a.startsWith(o.name + QLatin1Char('='));
        });
        // In the bare form the next argument is consumed whatever it is, so "--folder --help"
        // names the folder "--help". In the joined form, "--folder=/x" takes mid(9), which gives
        // "/x".
        if (option != std::end(valued))
            take(*option, a == option->name ? (i + 1 < arguments.size() ? arguments[++i] : QString())
                                            : a.mid(option->name.size() + 1));
        else if (a == QLatin1String("-h") || a == QLatin1String("--help"))
            line.help = true;
        else if (a == QLatin1String("-v") || a == QLatin1String("--version"))
            line.version = true;
        else if (a == QLatin1String("--show-folder"))
            line.showFolder = true;
        else
            line.passedOn << a;
    }
    return line;
}

StartPlan planStart(const QStringList& arguments, const QString& executableFolder, const QString& dataFolder,
                    const QString& configuredServer) {
    CommandLine line = parseCommandLine(arguments);
    // This is set only when there is no earlier error, so a parse error's own text is kept.
    if (line.error.isEmpty() && line.folder && line.server)
        line.error = QStringLiteral("--folder and --server each name a collection: give one of them.");
    // Help and version are answered even when the line also has an error, and help wins over
    // version.
    if (line.help) return {StartPlan::Kind::Answer, helpText(dataFolder), 0, {}, {}};
    if (line.version)
        return {StartPlan::Kind::Answer,
                QStringLiteral("corvanta %1\n").arg(QStringLiteral(CORVANTA_VERSION)),
                0,
                {},
                {}};
    if (!line.error.isEmpty())
        return {StartPlan::Kind::Usage, usageErrorText(line.error, dataFolder), StartPlan::kUsage, {}, {}};
    // A configured URL is used trimmed, and only when neither --server nor --folder is given;
    // --folder alone overrides the configuration.
    const std::optional<QString> server =
        line.server ? line.server
                    : (!line.folder && !configuredServer.trimmed().isEmpty() ? std::optional(configuredServer.trimmed())
                                                                             : std::nullopt);
    if (server) {
        StartPlan plan{StartPlan::Kind::Run, {}, 0, {}, server};
        try {
            // An address that cannot be parsed throws a DbError, which becomes a refusal with exit
            // code 3.
            plan.choice = program_folder::forServer(dataFolder, db::ServerAddress::parse(*server));
        } catch (const db::DbError& e) {
            return refusal(e.description(), StartPlan::kUnusableServer);
        }
        // For a server, --show-folder prints the folder for this desk's own files.
        if (line.showFolder)
            return {StartPlan::Kind::Answer, QDir::toNativeSeparators(plan.choice.folder) + QLatin1Char('\n'), 0,
                    {}, {}};
        return plan;
    }
    const program_folder::Choice choice = program_folder::choose(line.folder, executableFolder, dataFolder);
    // Only a folder named by --folder is checked here; a default folder goes through unchecked.
    if (choice.source == program_folder::Source::Option) {
        const program_folder::Unusable why = program_folder::check(choice.folder);
        if (why != program_folder::Unusable::No)
            return refusal(program_folder::unusableText(why, choice.folder), StartPlan::kUnusableFolder);
    }
    if (line.showFolder)
        return {StartPlan::Kind::Answer, QDir::toNativeSeparators(choice.folder) + QLatin1Char('\n'), 0, {}, {}};
    return {StartPlan::Kind::Run, {}, 0, choice, {}};
}

QString unknownArgumentText(const QString& argument) {
    return QStringLiteral("Unknown argument \"%1\".").arg(argument);
}

QString usageErrorText(const QString& problem, const QString& dataFolder) {
    return problem + QStringLiteral("\n\n") + helpText(dataFolder);
}

QString platformNamed(const QStringList& arguments, const QProcessEnvironment& environment) {
    // Because of i + 1, a trailing -platform with no value is ignored, and the environment
    // variable decides instead.
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == QLatin1String("-platform") || arguments[i] == QLatin1String("--platform"))
            return arguments[i + 1];
    return environment.value(QStringLiteral("QT_QPA_PLATFORM"));
}

namespace {

enum class Reach { Nowhere, Unseen, Screen };

// Where Qt's start on platform leads: a screen someone sees, a platform no one sees (offscreen,
// minimal), or nowhere (Qt ends the process when no platform in the list starts).
Reach reachOf(const QString& platform, const QProcessEnvironment& environment) {
    const bool x11 = !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    const bool wayland = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    // With no platform named, Qt's default reaches a screen only when one of the display variables
    // is set.
    if (platform.trimmed().isEmpty()) return x11 || wayland ? Reach::Screen : Reach::Nowhere;
    // Qt tries a list "wayland;xcb" in order; a name may carry options after a colon.
    bool unseen = false;
    // For example, "offscreen;xcb" with DISPLAY unset: offscreen marks the run as unseen, xcb
    // fails without X11, and the result is Unseen.
    for (const QString& entry : platform.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed();
        if (name == QLatin1String("offscreen") || name == QLatin1String("minimal")) {
            unseen = true;
            continue;
        }
        // Any other platform name is counted as reaching a screen without further checks.
        if (name == QLatin1String("xcb") ? x11 : name.startsWith(QLatin1String("wayland")) ? wayland : true)
            return Reach::Screen;
    }
    return unseen ? Reach::Unseen : Reach::Nowhere;
}

} // namespace

bool canShowWindows(const QString& platform, const QProcessEnvironment& environment) {
    return reachOf(platform, environment) == Reach::Screen;
}

bool platformStarts(const QString& platform, const QProcessEnvironment& environment) {
    return reachOf(platform, environment) != Reach::Nowhere;
}

QString noDisplayText() {
    return QStringLiteral("There is no display to show the windows on (DISPLAY and WAYLAND_DISPLAY are not set).");
}
