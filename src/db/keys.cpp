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

namespace {
// An unquoted comma makes the ini reader split the value into a list; the key is still the one named.
QString keyText(const QSettings& ini, const QString& name) {
    const QVariant v = ini.value(name);
    return v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(',')) : v.toString();
}
} // namespace

DatabaseKeys DatabaseKeys::load(const QString& programFolder) {
    DatabaseKeys keys{builtInPictureKey(), builtInSettingsKey()};
    QSettings ini(files::keySettingsPath(programFolder), QSettings::IniFormat);
    const QString picture = keyText(ini, QStringLiteral("Database/PictureKey"));
    const QString settings = keyText(ini, QStringLiteral("Database/SettingsKey"));
    if (!picture.isEmpty())
        keys.picture = picture;
    if (!settings.isEmpty())
        keys.settings = settings;
    return keys;
}

} // namespace db
