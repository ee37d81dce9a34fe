#include "keys.h"

#include "database_files.h"
#include "db_log.h"
#include "private_files.h"

#include <QFileInfo>
#include <QSettings>

namespace db {

namespace {
const QString kPictureKey = QStringLiteral("Database/PictureKey");
const QString kSettingsKey = QStringLiteral("Database/SettingsKey");

// An unquoted comma makes the ini reader split the value into a list; the key is still the one named.
QString keyText(const QSettings& ini, const QString& name) {
    const QVariant v = ini.value(name);
    return v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(',')) : v.toString();
}
} // namespace

QString OlderKeys::builtInPictureKey() {
    // Built from constants of the program so every run derives the same text.
    const quint64 a = 48271, b = 2147483647ULL, c = 16807;
    return QString::number((a * c) % b + a * 92821ULL);
}

QString OlderKeys::builtInSettingsKey() {
    const quint64 picture = builtInPictureKey().toULongLong();
    return QString::number(picture * 3ULL + 69621ULL);
}

DatabaseKeys OlderKeys::load(const QString& programFolder) {
    const QSettings ini(files::keySettingsPath(programFolder), QSettings::IniFormat);
    const QString picture = keyText(ini, kPictureKey);
    const QString settings = keyText(ini, kSettingsKey);
    return {DatabaseKey::passphrase(picture.isEmpty() ? builtInPictureKey() : picture),
            DatabaseKey::passphrase(settings.isEmpty() ? builtInSettingsKey() : settings)};
}

bool OlderKeys::named(const QString& programFolder) {
    const QSettings ini(files::keySettingsPath(programFolder), QSettings::IniFormat);
    return ini.contains(kPictureKey) || ini.contains(kSettingsKey);
}

bool OlderKeys::forget(const QString& programFolder) {
    if (!named(programFolder)) return true;
    const QString path = files::keySettingsPath(programFolder);
    QSettings ini(path, QSettings::IniFormat);
    ini.remove(QStringLiteral("Database"));
    ini.sync();
    if (ini.status() != QSettings::NoError) {
        qCWarning(lcDb).noquote() << "cannot take the earlier keys out of" << path;
        return false;
    }
    // The file may still hold other settings; it stays the owner's alone.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

} // namespace db
