#pragma once
// The keys of the two encrypted database files.
#include <QString>

namespace db {

struct DatabaseKeys {
    QString picture;
    QString settings;

    // From <programFolder>/Corvanta.ini ([Database] PictureKey, SettingsKey) where it names them,
    // else the built-in values. Never logged or shown.
    static DatabaseKeys load(const QString& programFolder);
    static QString builtInPictureKey();
    static QString builtInSettingsKey();
};

} // namespace db
