#include "pictures/paint_program.h"

#include "db/database_files.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace paint_program {

namespace {

QString executable(const QString& nameOrPath) {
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

Choice choose(const QString& programFolder) {
    const QSettings ini(db::files::keySettingsPath(programFolder), QSettings::IniFormat);
    const QString named = ini.value(QStringLiteral("Programs/Paint")).toString().trimmed();
    if (!named.isEmpty()) {
        if (QString program = executable(named); !program.isEmpty()) return {program, {}};
        return {{},
                QStringLiteral("The paint program \"%1\" named in Corvanta.ini ([Programs] Paint=) cannot be "
                               "found or started.")
                    .arg(named)};
    }
    for (const QString& name : defaults()) {
        if (QString program = executable(name); !program.isEmpty()) return {program, {}};
    }
    return {{},
            QStringLiteral("No paint program is installed. Install one of %1, or name one in Corvanta.ini "
                           "under [Programs] as Paint=.")
                .arg(defaults().join(QStringLiteral(", ")))};
}

} // namespace paint_program
