#include "settings_database.h"

#include "connection.h"
#include "database_key.h"
#include "db_error.h"
#include "keys.h"
#include "private_files.h"

#include <QFile>
#include <QFileInfo>

namespace db {

bool writeSettingsDatabaseIfMissing(const QString& path, const QByteArray& templateBytes,
                                    const DatabaseKey& key, const std::function<void()>& beforeRename) {
    if (QFileInfo::exists(path)) return false;
    // A pending file left by a run that was stopped is never taken, nor its journal rolled into the
    // new one: both go first.
    const QString pending = private_files::pendingPath(path);
    const auto removePending = [&] {
        QFile::remove(pending + QStringLiteral("-journal"));
        QFile::remove(pending);
    };
    removePending();
    try {
        private_files::writePending(path, templateBytes);
        const DatabaseKey templateKey = DatabaseKey::passphrase(OlderKeys::builtInSettingsKey());
        if (key.isRaw() || !(key.text() == templateKey.text())) {
            Connection::open(pending, templateKey)->rekey(key);
            private_files::syncToDisk(pending, false);
        }
        if (beforeRename) beforeRename();
        private_files::renameOver(pending, path);
    } catch (...) {
        removePending();
        throw;
    }
    return true;
}

} // namespace db
