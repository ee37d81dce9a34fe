// corvanta-key FOLDER [--settings] [--password-file FILE]: prints the collection's recovery key, the raw
// key of FOLDER/Corvanta.mdb (--settings: of FOLDER/Settings.mdb) as 64 hex digits, after the owner's
// password when one is set. With it and the cipher settings in the README, the sqlcipher tool opens the
// file without the program. Exit status: 0 printed, 2 usage or no key can be given.
#include "collection_keys.h"
#include "tool_questions.h"

#include "db/connection.h"
#include "db/database_files.h"
#include "db/db_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

constexpr int kPrinted = 0, kRefused = 2;
const char* const kUsage = "usage: corvanta-key FOLDER [--settings] [--password-file FILE]\n";

int refuse(const QString& text) {
    std::fprintf(stderr, "corvanta-key: %s\n", text.toLocal8Bit().constData());
    return kRefused;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (tool_questions::answered(args, "corvanta-key",
                                 QLatin1String(kUsage) +
                                     QStringLiteral("Prints the recovery key of the collection in FOLDER: the raw "
                                                    "key of Corvanta.mdb (--settings: of Settings.mdb) as 64 hex "
                                                    "digits.\nThe password, when one is set, is asked on the "
                                                    "terminal or read from FILE.\n")))
        return kPrinted;
    std::optional<QString> passwordFile;
    try {
        passwordFile = tool_keys::takePasswordFile(args);
    } catch (const tool_keys::Refusal& e) {
        return refuse(e.text());
    }
    const bool settings = args.removeAll(QStringLiteral("--settings")) > 0;
    if (args.size() != 1 || args[0].startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "%s", kUsage);
        return kRefused;
    }
    const QString folder = QDir(args[0]).absolutePath();
    if (!QFileInfo(folder).isDir()) return refuse(QStringLiteral("%1 is not a folder").arg(folder));

    tool_keys::Keys keys;
    try {
        keys = tool_keys::open(folder, passwordFile);
    } catch (const tool_keys::Refusal& e) {
        return refuse(e.text());
    }
    if (!keys.fromKeyFile)
        return refuse(
            QStringLiteral("%1 has no key file: it was made by an earlier build and opens with the keys "
                           "of Corvanta.ini or the built-in ones; it gets a key of its own when a "
                           "password is set in Corvanta")
                .arg(folder));
    const QString path =
        settings ? db::files::settingsDatabasePath(folder) : db::files::pictureDatabasePath(folder);
    const db::DatabaseKey& key = settings ? keys.keys.settings : keys.keys.picture;
    // Only a key that opens the file is worth writing down.
    if (QFileInfo::exists(path)) {
        try {
            db::Connection::open(path, key, db::Connection::Mode::ReadOnly);
        } catch (const db::DbError& e) {
            return refuse(QStringLiteral("the key does not open %1: %2").arg(path, e.description()));
        }
    }
    const db::GuardedBytes digits = key.hexDigits();
    {
        const db::GuardedBytes::Read r(digits);
        std::fwrite(r.chars(), 1, r.size(), stdout);
    }
    std::fputc('\n', stdout);
    return kPrinted;
}
