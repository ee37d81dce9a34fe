#include "compaction.h"

#include "connection.h"
#include "database_files.h"
#include "db_error.h"
#include "db_log.h"
#include "statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStorageInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlcipher/sqlite3.h>
#include <unistd.h>

namespace db {

namespace {

// Every table whose rows the copy must hold, each compared by its row count.
const char* const kCopiedTables[] = {"Pictures",   "PictureData", "PictureThumbs",
                                     "Categories", "Options",     "sqlite_sequence"};

QString journalOf(const QString& path) {
    return path + QStringLiteral("-journal");
}

// The file the picture database's name leads to: a link's target, so that the compacted copy is
// written beside the file itself and replaces it, never the link (which would split the collection).
QString databaseFile(const QString& folder) {
    const QString path = files::pictureDatabasePath(folder);
    const QString target = QFileInfo(path).canonicalFilePath();
    return target.isEmpty() ? path : target;
}

QString compactedCopyOf(const QString& databaseFile) {
    return files::compactedCopyPath(QFileInfo(databaseFile).absolutePath());
}

// Master journals SQLite names after a database it opened under path ("path-mj", six hexadecimal
// digits, "9", two more), which a process killed while committing to several files at once leaves
// behind. One is needed only while path's own journal may still name it.
QStringList orphanedMasterJournals(const QString& path) {
    if (QFileInfo::exists(journalOf(path))) return {};
    const QFileInfo file(path);
    const QRegularExpression sqliteName(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(file.fileName()) + QStringLiteral("-mj[0-9A-F]{6}9[0-9A-F]{2}")));
    QStringList found;
    for (const QString& name : file.dir().entryList({file.fileName() + QStringLiteral("-mj*")}, QDir::Files))
        if (sqliteName.match(name).hasMatch()) found << file.dir().filePath(name);
    return found;
}

QString systemError(const QString& what, const QString& path) {
    return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

void atPoint(const CompactionProbe& probe) {
    if (probe.atPoint && !probe.atPoint())
        throw DbError(DbError::Kind::Other, QStringLiteral("Compaction was stopped."));
}

// Lets the probe stop SQLite's work while the handle is busy; removed when done.
class ProgressPoints {
  public:
    ProgressPoints(Connection& conn, const CompactionProbe& probe) : conn_(conn) {
        if (probe.atPoint)
            sqlite3_progress_handler(conn_.handle(), std::max(1, probe.instructionsPerPoint), &call,
                                     const_cast<std::function<bool()>*>(&probe.atPoint));
    }
    ~ProgressPoints() { sqlite3_progress_handler(conn_.handle(), 0, nullptr, nullptr); }
    ProgressPoints(const ProgressPoints&) = delete;
    ProgressPoints& operator=(const ProgressPoints&) = delete;

  private:
    static int call(void* atPoint) { return (*static_cast<std::function<bool()>*>(atPoint))() ? 0 : 1; }
    Connection& conn_;
};

// Flushes a file or a folder's entries to the disk.
void syncToDisk(const QString& path, bool folder) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0) throw DbError(DbError::Kind::Other, systemError(QStringLiteral("Cannot open"), path));
    const int rc = ::fsync(fd);
    const int savedErrno = errno;
    ::close(fd);
    errno = savedErrno;
    if (rc != 0)
        throw DbError(DbError::Kind::Other, systemError(QStringLiteral("Cannot write to the disk"), path));
}

QStringList tableNames(Connection& conn, const char* sql) {
    QStringList names;
    Statement st(conn, QString::fromLatin1(sql));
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

// The copy holds every table, row and index of the source, and every page of it reads intact.
void checkCopy(Connection& conn) {
    const auto failed = [](const QString& why) {
        return DbError(DbError::Kind::Other,
                       QStringLiteral("The compacted copy failed its check: %1").arg(why));
    };
    {
        Statement st(conn, QStringLiteral("PRAGMA compacted.integrity_check"));
        while (st.step())
            if (st.text(0) != QLatin1String("ok")) throw failed(st.text(0));
    }
    const QStringList sourceTables =
        tableNames(conn, "SELECT name FROM main.sqlite_master WHERE type = 'table' ORDER BY name");
    const QStringList copyTables =
        tableNames(conn, "SELECT name FROM compacted.sqlite_master WHERE type = 'table' ORDER BY name");
    if (sourceTables != copyTables)
        throw failed(QStringLiteral("its tables differ from the picture database's"));
    for (const char* table : kCopiedTables) {
        if (!sourceTables.contains(QLatin1String(table))) continue;
        if (rowCount(conn, "main", table) != rowCount(conn, "compacted", table))
            throw failed(
                QStringLiteral("table %1 holds a different number of rows").arg(QLatin1String(table)));
    }
}

// Writes the compacted copy through SQLCipher's export into an attached database with the same key
// and pinned settings, and checks it.
void writeCheckedCopy(const QString& source, const QString& copy, const QString& key,
                      const CompactionProbe& probe) {
    auto conn = Connection::open(source, key);
    ProgressPoints points(*conn, probe);
    // The connection may not create files; an empty file is an empty database to attach. It gets the
    // picture database's permissions, which the rename then keeps.
    {
        QFile empty(copy);
        if (!empty.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
            !empty.setPermissions(QFile::permissions(source)))
            throw DbError(
                DbError::Kind::Other,
                QStringLiteral("Cannot write the compacted copy %1: %2").arg(copy, empty.errorString()));
    }
    {
        Statement attach(*conn, QStringLiteral("ATTACH DATABASE ? AS compacted KEY ?"));
        attach.bind(1, copy);
        attach.bind(2, key);
        attach.step();
    }
    conn->pinCipherSettings("compacted");
    atPoint(probe);
    // The export copies tables in the file's own order; the copy's rows are checked afterwards. Only
    // the copy is written, and only it is locked for writing: a commit to two files would leave a
    // master journal behind when the process is killed in it.
    conn->exec("PRAGMA foreign_keys = OFF");
    {
        Transaction tx(*conn, Transaction::Locks::AsWritten);
        Statement(*conn, QStringLiteral("SELECT sqlcipher_export('compacted')")).step();
        tx.commit();
    }
    atPoint(probe);
    checkCopy(*conn);
    atPoint(probe);
    conn->exec("DETACH DATABASE compacted");
}

} // namespace

void compactPictureDatabase(const QString& folder, const QString& key, const CompactionProbe& probe) {
    const QString source = databaseFile(folder);
    const QString copy = compactedCopyOf(source);
    if (!QFileInfo(source).isFile()) throw DbError::fromSqlite(SQLITE_CANTOPEN, source);

    // The copy is at most as large as the database it is made from.
    const qint64 needed = QFileInfo(source).size();
    const qint64 available =
        probe.freeBytes.value_or(QStorageInfo(QFileInfo(source).absolutePath()).bytesAvailable());
    if (available < needed) {
        const QLocale locale;
        throw DbError(DbError::Kind::NotEnoughSpace,
                      QStringLiteral("Compacting the database needs %1 of free disk space beside it; only %2 "
                                     "is free. Nothing was changed.")
                          .arg(locale.formattedDataSize(needed),
                               locale.formattedDataSize(std::max<qint64>(available, 0))));
    }
    if (!removeLeftoverCompactedCopy(folder))
        throw DbError(
            DbError::Kind::Other,
            QStringLiteral("A compacted copy left by an earlier compaction cannot be removed: %1").arg(copy));

    try {
        writeCheckedCopy(source, copy, key, probe);
        syncToDisk(copy, false);
        atPoint(probe);
        // One step replaces the old file: there is never a moment without a picture database.
        if (std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(source).constData()) != 0)
            throw DbError(DbError::Kind::Other,
                          systemError(QStringLiteral("Cannot replace the database with"), copy));
    } catch (const DbError&) {
        removeLeftoverCompactedCopy(folder);
        throw;
    }
    atPoint(probe);
    // The compacted file is in place and complete; only the folder's record of the rename may still
    // be in the disk's cache, and the next flush of the folder writes it.
    try {
        syncToDisk(QFileInfo(source).absolutePath(), true);
    } catch (const DbError& e) {
        qCWarning(lcDb).noquote() << "after compaction:" << e.description();
    }
}

bool removeLeftoverCompactedCopy(const QString& folder) {
    const QString database = databaseFile(folder);
    QStringList leftovers;
    for (const QString& copy : {files::compactedCopyPath(folder), compactedCopyOf(database)})
        leftovers << journalOf(copy) << copy;
    // SQLite names the files after the path it was given: the link's, or the target's.
    leftovers << orphanedMasterJournals(files::pictureDatabasePath(folder))
              << orphanedMasterJournals(database);
    leftovers.removeDuplicates();
    bool removed = true;
    for (const QString& path : std::as_const(leftovers)) {
        if (QFileInfo::exists(path) && !QFile::remove(path)) {
            qCWarning(lcDb).noquote() << "cannot remove a leftover compacted copy:" << path;
            removed = false;
        }
    }
    return removed;
}

} // namespace db
