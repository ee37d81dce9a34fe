#pragma once
// The settings database is written from the database template whenever it is missing.
#include <QByteArray>
#include <QString>

namespace db {

// Writes templateBytes to path when no file is there; a key other than the built-in one (which the
// template carries) is applied afterwards. Returns true when the file was written. Throws DbError.
bool writeSettingsDatabaseIfMissing(const QString& path, const QByteArray& templateBytes, const QString& key);

} // namespace db
