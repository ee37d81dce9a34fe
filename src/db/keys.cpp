#include "keys.h"

#include "database_files.h"

#include <QSettings>

namespace db {

QString DatabaseKeys::builtInPictureKey() {
    // Built from constants of the program so every run derives the same text.
    const quint64 a = 48271, b = 2147483647ULL, c = 16807;
    return QString::number((a * c) % b + a * 92821ULL);
}

QString DatabaseKeys::builtInSettingsKey() {
    const quint64 picture = builtInPictureKey().toULongLong();
    return QString::number(picture * 3ULL + 69621ULL);
}

DatabaseKeys DatabaseKeys::load(const QString& programFolder) {
    DatabaseKeys keys{builtInPictureKey(), builtInSettingsKey()};
    QSettings ini(files::keySettingsPath(programFolder), QSettings::IniFormat);
    const QString picture = ini.value(QStringLiteral("Database/PictureKey")).toString();
    const QString settings = ini.value(QStringLiteral("Database/SettingsKey")).toString();
    if (!picture.isEmpty())
        keys.picture = picture;
    if (!settings.isEmpty())
        keys.settings = settings;
    return keys;
}

} // namespace db
