/*
 * Picks the program started for the paint command and returns either the executable or a message
 * for the user. The program named under the Paint key of the user's own configuration file is used
 * first; failing that, the first default found on the PATH. The same configuration path appears in
 * both failure messages and in the warning about a collection folder's settings file. That file is
 * read only to log that its program entries are ignored.
 */
#include "pictures/paint_program.h"

#include "session/logging.h"

#include "db/database_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace paint_program {

namespace {

const QString kPaintKey = QStringLiteral("Programs/Paint");

QString executable(const QString& nameOrPath) {
    // An absolute path is accepted only as an existing executable regular file; any other name is
    // searched on the PATH, which gives an empty string when nothing matches.
    if (QFileInfo(nameOrPath).isAbsolute()) {
        const QFileInfo file(nameOrPath);
        return file.isFile() && file.isExecutable() ? nameOrPath : QString();
    }
    return QStandardPaths::findExecutable(nameOrPath);
}

} // namespace

const QStringList& defaults() {
    static const QStringList names = {QStringLiteral("kolourpaint"), QStringLiteral("pinta"),
                                      QStringLiteral("mtpaint"), QStringLiteral("gimp")};
    return names;
}

QString configurationPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Corvanta/Corvanta.conf");
}

Choice choose() {
    const QString config = configurationPath();
    const QSettings settings(config, QSettings::IniFormat);
    const QString named = settings.value(kPaintKey).toString().trimmed();
    // A value of spaces alone counts as unnamed; a named program that cannot be found is a failure
    // of its own, and the default list is not tried then.
    if (!named.isEmpty()) {
        if (QString program = executable(named); !program.isEmpty()) return {program, {}};
        return {{},
                QStringLiteral("The paint program \"%1\" named in %2 ([Programs] Paint=) cannot be found or "
                               "started.")
                    .arg(named, QDir::toNativeSeparators(config))};
    }
    for (const QString& name : defaults()) {
        if (QString program = executable(name); !program.isEmpty()) return {program, {}};
    }
    return {{},
            QStringLiteral("No paint program is installed. Install one of %1, or name one in %2 under "
                           "[Programs] as Paint=.")
                .arg(defaults().join(QStringLiteral(", ")), QDir::toNativeSeparators(config))};
}

QString notStartedText(const QString& program) {
    return QStringLiteral("The paint program %1 could not be started.")
        .arg(QDir::toNativeSeparators(program));
}

void warnIfFolderNamesPrograms(const QString& programFolder) {
    const QString ini = db::files::keySettingsPath(programFolder);
    // A folder with no settings file, or with an empty [Programs] group, logs nothing.
    if (!QFileInfo(ini).isFile()) return;
    QSettings folderSettings(ini, QSettings::IniFormat);
    folderSettings.beginGroup(QStringLiteral("Programs"));
    if (folderSettings.childKeys().isEmpty()) return;
    qCWarning(lcPictures).noquote() << QStringLiteral(
                                           "%1 names programs under [Programs]; they are not started. The "
                                           "paint program is named in %2.")
                                           .arg(ini, configurationPath());
}

} // namespace paint_program
