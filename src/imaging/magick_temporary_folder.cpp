/*
 * Creates the private folder ImageMagick writes its temporary files into, after sweeping the
 * system temporary folder for earlier such folders whose process, named by the id in the folder
 * name, is no longer running. Only real folders owned by the current user are removed; symbolic
 * links and others' folders are skipped.
 */
#include "imaging/magick_temporary_folder.h"

#include "imaging/imaging_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <signal.h>
#include <unistd.h>

namespace imaging {

namespace {

bool isRunning(qint64 pid) {
    // Signal 0 only probes the process: it counts as ended only when the call fails with ESRCH, so
    // a refusal such as EPERM keeps its folder.
    return pid > 0 && pid <= qint64(INT_MAX) && !(::kill(pid_t(pid), 0) == -1 && errno == ESRCH);
}

// A process ended at once (the processing host does so on purpose) leaves its folder behind.
void removeFoldersOfEndedRuns(const QDir& parent) {
    const QString prefix = MagickTemporaryFolder::namePrefix();
    const auto entries = parent.entryInfoList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || entry.ownerId() != ::getuid()) continue;
        bool isNumber = false;
        const qint64 pid =
            entry.fileName().mid(prefix.size()).section(QLatin1Char('-'), 0, 0).toLongLong(&isNumber);
        if (!isNumber || isRunning(pid)) continue;
        if (!QDir(entry.filePath()).removeRecursively())
            qCWarning(lcMagick) << "cannot remove the temporary folder of an ended run" << entry.filePath();
    }
}

} // namespace

QString MagickTemporaryFolder::namePrefix() {
    return QStringLiteral("corvanta-magick-");
}

MagickTemporaryFolder::MagickTemporaryFolder() {
    const QDir parent = QDir::temp();
    removeFoldersOfEndedRuns(parent);
    // QTemporaryDir makes the folder owner-only, under a name nobody can take first.
    dir_ = std::make_unique<QTemporaryDir>(parent.filePath(
        namePrefix() + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX")));
    if (!dir_->isValid())
        qCWarning(lcMagick) << "cannot create a private temporary folder:" << dir_->errorString();
}

} // namespace imaging
