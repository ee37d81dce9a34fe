// corvanta-check FOLDER [--password-file FILE]: reads every page of FOLDER/Corvanta.mdb and every
// picture's bytes under the collection's key (after the owner's password when one is set), and lists
// each damaged picture by ID and name.
// corvanta-check URL [--password-file FILE]: reads every value of the collection on the server and
// lists each picture whose values fail their check (altered, or moved from another record).
// Exit status: 0 all is well, 1 something is damaged, 2 usage or the collection cannot be opened.
#include "collection_keys.h"
#include "tool_questions.h"

#include "db/connection.h"
#include "db/damage_check.h"
#include "db/database_files.h"
#include "db/db_error.h"
#include "db/pg_connection.h"
#include "db/server_address.h"
#include "db/server_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

// main returns only these three values. kClean is also returned after tool_questions::answered has
// dealt with the arguments, and kCannotCheck covers every case where nothing is known about
// damage.
constexpr int kClean = 0, kDamaged = 1, kCannotCheck = 2;

// The text is converted to the local 8-bit encoding, and each message is written as exactly one
// line.
void print(FILE* out, const QString& line) {
    std::fprintf(out, "%s\n", line.toLocal8Bit().constData());
}

// The open error is turned into a sentence. For a wrong key it names where the key came from: the
// key file when fromKeyFile, otherwise the key settings file if one exists, otherwise the built-in
// key.
QString openFailure(const db::DbError& e, const QString& folder, const QString& path, bool fromKeyFile) {
    switch (e.kind()) {
    case db::DbError::Kind::MissingFile:
        return QStringLiteral("%1 does not exist").arg(path);
    case db::DbError::Kind::WrongKeyOrNotDatabase:
        if (fromKeyFile)
            return QStringLiteral("%1 does not open with the key of %2 (a key file of another collection, or "
                                  "not a picture database)")
                .arg(path, db::files::keyFilePath(folder));
        // For example, with no key file and no key settings file, the message says the built-in
        // picture key did not open the database.
        return QFileInfo::exists(db::files::keySettingsPath(folder))
                   ? QStringLiteral("%1 does not open with the picture key named in %2 (wrong key, or not a "
                                    "picture database)")
                         .arg(path, db::files::keySettingsPath(folder))
                   : QStringLiteral(
                         "%1 does not open with the built-in picture key (no %2; wrong key, or not a "
                         "picture database)")
                         .arg(path, db::files::keySettingsPath(folder));
    default:
        // Every other kind of error falls back to the error's own description.
        return QStringLiteral("%1 cannot be opened: %2").arg(path, e.description());
    }
}

// Lists what the report found; the exit status.
int list(const db::DamageReport& report, const QString& what) {
    // The report's problems are printed before its pictures, one "damaged:" line each.
    for (const QString& problem : report.problems)
        print(stdout, QStringLiteral("damaged: %1").arg(problem));
    // A picture with a null name shows only its ID, for example "damaged picture: ID 7".
    for (const db::DamagedPicture& p : report.pictures)
        print(stdout, p.name.isNull()
                          ? QStringLiteral("damaged picture: ID %1").arg(p.id)
                          : QStringLiteral("damaged picture: ID %1 \"%2\"").arg(p.id).arg(p.name));
    // The "no damage found" line appears only for a clean report. Otherwise the damage lines are
    // the whole output and the status is 1.
    if (report.clean()) {
        print(stdout, QStringLiteral("%1: no damage found").arg(what));
        return kClean;
    }
    return kDamaged;
}

// The steps run in order: connect, read the header, read a password, then unlock the key from the
// header. A password that fails stops with status 2 before any value is read.
int checkServer(const QString& url, const std::optional<QString>& passwordFile) {
    try {
        auto conn = db::PgConnection::open(db::ServerAddress::parse(url));
        const QString shown = conn->address().shown();
        const db::ServerHeader header = db::server_collection::readHeader(*conn);
        // A password is read for every server check, from the named file or the terminal, and the
        // prompt names the address as shown.
        std::optional<db::CollectionKey> key =
            db::ServerStore::unlock(header, tool_keys::readPassword(passwordFile, shown));
        if (!key) {
            print(stderr, QStringLiteral("corvanta-check: the password does not open %1").arg(shown));
            return kCannotCheck;
        }
        // The connection and the key are moved into the store, which then reads and checks every
        // value.
        const auto store = db::ServerStore::open(std::move(conn), header, std::move(*key));
        return list(store->checkForDamage(), shown);
    } catch (const tool_keys::Refusal& e) {
        print(stderr, QStringLiteral("corvanta-check: ") + e.text());
    } catch (const db::DbError& e) {
        print(stderr, QStringLiteral("corvanta-check: ") + e.description());
    }
    return kCannotCheck;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The program's own name is dropped, so args holds only what the user typed.
    QStringList args = app.arguments().mid(1);
    if (tool_questions::answered(
            args, "corvanta-check",
            QStringLiteral("usage: corvanta-check FOLDER | URL [--password-file FILE]\n"
                           "Reads every page of FOLDER/Corvanta.mdb and every picture, or every value of the "
                           "collection on the server at URL (postgresql://...); lists each damaged picture.\n"
                           "The password, when one is set, is asked on the terminal or read from FILE.\n"
                           "Exit status: 0 no damage, 1 damage found, 2 cannot check.")))
        return kClean;
    std::optional<QString> passwordFile;
    try {
        // The option and its file name are taken out before the count check, so "FOLDER
        // --password-file F" leaves exactly one argument.
        passwordFile = tool_keys::takePasswordFile(args);
    } catch (const tool_keys::Refusal& e) {
        print(stderr, QStringLiteral("corvanta-check: ") + e.text());
        return kCannotCheck;
    }
    // Any leftover option, for example "--verbose", or two paths prints the usage line and gives
    // status 2.
    if (args.size() != 1 || args[0].startsWith(QLatin1Char('-'))) {
        print(stderr, QStringLiteral("usage: corvanta-check FOLDER | URL [--password-file FILE]"));
        return kCannotCheck;
    }
    // A server address is recognised first and never goes through the folder steps below.
    if (db::ServerAddress::isAddress(args[0]))
        return checkServer(args[0], passwordFile);
    const QString folder = QDir(args[0]).absolutePath();
    const QString path = db::files::pictureDatabasePath(folder);
    // The folder is checked before the keys are read, so a mistyped folder never asks for a
    // password.
    if (!QFileInfo(folder).isDir()) {
        print(stderr, QStringLiteral("corvanta-check: %1 is not a folder").arg(folder));
        return kCannotCheck;
    }

    tool_keys::Keys keys;
    try {
        // Reading the keys may settle a stopped move and ask for the password.
        keys = tool_keys::open(folder, passwordFile);
    } catch (const tool_keys::Refusal& e) {
        print(stderr, QStringLiteral("corvanta-check: ") + e.text());
        return kCannotCheck;
    }
    std::shared_ptr<db::Connection> conn;
    try {
        // The database is opened read-only, so the check writes nothing.
        conn = db::Connection::open(path, keys.keys.picture, db::Connection::Mode::ReadOnly);
    } catch (const db::DbError& e) {
        print(stderr, QStringLiteral("corvanta-check: ") + openFailure(e, folder, path, keys.fromKeyFile));
        return kCannotCheck;
    }

    db::DamageReport report;
    try {
        // A database error at this point means the check could not finish, so the result is status
        // 2 and not "damaged".
        report = db::checkForDamage(*conn);
    } catch (const db::DbError& e) {
        // Another program holds the file: nothing is known about damage.
        print(stderr,
              QStringLiteral("corvanta-check: %1 cannot be checked now: %2").arg(path, e.description()));
        return kCannotCheck;
    }
    // The full path is named in the "no damage found" line.
    return list(report, path);
}
