#pragma once
// Names of the program's files in its folder.
#include <QString>

namespace db::files {

inline QString pictureDatabasePath(const QString& folder) { return folder + QStringLiteral("/Corvanta.mdb"); }
inline QString settingsDatabasePath(const QString& folder) { return folder + QStringLiteral("/Settings.mdb"); }
inline QString compactedCopyPath(const QString& folder) { return folder + QStringLiteral("/PicturesC.mdb"); }
inline QString keySettingsPath(const QString& folder) { return folder + QStringLiteral("/Corvanta.ini"); }

} // namespace db::files
