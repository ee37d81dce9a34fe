/*
 * Turns SQLite result codes into the DbError kinds the program reports, each with its fixed
 * message; the other factories either go through fromSqlite or build the same kinds directly.
 */
#include "db_error.h"

#include <sqlcipher/sqlite3.h>

namespace db {

namespace {
const char* const kDuplicateText =
    "The changes you requested to the table were not successful because they would create duplicate "
    "values in the index, primary key, or relationship. Change the data in the field or fields that "
    "contain duplicate data, remove the index, or redefine the index to permit duplicate entries and "
    "try again.";
const char* const kTooLongText =
    "The field is too small to accept the amount of data you attempted to add. Try inserting or "
    "pasting less data.";
const char* const kNotDatabaseText = "Not a valid password, or not a database file.";
const char* const kBusyText =
    "The database is in use by another program (a backup, a copy, a check). Try again in a moment.";
} // namespace

DbError::DbError(Kind kind, QString description, int sqliteCode)
    : std::runtime_error(description.toStdString()), kind_(kind), description_(std::move(description)),
      sqliteCode_(sqliteCode) {}

DbError DbError::fromSqlite(int extendedCode, const QString& detail) {
    // The listed cases match the full extended code, so only the unique, primary-key and check
    // constraints get their own kinds; any other constraint failure falls through to Other with
    // detail as its text.
    switch (extendedCode) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return {Kind::DuplicateValue, QString::fromLatin1(kDuplicateText), extendedCode};
    case SQLITE_CONSTRAINT_CHECK:
        return {Kind::ValueTooLong, QString::fromLatin1(kTooLongText), extendedCode};
    case SQLITE_NOTADB:
        return {Kind::WrongKeyOrNotDatabase, QString::fromLatin1(kNotDatabaseText), extendedCode};
    // A failed or short read counts as damage, with detail inside the message.
    case SQLITE_IOERR_READ:
    case SQLITE_IOERR_SHORT_READ:
        return damaged(detail, extendedCode);
    case SQLITE_CANTOPEN:
        // Here detail is the path, named in the message.
        return {Kind::MissingFile, QStringLiteral("Could not find file '%1'.").arg(detail), extendedCode};
    default:
        // These compare the primary code in the low byte, so every variant of SQLITE_CORRUPT is
        // Damaged, and every variant of busy or locked is Busy.
        if ((extendedCode & 0xff) == SQLITE_CORRUPT) return damaged(detail, extendedCode);
        if (isBusy(extendedCode)) return {Kind::Busy, QString::fromLatin1(kBusyText), extendedCode};
        return {Kind::Other, detail, extendedCode};
    }
}

// The empty detail goes unused, since the duplicate message is fixed.
DbError DbError::duplicate() { return fromSqlite(SQLITE_CONSTRAINT_UNIQUE, {}); }

DbError DbError::tooLong(const QString& field, int limit) {
    // Same text and code as a failed check constraint, but it also records which field overflowed
    // and its limit.
    DbError e(Kind::ValueTooLong, QString::fromLatin1(kTooLongText), SQLITE_CONSTRAINT_CHECK);
    e.field_ = field;
    e.limit_ = limit;
    return e;
}

DbError DbError::missingFile(const QString& path) { return fromSqlite(SQLITE_CANTOPEN, path); }

DbError DbError::damaged(const QString& detail, int sqliteCode) {
    return {Kind::Damaged, QStringLiteral("The database file is damaged (%1).").arg(detail), sqliteCode};
}

bool DbError::isBusy(int sqliteCode) {
    // Both busy and locked count, in any extended variant.
    return (sqliteCode & 0xff) == SQLITE_BUSY || (sqliteCode & 0xff) == SQLITE_LOCKED;
}

DbError DbError::noCurrentRecord() {
    return {Kind::NoCurrentRecord,
            QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. Requested "
                           "operation requires a current record.")};
}

} // namespace db
