// Test helper: compacts FOLDER's picture database under the key of its key file and kills itself with
// SIGKILL when it reaches point N of the compaction (0: never), a point every STEP SQLite
// instructions; then prints how many points it passed.
#include "db/compaction.h"
#include "db/db_error.h"
#include "db/key_file.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) return 2;
    const long killAt = args[2].toLong();
    long passed = 0;
    db::CompactionProbe probe;
    probe.instructionsPerPoint = args[3].toInt();
    probe.atPoint = [&] {
        if (++passed == killAt) std::raise(SIGKILL);
        return true;
    };
    try {
        const db::DatabaseKeys keys = db::KeyFile::read(args[1])->unlock()->databaseKeys();
        db::compactPictureDatabase(args[1], keys.picture, probe);
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
    std::printf("%ld\n", passed);
    return 0;
}
