#pragma once
// Names of the program's files in its folder.
#include <QString>

namespace db::files {

inline QString pictureDatabasePath(const QString& folder) { return folder + QStringLiteral("/Corvanta.mdb"); }
inline QString settingsDatabasePath(const QString& folder) { return folder + QStringLiteral("/Settings.mdb"); }
inline QString compactedCopyPath(const QString& folder) { return folder + QStringLiteral("/PicturesC.mdb"); }
// The program's own settings, and the keys of a collection made before each had its own key.
inline QString keySettingsPath(const QString& folder) { return folder + QStringLiteral("/Corvanta.ini"); }
// The collection's key, sealed with the owner's password when one is set.
inline QString keyFilePath(const QString& folder) { return folder + QStringLiteral("/Corvanta.key"); }

} // namespace db::files
