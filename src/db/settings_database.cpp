#include "settings_database.h"

#include "connection.h"
#include "db_error.h"
#include "keys.h"

#include <QFileInfo>
#include <QSaveFile>

namespace db {

bool writeSettingsDatabaseIfMissing(const QString& path, const QByteArray& templateBytes, const QString& key) {
    if (QFileInfo::exists(path))
        return false;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(templateBytes) != templateBytes.size() || !out.commit())
        throw DbError(DbError::Kind::Other, QStringLiteral("Cannot write the settings database: %1").arg(path));
    if (key != DatabaseKeys::builtInSettingsKey()) {
        try {
            Connection::open(path, DatabaseKeys::builtInSettingsKey())->rekey(key);
        } catch (...) {
            QFile::remove(path);
            throw;
        }
    }
    return true;
}

} // namespace db
