// Test helper: compacts FOLDER's picture database under KEY and kills itself with SIGKILL when it
// reaches point N of the compaction (0: never), a point every STEP SQLite instructions; then prints
// how many points it passed.
#include "db/compaction.h"
#include "db/db_error.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) return 2;
    const long killAt = args[3].toLong();
    long passed = 0;
    db::CompactionProbe probe;
    probe.instructionsPerPoint = args[4].toInt();
    probe.atPoint = [&] {
        if (++passed == killAt) std::raise(SIGKILL);
        return true;
    };
    try {
        db::compactPictureDatabase(args[1], args[2], probe);
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
    std::printf("%ld\n", passed);
    return 0;
}
