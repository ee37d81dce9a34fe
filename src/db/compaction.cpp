#include "compaction.h"

#include "connection.h"
#include "database_files.h"
#include "database_key.h"
#include "db_error.h"
#include "db_log.h"
#include "encrypted_copy.h"
#include "private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sqlcipher/sqlite3.h>

namespace db {

namespace {

void atPoint(const CompactionProbe& probe) { passPoint(probe, QStringLiteral("Compaction was stopped.")); }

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
    if (QFileInfo::exists(path + QStringLiteral("-journal"))) return {};
    const QFileInfo file(path);
    const QRegularExpression sqliteName(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(file.fileName()) + QStringLiteral("-mj[0-9A-F]{6}9[0-9A-F]{2}")));
    QStringList found;
    for (const QString& name : file.dir().entryList({file.fileName() + QStringLiteral("-mj*")}, QDir::Files))
        if (sqliteName.match(name).hasMatch()) found << file.dir().filePath(name);
    return found;
}

} // namespace

void compactPictureDatabase(const QString& folder, const DatabaseKey& key, const CompactionProbe& probe) {
    const QString source = databaseFile(folder);
    const QString sourceFolder = QFileInfo(source).absolutePath();
    const QString copy = compactedCopyOf(source);
    if (!QFileInfo(source).isFile()) throw DbError::fromSqlite(SQLITE_CANTOPEN, source);

    // The copy is at most as large as the database it is made from.
    requireFreeSpace(sourceFolder, QFileInfo(source).size(), probe, QStringLiteral("Compacting the database"));
    if (!removeLeftoverCompactedCopy(folder))
        throw DbError(
            DbError::Kind::Other,
            QStringLiteral("A compacted copy left by an earlier compaction cannot be removed: %1").arg(copy));

    try {
        CopyRequest request;
        request.source = source;
        request.sourceKey = &key;
        request.copy = copy;
        request.copyKey = &key;
        request.copyName = QStringLiteral("The compacted copy");
        request.stoppedText = QStringLiteral("Compaction was stopped.");
        writeCheckedCopy(request, probe);
        private_files::syncToDisk(copy, false);
        atPoint(probe);
        // One step replaces the old file: there is never a moment without a picture database.
        if (std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(source).constData()) != 0)
            throw DbError(DbError::Kind::Other,
                          QStringLiteral("Cannot replace the database with %1: %2")
                              .arg(copy, QString::fromLocal8Bit(std::strerror(errno))));
    } catch (const DbError&) {
        removeLeftoverCompactedCopy(folder);
        throw;
    }
    atPoint(probe);
    // The compacted file is in place and complete; only the folder's record of the rename may still
    // be in the disk's cache, and the next flush of the folder writes it.
    try {
        private_files::syncToDisk(sourceFolder, true);
    } catch (const DbError& e) {
        qCWarning(lcDb).noquote() << "after compaction:" << e.description();
    }
}

bool removeLeftoverCompactedCopy(const QString& folder) {
    const QString database = databaseFile(folder);
    bool removed = true;
    for (const QString& copy : {files::compactedCopyPath(folder), compactedCopyOf(database)})
        removed = removeWithJournal(copy) && removed;
    // SQLite names master journals after the path it was given: the link's, or the target's.
    QStringList journals = orphanedMasterJournals(files::pictureDatabasePath(folder)) + orphanedMasterJournals(database);
    journals.removeDuplicates();
    for (const QString& path : std::as_const(journals)) {
        if (!QFile::remove(path)) {
            qCWarning(lcDb).noquote() << "cannot remove a leftover master journal:" << path;
            removed = false;
        }
    }
    return removed;
}

} // namespace db
