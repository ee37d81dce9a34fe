/*
 * Wraps one prepared SQLite statement on a Connection. The constructor prepares the SQL, the bind
 * methods fill its parameters, step() moves through the result rows, and the column readers
 * convert values from the current row. Each failing call passes an SQLite error code to the
 * connection's fail(). Values bound in place are not copied, so they must stay alive while the
 * statement uses them. reset() clears the bindings so the statement can run again.
 */
#include "statement.h"

#include "connection.h"
#include "db_error.h"

#include <sqlcipher/sqlite3.h>

namespace db {

Statement::Statement(Connection& conn, const QString& sql) : conn_(conn) {
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(conn.handle(), text.constData(), int(text.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK)
        conn_.fail(sqlite3_extended_errcode(conn.handle()));
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::bind(int index, const QVariant& value) {
    int rc = SQLITE_OK;
    if (value.isNull()) {
        rc = sqlite3_bind_null(stmt_, index);
    } else if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the local bytes before they go out of scope.
        rc = sqlite3_bind_blob64(stmt_, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                 SQLITE_TRANSIENT);
    } else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong) {
        rc = sqlite3_bind_int64(stmt_, index, value.toLongLong());
    } else {
        const QByteArray text = value.toString().toUtf8();
        rc = sqlite3_bind_text64(stmt_, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
    }
    if (rc != SQLITE_OK)
        conn_.fail(rc);
}

void Statement::bindInt64(int index, qint64 value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK)
        conn_.fail(sqlite3_extended_errcode(conn_.handle()));
}

void Statement::bindBlobInPlace(int index, QByteArrayView bytes) {
    // SQLITE_STATIC keeps only the pointer, so the caller's bytes must outlive every step that
    // uses them.
    if (sqlite3_bind_blob64(stmt_, index, bytes.data(), sqlite3_uint64(bytes.size()), SQLITE_STATIC) != SQLITE_OK)
        conn_.fail(sqlite3_extended_errcode(conn_.handle()));
}

void Statement::bindSecret(int index, const GuardedBytes& secret) {
    // The Read is held in secrets_ so the text bound without a copy stays readable for the
    // statement's lifetime.
    secrets_.push_back(std::make_unique<GuardedBytes::Read>(secret));
    const GuardedBytes::Read& text = *secrets_.back();
    if (sqlite3_bind_text64(stmt_, index, text.chars(), text.size(), SQLITE_STATIC, SQLITE_UTF8) != SQLITE_OK)
        conn_.fail(sqlite3_extended_errcode(conn_.handle()));
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The extended code is read before sqlite3_reset, which could otherwise change what is
    // reported.
    const int code = sqlite3_extended_errcode(conn_.handle());
    sqlite3_reset(stmt_);
    conn_.fail(code);
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }

bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

qint64 Statement::int64(int column) const { return sqlite3_column_int64(stmt_, column); }

QString Statement::text(int column) const {
    if (isNull(column))
        return {};
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    const int n = sqlite3_column_bytes(stmt_, column);
    QString s = QString::fromUtf8(p, n);
    // A zero-length value can come back as a null QString, so it is replaced to keep it apart from
    // SQL NULL.
    if (s.isNull())
        s = QString(""); // empty but not Null
    return s;
}

QByteArrayView Statement::blob(int column) const {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    // The view points into SQLite's row buffer and holds only until the next step or reset.
    return {p, sqlite3_column_bytes(stmt_, column)};
}

QVariant Statement::value(int column) const {
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(int64(column));
    // Blobs and reals fall here and are returned as text.
    default:
        return text(column);
    }
}

} // namespace db
