#pragma once
// The settings database is written from the database template whenever it is missing.
#include <QByteArray>
#include <QString>
#include <functional>

namespace db {

class DatabaseKey;

// Writes templateBytes (under the built-in settings key) to path when no file is there, re-encrypted
// with key: the file is made whole under its key beside path and then renamed into place, so path is
// never a file no key opens. beforeRename: what tests do at that moment. Returns true when the file
// was written. Throws DbError.
bool writeSettingsDatabaseIfMissing(const QString& path, const QByteArray& templateBytes,
                                    const DatabaseKey& key, const std::function<void()>& beforeRename = {});

} // namespace db
