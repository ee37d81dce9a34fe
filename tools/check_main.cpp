// corvanta-check FOLDER: reads every page of FOLDER/Corvanta.mdb and every picture's bytes under the
// keys the program uses, and lists each damaged picture by ID and name.
// Exit status: 0 all is well, 1 something is damaged, 2 usage or the file cannot be opened.
#include "db/connection.h"
#include "db/damage_check.h"
#include "db/database_files.h"
#include "db/db_error.h"
#include "db/keys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

constexpr int kClean = 0, kDamaged = 1, kCannotCheck = 2;

void print(FILE* out, const QString& line) {
    std::fprintf(out, "%s\n", line.toLocal8Bit().constData());
}

QString openFailure(const db::DbError& e, const QString& folder, const QString& path) {
    switch (e.kind()) {
    case db::DbError::Kind::MissingFile:
        return QStringLiteral("%1 does not exist").arg(path);
    case db::DbError::Kind::WrongKeyOrNotDatabase:
        return QFileInfo::exists(db::files::keySettingsPath(folder))
                   ? QStringLiteral("%1 does not open with the picture key named in %2 (wrong key, or not a "
                                    "picture database)")
                         .arg(path, db::files::keySettingsPath(folder))
                   : QStringLiteral(
                         "%1 does not open with the built-in picture key (no %2; wrong key, or not a "
                         "picture database)")
                         .arg(path, db::files::keySettingsPath(folder));
    default:
        return QStringLiteral("%1 cannot be opened: %2").arg(path, e.description());
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 1 && (args[0] == QLatin1String("--version") || args[0] == QLatin1String("-v"))) {
        print(stdout, QStringLiteral("corvanta-check %1").arg(QStringLiteral(CORVANTA_VERSION)));
        return kClean;
    }
    if (args.size() == 1 && (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
        print(stdout,
              QStringLiteral("usage: corvanta-check FOLDER\n"
                             "Reads every page of FOLDER/Corvanta.mdb and every picture; lists each damaged "
                             "picture.\nExit status: 0 no damage, 1 damage found, 2 cannot check."));
        return kClean;
    }
    if (args.size() != 1 || args[0].startsWith(QLatin1Char('-'))) {
        print(stderr, QStringLiteral("usage: corvanta-check FOLDER"));
        return kCannotCheck;
    }
    const QString folder = QDir(args[0]).absolutePath();
    const QString path = db::files::pictureDatabasePath(folder);
    if (!QFileInfo(folder).isDir()) {
        print(stderr, QStringLiteral("corvanta-check: %1 is not a folder").arg(folder));
        return kCannotCheck;
    }

    std::shared_ptr<db::Connection> conn;
    try {
        conn = db::Connection::open(path, db::DatabaseKeys::load(folder).picture,
                                    db::Connection::Mode::ReadOnly);
    } catch (const db::DbError& e) {
        print(stderr, QStringLiteral("corvanta-check: ") + openFailure(e, folder, path));
        return kCannotCheck;
    }

    db::DamageReport report;
    try {
        report = db::checkForDamage(*conn);
    } catch (const db::DbError& e) {
        // Another program holds the file: nothing is known about damage.
        print(stderr,
              QStringLiteral("corvanta-check: %1 cannot be checked now: %2").arg(path, e.description()));
        return kCannotCheck;
    }
    for (const QString& problem : report.problems)
        print(stdout, QStringLiteral("damaged: %1").arg(problem));
    for (const db::DamagedPicture& p : report.pictures)
        print(stdout, p.name.isNull()
                          ? QStringLiteral("damaged picture: ID %1").arg(p.id)
                          : QStringLiteral("damaged picture: ID %1 \"%2\"").arg(p.id).arg(p.name));
    if (report.clean()) {
        print(stdout, QStringLiteral("%1: no damage found").arg(path));
        return kClean;
    }
    return kDamaged;
}
