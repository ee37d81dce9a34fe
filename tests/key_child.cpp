// Test helper that kills itself with SIGKILL in the middle of writing a collection's files:
//   key_child move FOLDER N STEP: moves FOLDER's older collection to a key of its own, sealed with the
//     password "pw" at the least cost; dies at point N of the move (0: never), a point every STEP
//     SQLite instructions, and prints how many points it passed.
//   key_child settings FOLDER: writes FOLDER's settings database under the key of its key file and
//     dies between writing it and renaming it into place.
#include "db/collection_key.h"
#include "db/collection_move.h"
#include "db/database_files.h"
#include "db/db_error.h"
#include "db/key_file.h"
#include "db/keys.h"
#include "db/settings_database.h"

#include <QCoreApplication>
#include <QFile>
#include <csignal>
#include <cstdio>

namespace {

int move(const QString& folder, long killAt, int step) {
    long passed = 0;
    db::WorkProbe probe;
    probe.instructionsPerPoint = step;
    probe.atPoint = [&] {
        if (++passed == killAt) std::raise(SIGKILL);
        return true;
    };
    const db::DatabaseKeys older = db::OlderKeys::load(folder);
    const db::CollectionKey key = db::CollectionKey::generate();
    const db::KeyFile file =
        db::KeyFile::sealed(key, db::GuardedBytes::utf8("pw"), db::PasswordCost::least());
    db::MoveRequest request;
    request.folder = folder;
    request.oldKeys = &older;
    request.newKey = &key;
    request.keyFile = &file;
    db::moveToCollectionKey(request, probe);
    std::printf("%ld\n", passed);
    return 0;
}

int settings(const QString& folder, const QString& templatePath) {
    QFile templ(templatePath);
    if (!templ.open(QIODevice::ReadOnly)) return 2;
    const db::DatabaseKeys keys = db::KeyFile::read(folder)->unlock()->databaseKeys();
    db::writeSettingsDatabaseIfMissing(db::files::settingsDatabasePath(folder), templ.readAll(),
                                       keys.settings, [] { std::raise(SIGKILL); });
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() == 5 && args[1] == QLatin1String("move"))
            return move(args[2], args[3].toLong(), args[4].toInt());
        if (args.size() == 4 && args[1] == QLatin1String("settings")) return settings(args[2], args[3]);
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
    return 2;
}
