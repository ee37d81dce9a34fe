/*
 * Wraps POSIX file calls so the program's files stay readable by their owner alone, and so a file
 * is replaced whole. The replacement path writes the new bytes to pendingPath, fsyncs them,
 * renames them over the target and fsyncs the folder. Failures become DbError carrying the
 * strerror text of errno, which is why callers save and restore errno around close. tighten strips
 * the group and other bits from the folder and the program's known files, logging each change.
 */
#include "private_files.h"

#include "database_files.h"
#include "db_error.h"
#include "db_log.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db::private_files {

namespace {

// Reads errno when called, so it must run before any other call that may change errno.
QString systemError(const QString& what, const QString& path) {
    return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

[[noreturn]] void fail(const QString& what, const QString& path) {
    throw DbError(DbError::Kind::Other, systemError(what, path));
}

QByteArray name(const QString& path) {
    return QFile::encodeName(path);
}

QString folderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

// Writes all of bytes to fd; false on the first failure (errno set).
bool writeAll(int fd, QByteArrayView bytes) {
    const char* at = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, std::size_t(left));
        // A write interrupted by a signal is retried with the same bytes.
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write is treated as failure so the loop cannot spin forever.
        if (n <= 0) return false;
        at += n;
        left -= n;
    }
    return true;
}

// The files of the program whose rights are kept to the owner.
QStringList ownFiles(const QString& folder) {
    QStringList out;
    for (const QString& database : {files::pictureDatabasePath(folder), files::settingsDatabasePath(folder),
                                    files::compactedCopyPath(folder)})
        out << database << database + QStringLiteral("-journal");
    out << files::keyFilePath(folder) << files::keySettingsPath(folder);
    return out;
}

// false when others have rights on path that could not be taken away.
bool narrow(const QString& path) {
    struct stat st {};
    // lstat inspects a link itself rather than its target.
    if (::lstat(name(path).constData(), &st) != 0) return true; // not there: nothing to narrow
    // Symbolic links are left alone, as are files that already grant nothing to the group or
    // others.
    if (S_ISLNK(st.st_mode) || (st.st_mode & 077) == 0) return true;
    // Only the owner may chmod, so a file owned by another account can only be reported.
    if (st.st_uid != ::geteuid()) {
        qCWarning(lcDb).noquote() << path << "can be read by other accounts and belongs to another user";
        return false;
    }
    // Masking with 0700 keeps the owner's bits and drops the group, other and special bits; for
    // example, 0644 becomes 0600.
    if (::chmod(name(path).constData(), st.st_mode & 0700) != 0) {
        qCWarning(lcDb).noquote() << systemError(QStringLiteral("cannot make private"), path);
        return false;
    }
    qCInfo(lcDb).noquote() << QStringLiteral("made %1 private to its owner (its rights were %2)")
                                  .arg(path, QString::number(st.st_mode & 0777, 8));
    return true;
}

} // namespace

void createEmpty(const QString& path) {
    // O_EXCL makes this fail when path already exists; kFileMode is applied at creation, subject
    // to the process umask.
    const int fd = ::open(name(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
    if (fd < 0) fail(QStringLiteral("Cannot create"), path);
    ::close(fd);
}

void syncToDisk(const QString& path, bool folder) {
    const int fd = ::open(name(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0) fail(QStringLiteral("Cannot open"), path);
    const int rc = ::fsync(fd);
    // close may overwrite errno, so the fsync error is saved and restored for fail.
    const int savedErrno = errno;
    ::close(fd);
    errno = savedErrno;
    if (rc != 0) fail(QStringLiteral("Cannot write to the disk"), path);
}

void writePending(const QString& path, QByteArrayView bytes) {
    const QString temporary = pendingPath(path);
    ::unlink(name(temporary).constData());
    const int fd = ::open(name(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
    if (fd < 0) fail(QStringLiteral("Cannot write"), temporary);
    // fsync runs before the rename, so the bytes are on disk before the file takes path's name.
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const int savedErrno = errno;
    ::close(fd);
    if (!written) {
        ::unlink(name(temporary).constData());
        errno = savedErrno;
        fail(QStringLiteral("Cannot write"), temporary);
    }
}

void replaceWhole(const QString& path, QByteArrayView bytes) {
    writePending(path, bytes);
    try {
        // If renameOver throws, the pending file is removed before the error is rethrown.
        renameOver(pendingPath(path), path);
    } catch (const DbError&) {
        ::unlink(name(pendingPath(path)).constData());
        throw;
    }
}

void renameOver(const QString& from, const QString& to) {
    if (std::rename(name(from).constData(), name(to).constData()) != 0)
        fail(QStringLiteral("Cannot rename %1 to").arg(from), to);
    // The folder is flushed so the rename itself survives a crash.
    syncToDisk(folderOf(to), true);
}

bool tighten(const QString& folder) {
    // Every file is narrowed even after one fails, because narrow(path) is evaluated before &&
    // all.
    bool all = narrow(folder);
    for (const QString& path : ownFiles(folder))
        all = narrow(path) && all;
    return all;
}

} // namespace db::private_files
