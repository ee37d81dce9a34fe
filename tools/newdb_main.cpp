// corvanta-newdb FOLDER: writes a new empty picture database FOLDER/Corvanta.mdb.
// corvanta-newdb --template FILE: writes the database template (settings key) carried by the program.
#include "db/database_files.h"
#include "db/db_error.h"
#include "db/keys.h"
#include "db/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {
const char* const kUsage = "usage: corvanta-newdb FOLDER\n       corvanta-newdb --template FILE\n";
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString path, key;
    if (args.size() == 1 && (args[0] == QLatin1String("--version") || args[0] == QLatin1String("-v"))) {
        std::printf("corvanta-newdb %s\n", CORVANTA_VERSION);
        return 0;
    }
    if (args.size() == 1 && (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
        std::printf("%s", kUsage);
        return 0;
    }
    if (args.size() == 2 && args[0] == QLatin1String("--template")) {
        path = args[1];
        key = db::DatabaseKeys::builtInSettingsKey();
    } else if (args.size() == 1 && !args[0].startsWith(QLatin1Char('-'))) {
        const QString folder = QDir(args[0]).absolutePath();
        path = db::files::pictureDatabasePath(folder);
        key = db::DatabaseKeys::load(folder).picture;
    } else {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    if (QFileInfo::exists(path)) {
        std::fprintf(stderr, "corvanta-newdb: %s exists already; nothing written\n", qPrintable(path));
        return 1;
    }
    try {
        db::schema::writeNewDatabase(path, key);
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "corvanta-newdb: %s\n", qPrintable(e.description()));
        return 1;
    }
    return 0;
}
