/*
 * Chooses the folder for copies that other programs read, writes those copies owner-only, and
 * clears them away. copiesFolder prefers a per-collection folder inside the runtime folder,
 * checked for owner and mode, and falls back to the program folder; writePrivate and removeAll
 * then work on whichever folder it returned.
 */
#include "pictures/temporary_files.h"

#include "session/logging.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace temporary_files {

namespace {

bool ownerOnlyFolder(const struct stat& info) {
    // True only for a folder owned by the effective user with no group or other bits: mode 0700
    // passes, 0750 fails because 0750 & 077 is 050.
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// The user's runtime folder when it is what it must be: an absolute folder of the user's, closed to
// everyone else. Empty otherwise.
QString runtimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QDir::isAbsolutePath(runtime)) return {};
    struct stat info {};
    // stat follows a link, so a runtime path that links to a folder of the user's own with
    // owner-only mode is accepted.
    if (::stat(QFile::encodeName(runtime).constData(), &info) != 0 || !ownerOnlyFolder(info)) {
        qCWarning(lcPictures) << "the runtime folder" << runtime
                              << "is not the user's own; copies stay in the program folder";
        return {};
    }
    return runtime;
}

// A private folder of its own (never a link), made when missing.
bool makePrivateFolder(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    // EEXIST lets a folder already there go on to the checks below instead of failing.
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    // lstat rather than stat, so a link standing at the path is refused, not followed; a folder
    // owned by anyone else is refused too.
    if (::lstat(encoded.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    // A folder of the user's with looser bits is closed down to 0700 rather than refused; only a
    // failed chmod refuses it.
    return (info.st_mode & 077) == 0 || ::chmod(encoded.constData(), 0700) == 0;
}

} // namespace

QString copiesFolder(const QString& programFolder) {
    const QString runtime = runtimeFolder();
    if (runtime.isEmpty()) return programFolder;
    // One folder for each collection, however its folder is named, so two runs on two collections
    // never remove each other's copies.
    const QString canonical = QFileInfo(programFolder).canonicalFilePath();
    // canonicalFilePath is empty when the folder does not exist, so the absolute path is hashed
    // instead.
    const QString collection = canonical.isEmpty() ? QDir(programFolder).absolutePath() : canonical;
    // The first 16 hex digits of the path's SHA-256, 64 bits, name the subfolder, so one
    // collection reached by two paths shares a folder.
    const QByteArray key =
        QCryptographicHash::hash(collection.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    const QString folder = runtime + QStringLiteral("/corvanta-") + QString::fromLatin1(key);
    if (makePrivateFolder(folder)) return folder;
    qCWarning(lcPictures) << "cannot make" << folder
                          << "a private folder of the user's; copies stay in the program folder";
    return programFolder;
}

bool writePrivate(const QString& path, const QByteArray& bytes, QString* whyNot) {
    // The old file is removed first so that NewOnly can succeed; NewOnly then fails rather than
    // writing through anything put at path in between, and the file has owner read and write from
    // its creation.
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner)) {
        qCWarning(lcPictures) << "cannot create" << path << ":" << file.errorString();
        if (whyNot)
            *whyNot = file.errorString();
        return false;
    }
    // A short write or failed flush closes and removes the file, so no half-written copy is left
    // for a viewer.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        qCWarning(lcPictures) << "cannot write" << path << ":" << file.errorString();
        if (whyNot)
            *whyNot = file.errorString();
        file.close();
        QFile::remove(path);
        return false;
    }
    return true;
}

void removeAll(const QString& folder) {
    const QDir dir(folder);
    // Hidden files are matched too; Help.mht is added by name, and the exists check skips it
    // silently when absent.
    QStringList names = dir.entryList({QStringLiteral("TmpPic*.*")}, QDir::Files | QDir::Hidden);
    names << QStringLiteral("Help.mht");
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        if (QFile::exists(path) && !QFile::remove(path))
            qCWarning(lcPictures) << "cannot remove" << path;
    }
}

} // namespace temporary_files
