#include "connection.h"

#include "db_error.h"
#include "database_key.h"
#include "db_log.h"
#include "private_files.h"
#include "schema.h"

#include <QFileInfo>
#include <sqlcipher/sqlite3.h>

namespace db {

namespace {
QString lastMessage(sqlite3* db) { return QString::fromUtf8(sqlite3_errmsg(db)); }
} // namespace

Connection::Connection(sqlite3* db, QString path) : db_(db), path_(std::move(path)) {}

Connection::~Connection() { sqlite3_close_v2(db_); }

std::shared_ptr<Connection> Connection::open(const QString& path, const DatabaseKey& key, Mode mode) {
    const bool exists = QFileInfo(path).isFile();
    if (mode != Mode::CreateNew && !exists) throw DbError::fromSqlite(SQLITE_CANTOPEN, path);
    if (mode == Mode::CreateNew && QFileInfo::exists(path))
        throw DbError(DbError::Kind::Other, QStringLiteral("File already exists: %1").arg(path));
    // An empty file is an empty database; made here, it is private from its first byte, and the
    // journals SQLite makes beside it take its rights.
    if (mode == Mode::CreateNew) private_files::createEmpty(path);

    sqlite3* raw = nullptr;
    const int flags = mode == Mode::ReadOnly    ? SQLITE_OPEN_READONLY
                      : mode == Mode::CreateNew ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                                : SQLITE_OPEN_READWRITE;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags, nullptr);
    std::shared_ptr<Connection> conn(new Connection(raw, path));
    if (rc != SQLITE_OK)
        throw DbError::fromSqlite(rc == SQLITE_CANTOPEN ? SQLITE_CANTOPEN : rc, path);
    sqlite3_extended_result_codes(raw, 1);
    // An outside reader (a backup, the sqlcipher tool) may hold a lock for a moment.
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);

    {
        const GuardedBytes::Read k(key.text());
        if (sqlite3_key(raw, k.chars(), int(k.size())) != SQLITE_OK) conn->fail(sqlite3_extended_errcode(raw));
    }
    conn->pinCipherSettings("main");
    // Reading the schema is the first access that decrypts: a wrong key fails here.
    conn->exec("SELECT count(*) FROM sqlite_master");
    conn->opened_ = true;
    if (mode != Mode::ReadOnly) conn->exec("PRAGMA foreign_keys = ON");
    if (mode == Mode::OpenExisting) {
        try {
            schema::upgrade(*conn);
        } catch (const DbError& e) {
            // A file the user may only read still opens for reading; it is brought up to date later.
            if ((e.sqliteCode() & 0xff) != SQLITE_READONLY) throw;
            qCWarning(lcDb) << "a read-only database was left in its earlier design";
        }
    }
    return conn;
}

void Connection::pinCipherSettings(const char* schema) {
    // SQLCipher 4 changed every default below; cipher_compatibility resets the others, so it comes
    // first. SQLCipher 3 knows neither it nor the two algorithm pragmas: there an unknown pragma does
    // nothing, and its defaults are these values already.
    const QByteArray s(schema);
    const QByteArray settings[] = {
        "PRAGMA " + s + ".cipher_compatibility = 3",
        "PRAGMA " + s + ".cipher_page_size = " + QByteArray::number(kCipherPageSize),
        "PRAGMA " + s + ".kdf_iter = " + QByteArray::number(kKdfIterations),
        "PRAGMA " + s + ".cipher_hmac_algorithm = HMAC_SHA1",
        "PRAGMA " + s + ".cipher_kdf_algorithm = PBKDF2_HMAC_SHA1",
    };
    for (const QByteArray& sql : settings)
        exec(sql.constData());
}

void Connection::exec(const char* sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        fail(sqlite3_extended_errcode(db_));
}

void Connection::rekey(const DatabaseKey& newKey) {
    const GuardedBytes::Read k(newKey.text());
    if (sqlite3_rekey(db_, k.chars(), int(k.size())) != SQLITE_OK) fail(sqlite3_extended_errcode(db_));
}

qint64 Connection::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }

void Connection::fail(int code) const {
    if ((code & 0xff) == SQLITE_NOTADB) {
        if (opened_) throw DbError::damaged(lastMessage(db_), code);
        throw DbError::fromSqlite(SQLITE_NOTADB, path_);
    }
    throw DbError::fromSqlite(code, lastMessage(db_));
}

Transaction::Transaction(Connection& c, Locks locks) : conn_(c) {
    conn_.exec(locks == Locks::AllAtOnce ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
}

Transaction::~Transaction() {
    if (!done_)
        sqlite3_exec(conn_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
    conn_.exec("COMMIT");
    done_ = true;
}

CheckedRead::CheckedRead(Connection& c) : conn_(c) {
    if (sqlite3_get_autocommit(conn_.handle())) {
        conn_.exec("BEGIN");
        began_ = true;
    }
}

CheckedRead::~CheckedRead() {
    if (began_ && sqlite3_exec(conn_.handle(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        qCWarning(lcDb) << "ending a checked read failed:" << sqlite3_errmsg(conn_.handle());
}

void CheckedRead::verify() {
    // Page 1 is fetched again here; the fetch fails while the file is marked in error.
    const int rc =
        sqlite3_exec(conn_.handle(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return;
    const int code = sqlite3_extended_errcode(conn_.handle());
    // Another program holding the file's lock past the wait is no sign of damage.
    if (DbError::isBusy(code)) throw DbError::fromSqlite(code, lastMessage(conn_.handle()));
    throw DbError::damaged(lastMessage(conn_.handle()), code);
}

} // namespace db
