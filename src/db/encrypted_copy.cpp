#include "encrypted_copy.h"

#include "connection.h"
#include "database_key.h"
#include "db_error.h"
#include "db_log.h"
#include "private_files.h"
#include "statement.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>

namespace db {

namespace {

// Every table whose rows a copy must hold, each compared by its row count.
const char* const kCopiedTables[] = {"Pictures",   "PictureData", "PictureThumbs",
                                     "Categories", "Options",     "sqlite_sequence"};
constexpr const char* kCopy = "copied";

QStringList tableNames(Connection& conn, const char* schema) {
    QStringList names;
    Statement st(conn, QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' ORDER BY name")
                           .arg(QLatin1String(schema)));
    while (st.step())
        names << st.text(0);
    return names;
}

qint64 rowCount(Connection& conn, const char* schema, const char* table) {
    Statement st(
        conn, QStringLiteral("SELECT count(*) FROM %1.%2").arg(QLatin1String(schema), QLatin1String(table)));
    st.step();
    return st.int64(0);
}

void checkCopy(Connection& conn, const CopyRequest& r) {
    const auto failed = [&](const QString& why) {
        return DbError(DbError::Kind::Other, QStringLiteral("%1 failed its check: %2").arg(r.copyName, why));
    };
    {
        Statement st(conn, QStringLiteral("PRAGMA copied.integrity_check"));
        while (st.step())
            if (st.text(0) != QLatin1String("ok")) throw failed(st.text(0));
    }
    const QStringList sourceTables = tableNames(conn, "main");
    if (sourceTables != tableNames(conn, kCopy))
        throw failed(QStringLiteral("its tables differ from the original's"));
    for (const char* table : kCopiedTables) {
        if (!sourceTables.contains(QLatin1String(table))) continue;
        if (rowCount(conn, "main", table) != rowCount(conn, kCopy, table))
            throw failed(
                QStringLiteral("table %1 holds a different number of rows").arg(QLatin1String(table)));
    }
    if (r.comparePictureBytes && sourceTables.contains(QLatin1String("PictureData"))) {
        Statement st(conn, QStringLiteral(
                               "SELECT count(*) FROM main.PictureData AS a LEFT JOIN copied.PictureData AS b "
                               "ON a.ID = b.ID AND a.Part = b.Part "
                               "WHERE b.ID IS NULL OR a.Photo IS NOT b.Photo"));
        st.step();
        if (st.int64(0) != 0)
            throw failed(QStringLiteral("%1 parts of pictures differ from the original's").arg(st.int64(0)));
    }
}

} // namespace

void writeCheckedCopy(const CopyRequest& r, const WorkProbe& probe) {
    auto conn = Connection::open(r.source, *r.sourceKey);
    WorkPoints points(*conn, probe, r.tick);
    // The connection may not create files; an empty file is an empty database to attach. It is the
    // owner's alone, which a rename then keeps.
    private_files::createEmpty(r.copy);
    {
        Statement attach(*conn, QStringLiteral("ATTACH DATABASE ? AS copied KEY ?"));
        attach.bind(1, r.copy);
        attach.bindSecret(2, r.copyKey->text());
        attach.step();
    }
    conn->pinCipherSettings(kCopy);
    passPoint(probe, r.stoppedText);
    // The export copies tables in the file's own order; the copy's rows are checked afterwards. Only
    // the copy is written, and only it is locked for writing: a commit to two files would leave a
    // master journal behind when the process is killed in it.
    conn->exec("PRAGMA foreign_keys = OFF");
    {
        Transaction tx(*conn, Transaction::Locks::AsWritten);
        Statement(*conn, QStringLiteral("SELECT sqlcipher_export('copied')")).step();
        if (r.adjust) r.adjust(*conn, kCopy);
        tx.commit();
    }
    passPoint(probe, r.stoppedText);
    checkCopy(*conn, r);
    passPoint(probe, r.stoppedText);
    conn->exec("DETACH DATABASE copied");
}

bool removeWithJournal(const QString& path) {
    bool removed = true;
    for (const QString& p : {path + QStringLiteral("-journal"), path}) {
        if (QFileInfo::exists(p) && !QFile::remove(p)) {
            qCWarning(lcDb).noquote() << "cannot remove" << p;
            removed = false;
        }
    }
    return removed;
}

void requireFreeSpace(const QString& folder, qint64 needed, const WorkProbe& probe, const QString& doing) {
    const qint64 available = probe.freeBytes.value_or(QStorageInfo(folder).bytesAvailable());
    if (available >= needed) return;
    const QLocale locale;
    throw DbError(
        DbError::Kind::NotEnoughSpace,
        QStringLiteral("%1 needs %2 of free disk space beside it; only %3 is free. Nothing was changed.")
            .arg(doing, locale.formattedDataSize(needed),
                 locale.formattedDataSize(std::max<qint64>(available, 0))));
}

} // namespace db
