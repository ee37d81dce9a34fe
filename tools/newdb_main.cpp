// corvanta-newdb FOLDER: writes a new empty collection into FOLDER: a random key of its own in
// Corvanta.key (no password yet) and the picture database Corvanta.mdb encrypted with it, both
// owner-only, the folder made private to its owner.
// corvanta-newdb --template FILE: writes the database template (built-in settings key) carried by the
// program.
#include "tool_questions.h"

#include "db/collection_key.h"
#include "db/database_files.h"
#include "db/db_error.h"
#include "db/key_file.h"
#include "db/keys.h"
#include "db/private_files.h"
#include "db/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

const char* const kUsage = "usage: corvanta-newdb FOLDER\n       corvanta-newdb --template FILE\n";

int refuse(const QString& text) {
    std::fprintf(stderr, "corvanta-newdb: %s\n", qPrintable(text));
    return 1;
}

int writeCollection(const QString& folder) {
    const QString database = db::files::pictureDatabasePath(folder);
    const QString keyFile = db::files::keyFilePath(folder);
    for (const QString& path : {database, keyFile})
        if (QFileInfo::exists(path))
            return refuse(QStringLiteral("%1 exists already; nothing written").arg(path));
    db::private_files::tighten(folder);
    const db::CollectionKey key = db::CollectionKey::generate();
    try {
        db::KeyFile::withOpenKey(key.copy()).write(folder);
    } catch (const db::DbError& e) {
        return refuse(e.description());
    }
    try {
        db::schema::writeNewDatabase(database, key.databaseKeys().picture);
    } catch (const db::DbError& e) {
        // A key without its database protects nothing.
        QFile::remove(keyFile);
        return refuse(e.description());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (tool_questions::answered(args, "corvanta-newdb", QLatin1String(kUsage))) return 0;
    if (args.size() == 2 && args[0] == QLatin1String("--template")) {
        if (QFileInfo::exists(args[1]))
            return refuse(QStringLiteral("%1 exists already; nothing written").arg(args[1]));
        try {
            db::schema::writeNewDatabase(args[1],
                                         db::DatabaseKey::passphrase(db::OlderKeys::builtInSettingsKey()));
        } catch (const db::DbError& e) {
            return refuse(e.description());
        }
        return 0;
    }
    if (args.size() == 1 && !args[0].startsWith(QLatin1Char('-')))
        return writeCollection(QDir(args[0]).absolutePath());
    std::fprintf(stderr, "%s", kUsage);
    return 2;
}
