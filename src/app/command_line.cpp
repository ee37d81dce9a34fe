#include "command_line.h"

#include <QDir>

namespace {

const QString kFolderOption = QStringLiteral("--folder");

QString helpText(const QString& dataFolder) {
    return QStringLiteral(
               "Usage: corvanta [--folder FOLDER]\n"
               "Keeps pictures byte for byte, with their details, in one encrypted database file.\n"
               "\n"
               "  --folder FOLDER  keep the pictures in FOLDER: Corvanta.mdb, Settings.mdb, Corvanta.ini\n"
               "  --show-folder    print the folder this run would use, and end\n"
               "  -h, --help       print this help, and end\n"
               "  -v, --version    print the version, and end\n"
               "\n"
               "Without --folder the program uses its own folder when that holds Corvanta.mdb, else the\n"
               "user's data folder, here %1\n"
               "The program never creates a picture database: corvanta-newdb FOLDER writes an empty one.\n")
        .arg(QDir::toNativeSeparators(dataFolder));
}

StartPlan refusal(const QString& text, int exitCode) {
    return {StartPlan::Kind::Refuse, text, exitCode, {}};
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
    CommandLine line;
    const auto setFolder = [&line](const QString& value) {
        if (line.folder)
            line.error = QStringLiteral("--folder is given more than once.");
        else if (value.isEmpty())
            line.error = QStringLiteral("--folder needs a folder: --folder FOLDER.");
        else
            line.folder = value;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("-h") || a == QLatin1String("--help"))
            line.help = true;
        else if (a == QLatin1String("-v") || a == QLatin1String("--version"))
            line.version = true;
        else if (a == QLatin1String("--show-folder"))
            line.showFolder = true;
        else if (a == kFolderOption)
            setFolder(i + 1 < arguments.size() ? arguments[++i] : QString());
        else if (a.startsWith(kFolderOption + QLatin1Char('=')))
            setFolder(a.mid(kFolderOption.size() + 1));
        else
            line.passedOn << a;
    }
    return line;
}

StartPlan planStart(const QStringList& arguments, const QString& executableFolder,
                    const QString& dataFolder) {
    const CommandLine line = parseCommandLine(arguments);
    if (line.help) return {StartPlan::Kind::Answer, helpText(dataFolder), 0, {}};
    if (line.version)
        return {StartPlan::Kind::Answer,
                QStringLiteral("corvanta %1\n").arg(QStringLiteral(CORVANTA_VERSION)),
                0,
                {}};
    if (!line.error.isEmpty())
        return {StartPlan::Kind::Usage, usageErrorText(line.error, dataFolder), StartPlan::kUsage, {}};
    const program_folder::Choice choice = program_folder::choose(line.folder, executableFolder, dataFolder);
    if (choice.source == program_folder::Source::Option) {
        const program_folder::Unusable why = program_folder::check(choice.folder);
        if (why != program_folder::Unusable::No)
            return refusal(program_folder::unusableText(why, choice.folder), StartPlan::kUnusableFolder);
    }
    if (line.showFolder)
        return {StartPlan::Kind::Answer, QDir::toNativeSeparators(choice.folder) + QLatin1Char('\n'), 0, {}};
    return {StartPlan::Kind::Run, {}, 0, choice};
}

QString unknownArgumentText(const QString& argument) {
    return QStringLiteral("Unknown argument \"%1\".").arg(argument);
}

QString usageErrorText(const QString& problem, const QString& dataFolder) {
    return problem + QStringLiteral("\n\n") + helpText(dataFolder);
}

QString platformNamed(const QStringList& arguments, const QProcessEnvironment& environment) {
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == QLatin1String("-platform") || arguments[i] == QLatin1String("--platform"))
            return arguments[i + 1];
    return environment.value(QStringLiteral("QT_QPA_PLATFORM"));
}

bool canShowWindows(const QString& platform, const QProcessEnvironment& environment) {
    const bool x11 = !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    const bool wayland = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    if (platform.trimmed().isEmpty()) return x11 || wayland;
    // Qt tries a list "wayland;xcb" in order; a name may carry options after a colon.
    for (const QString& entry : platform.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed();
        if (name == QLatin1String("offscreen") || name == QLatin1String("minimal")) continue;
        if (name == QLatin1String("xcb") ? x11 : name.startsWith(QLatin1String("wayland")) ? wayland : true)
            return true;
    }
    return false;
}
