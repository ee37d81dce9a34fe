#pragma once
// The keys of collections made before each had its own random key: the built-in passphrases, or the
// ones Corvanta.ini names. Read only to open such a collection until it moves to a key of its own.
#include "db/database_key.h"

#include <QString>

namespace db {

struct OlderKeys {
    // From <programFolder>/Corvanta.ini ([Database] PictureKey, SettingsKey) where it names them,
    // else the built-in values. Never logged or shown.
    static DatabaseKeys load(const QString& programFolder);
    // Whether Corvanta.ini names either key.
    static bool named(const QString& programFolder);
    // Takes the [Database] keys out of Corvanta.ini once the collection has a key of its own; the
    // rest of the file stays. False (logged) when the file could not be rewritten.
    static bool forget(const QString& programFolder);

    static QString builtInPictureKey();
    // The database template carries this one.
    static QString builtInSettingsKey();
};

} // namespace db
