// corvanta-copy FROM TO [--password-file FILE]: copies a whole collection, each side a folder or a
// server address (postgresql://...). Every picture is read back from TO and compared with FROM byte
// for byte; FROM is only read. Stopped, it goes on where it stopped when run again: an unfinished
// copy does not open in the program until it is finished.
// Exit status: 0 copied and checked, 1 the copy failed (what was copied is kept), 2 usage, or a side
// cannot be used (nothing written).
#include "collection_keys.h"
#include "tool_questions.h"

#include "db/collection_copy.h"
#include "db/database_files.h"
#include "db/db_error.h"
#include "db/file_store.h"
#include "db/key_file.h"
#include "db/pg_connection.h"
#include "db/private_files.h"
#include "db/schema.h"
#include "db/server_address.h"
#include "db/server_store.h"
#include "session/user_password.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kCopied = 0, kFailed = 1, kCannotCopy = 2;
using tool_keys::Refusal;

void print(FILE* out, const QString& line) {
    std::fprintf(out, "%s\n", line.toLocal8Bit().constData());
}

// The files the copy into a folder fills: they become the folder's picture database and key file once
// the copy is whole, so an unfinished copy opens nowhere.
QString unfinishedPath(const QString& folder) {
    return folder + QStringLiteral("/Corvanta.copying.mdb");
}
QString unfinishedKeyPath(const QString& folder) {
    return folder + QStringLiteral("/Corvanta.copying.key");
}

struct Source {
    std::shared_ptr<db::Store> store;
    std::optional<db::CollectionKey> key; // the collection's own key, kept by the copy; none: a new one
    db::GuardedBytes password;            // empty when the collection has none
};

// The owner's password checked against the record of a folder's collection.
bool opensRecord(const QString& record, const db::GuardedBytes& password) {
    const db::GuardedBytes::Read read(password);
    QString typed = QString::fromUtf8(read.chars(), qsizetype(read.size()));
    const bool match = user_password::verify(record, typed) != user_password::Check::NoMatch;
    db::wipe(typed.data(), std::size_t(typed.size()) * sizeof(QChar));
    return match;
}

Source openSource(const QString& side, bool toServer, const std::optional<QString>& passwordFile) {
    Source source;
    if (db::ServerAddress::isAddress(side)) {
        auto conn = db::PgConnection::open(db::ServerAddress::parse(side));
        const db::ServerHeader header = db::server_collection::readHeader(*conn);
        source.password = tool_keys::readPassword(passwordFile, conn->address().shown());
        source.key = db::ServerStore::unlock(header, source.password);
        if (!source.key)
            throw Refusal(QStringLiteral("the password does not open %1").arg(conn->address().shown()));
        source.store = db::ServerStore::open(std::move(conn), header, source.key->copy());
        return source;
    }
    const QString folder = QDir(side).absolutePath();
    const QString path = db::files::pictureDatabasePath(folder);
    if (!QFileInfo(path).isFile())
        throw Refusal(QStringLiteral("%1 holds no collection (no Corvanta.mdb)").arg(folder));
    tool_keys::Keys keys = tool_keys::open(folder, passwordFile);
    source.store = db::FileStore::open(path, keys.keys.picture, db::Connection::Mode::ReadOnly);
    source.key = std::move(keys.collectionKey);
    source.password = std::move(keys.password);
    // A key not sealed yet (a collection made before each had its own key, or one whose password the
    // program has not yet sealed it with): the record of the password is what the password is checked by.
    const QString record = source.password.empty()
                               ? source.store->readRow(db::Table::Options, 1).value().values[2].toString()
                               : QString();
    if (!record.isEmpty()) {
        source.password = tool_keys::readPassword(passwordFile, folder);
        if (!opensRecord(record, source.password))
            throw Refusal(QStringLiteral("the password does not open the collection in %1").arg(folder));
    }
    // The server would keep the collection's key sealed with the password: there must be one.
    if (toServer && source.password.empty())
        throw Refusal(
            QStringLiteral("the collection in %1 has no password, and a collection on a server always "
                           "has one: set a password in Change Password first; nothing was written")
                .arg(folder));
    return source;
}

struct Destination {
    std::shared_ptr<db::Store> store;
    // Makes the finished copy the collection at its place; runs once store has been let go.
    std::function<void()> finish;
    QString shown;
};

Destination openServerDestination(const QString& side, Source& source) {
    auto conn = db::PgConnection::open(db::ServerAddress::parse(side));
    const QString shown = conn->address().shown();
    if (db::server_collection::exists(*conn)) {
        const db::ServerHeader header =
            db::server_collection::readHeader(*conn, db::server_collection::Unfinished::Allowed);
        if (header.complete)
            throw Refusal(QStringLiteral("%1 holds a collection already; nothing was written").arg(shown));
        std::optional<db::CollectionKey> key = db::ServerStore::unlock(header, source.password);
        if (!key)
            throw Refusal(QStringLiteral("the password does not open the unfinished copy at %1").arg(shown));
        auto store = db::ServerStore::open(std::move(conn), header, std::move(*key));
        return {store, [store] { db::server_collection::markComplete(store->connection()); }, shown};
    }
    db::CollectionKey key = source.key ? source.key->copy() : db::CollectionKey::generate();
    auto store = db::ServerStore::create(std::move(conn), std::move(key), source.password,
                                         db::PasswordCost::standard(), db::ServerStore::Contents::Empty);
    return {store, [store] { db::server_collection::markComplete(store->connection()); }, shown};
}

// The key file of a copy into a folder: the source's key (or a new one) sealed with its password, or
// open when it has none.
db::KeyFile keyFileFor(const Source& source, std::optional<db::CollectionKey>& key) {
    key = source.key ? source.key->copy() : db::CollectionKey::generate();
    return source.password.empty() ? db::KeyFile::withOpenKey(key->copy())
                                   : db::KeyFile::sealed(*key, source.password, db::PasswordCost::standard());
}

// The key of the unfinished copy, whether or not its key file is in place yet.
db::CollectionKey unfinishedKey(const QString& folder, const Source& source) {
    const QString pending = unfinishedKeyPath(folder);
    std::optional<db::KeyFile> keyFile;
    if (QFile file(pending); file.open(QIODevice::ReadOnly)) {
        // An open key is in these bytes: they are wiped once read.
        QByteArray bytes = file.read(4096);
        try {
            keyFile = db::KeyFile::parse(bytes, pending);
        } catch (...) {
            db::wipe(bytes.data(), std::size_t(bytes.size()));
            throw;
        }
        db::wipe(bytes.data(), std::size_t(bytes.size()));
    } else {
        keyFile = db::KeyFile::read(folder);
    }
    if (!keyFile)
        throw Refusal(
            QStringLiteral("the unfinished copy in %1 has lost its key file; remove %2 to start anew")
                .arg(folder, unfinishedPath(folder)));
    std::optional<db::CollectionKey> key = keyFile->unlock(source.password);
    if (!key)
        throw Refusal(QStringLiteral("the password does not open the unfinished copy in %1").arg(folder));
    return std::move(*key);
}

Destination openFolderDestination(const QString& side, const Source& source) {
    const QString folder = QDir(side).absolutePath();
    if (!QDir().mkpath(folder)) throw Refusal(QStringLiteral("the folder %1 cannot be made").arg(folder));
    db::private_files::tighten(folder);
    const QString path = db::files::pictureDatabasePath(folder);
    if (QFileInfo::exists(path))
        throw Refusal(QStringLiteral("%1 holds a collection already; nothing was written").arg(folder));
    const QString unfinished = unfinishedPath(folder);
    const QString pendingKey = unfinishedKeyPath(folder);
    std::optional<db::CollectionKey> key;
    try {
        if (QFileInfo::exists(unfinished)) {
            key = unfinishedKey(folder, source);
        } else {
            if (QFileInfo::exists(db::files::keyFilePath(folder)))
                throw Refusal(
                    QStringLiteral("%1 holds the key file of another collection; nothing was written")
                        .arg(folder));
            QByteArray bytes = keyFileFor(source, key).bytes();
            db::private_files::replaceWhole(pendingKey, bytes);
            db::wipe(bytes.data(), std::size_t(bytes.size()));
            db::schema::writeNewDatabase(unfinished, key->databaseKeys().picture);
        }
    } catch (const db::KeyFileError& e) {
        throw Refusal(QStringLiteral("the key file cannot be used: %1").arg(e.description()));
    }
    return {db::FileStore::open(unfinished, key->databaseKeys().picture),
            [unfinished, pendingKey, path, folder] {
                // The key file goes in place first: until the database follows, the folder holds no
                // collection the program would open.
                db::private_files::syncToDisk(unfinished, false);
                if (QFileInfo::exists(pendingKey))
                    db::private_files::renameOver(pendingKey, db::files::keyFilePath(folder));
                db::private_files::renameOver(unfinished, path);
            },
            folder};
}

QString megabytes(qint64 bytes) {
    return QString::number(double(bytes) / 1e6, 'f', 1);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const QString usage = QStringLiteral("usage: corvanta-copy FROM TO [--password-file FILE]");
    if (tool_questions::answered(
            args, "corvanta-copy",
            usage + QStringLiteral("\nCopies a whole collection; FROM and TO are each a folder or a server address "
                                   "(postgresql://...).\nEvery picture is compared with its source byte for byte; "
                                   "FROM is only read. Run again after an interruption, it goes on where it "
                                   "stopped.\nThe password is asked on the terminal or read from FILE.\nExit "
                                   "status: 0 copied, 1 the copy failed (run again to go on), 2 nothing copied.")))
        return kCopied;
    std::optional<QString> passwordFile;
    try {
        passwordFile = tool_keys::takePasswordFile(args);
    } catch (const Refusal& e) {
        print(stderr, QStringLiteral("corvanta-copy: ") + e.text());
        return kCannotCopy;
    }
    if (args.size() != 2 || args[0].startsWith(QLatin1Char('-')) || args[1].startsWith(QLatin1Char('-'))) {
        print(stderr, usage);
        return kCannotCopy;
    }
    if (!db::ServerAddress::isAddress(args[0]) && !db::ServerAddress::isAddress(args[1]) &&
        QDir(args[0]).absolutePath() == QDir(args[1]).absolutePath()) {
        print(stderr, QStringLiteral("corvanta-copy: FROM and TO are the same folder"));
        return kCannotCopy;
    }

    Source source;
    Destination destination;
    try {
        source = openSource(args[0], db::ServerAddress::isAddress(args[1]), passwordFile);
        destination = db::ServerAddress::isAddress(args[1]) ? openServerDestination(args[1], source)
                                                            : openFolderDestination(args[1], source);
    } catch (const Refusal& e) {
        print(stderr, QStringLiteral("corvanta-copy: ") + e.text());
        return kCannotCopy;
    } catch (const db::DbError& e) {
        print(stderr, QStringLiteral("corvanta-copy: ") + e.description());
        return kCannotCopy;
    }

    // One line that grows on a terminal; a line per picture where the output is kept.
    const bool terminal = ::isatty(STDERR_FILENO) != 0;
    try {
        const db::CopyProgress done =
            db::copyCollection(*source.store, *destination.store, [&](const db::CopyProgress& p) {
                std::fprintf(stderr, "%s%d of %d pictures (%s MB)%s", terminal ? "\r" : "", p.done, p.total,
                             qPrintable(megabytes(p.bytes)), terminal ? "" : "\n");
                std::fflush(stderr);
            });
        if (terminal) std::fprintf(stderr, "\n");
        destination.store.reset();
        destination.finish();
        print(stdout,
              QStringLiteral("Copied %1 pictures (%2 MB) to %3, each compared with its source byte for byte; "
                             "%4 of them were there from an earlier run.")
                  .arg(done.total)
                  .arg(megabytes(done.bytes), destination.shown)
                  .arg(done.total - done.copied));
        return kCopied;
    } catch (const db::DbError& e) {
        print(stderr,
              QStringLiteral("corvanta-copy: %1\nWhat was copied is kept: run corvanta-copy again to go on.")
                  .arg(e.description()));
        return kFailed;
    }
}
