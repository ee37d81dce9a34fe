/*
 * Re-encrypts a collection's picture and settings databases under the collection's own key. Each
 * existing database is copied and checked to a ".moving" path under the new key, and the copy is
 * flushed to disk. A pending key file is then written and renamed over the key file; that rename
 * is the commit. After it, the copies are renamed over the old files and the older keys are
 * forgotten. On a later start, finishOrDiscardMove takes the key file's presence as the sign of a
 * commit: with it, the pieces are put in place, and without it they are removed.
 */
#include "collection_move.h"

#include "collection_key.h"
#include "connection.h"
#include "database_files.h"
#include "database_key.h"
#include "db_error.h"
#include "db_log.h"
#include "encrypted_copy.h"
#include "key_file.h"
#include "keys.h"
#include "password_record.h"
#include "private_files.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace db {

namespace {

// One stop text, given to the copies and to each passPoint.
const QString kStopped =
    QStringLiteral("The move to the collection's own key was stopped; nothing was changed.");

QStringList databases(const QString& folder) {
    return {files::pictureDatabasePath(folder), files::settingsDatabasePath(folder)};
}

bool removePieces(const QString& folder) {
    bool removed = true;
    // removeWithJournal is called first, so every piece is tried even after an earlier one fails;
    // the result is false if any piece remains.
    for (const QString& path : databases(folder))
        removed = removeWithJournal(movingPath(path)) && removed;
    const QString pendingKey = private_files::pendingPath(files::keyFilePath(folder));
    if (QFileInfo::exists(pendingKey) && !QFile::remove(pendingKey)) {
        qCWarning(lcDb).noquote() << "cannot remove" << pendingKey;
        removed = false;
    }
    return removed;
}

// The copies take the old files' names; each rename is flushed.
void putPiecesInPlace(const QString& folder) {
    // A missing copy is skipped, so this can run again after an earlier run that was cut short.
    for (const QString& path : databases(folder))
        if (QFileInfo::exists(movingPath(path))) private_files::renameOver(movingPath(path), path);
}

// Reports how far the copies have grown against what they copy, at most every tenth of a second.
class MoveProgress {
  public:
    // The total is at least 1, so an empty pair of files never divides by zero.
    MoveProgress(const MoveRequest& r, qint64 total)
        : report_(r.progress), total_(std::max<qint64>(1, total)) {
        timer_.start();
    }
    // done: bytes of earlier files; copy: the piece being written.
    std::function<bool()> tick(qint64 done, const QString& copy) {
        // With no report callback, the copy gets no tick at all.
        if (!report_) return {};
        return [this, done, copy] {
            if (timer_.elapsed() < 100) return true;
            timer_.restart();
            // For example, a total of 1000 with done 400 and a copy of 300 bytes reports 90 × 700
            // / 1000 = 63. The cap keeps copying at or below 90; 95 and 100 are reported after it.
            return report_(int(90 * std::min(total_, done + QFileInfo(copy).size()) / total_));
        };
    }
    // False only when the report asks to stop.
    bool at(int percent) { return !report_ || report_(percent); }

  private:
    std::function<bool(int)> report_;
    qint64 total_;
    QElapsedTimer timer_;
};

} // namespace

QString movingPath(const QString& path) {
    return path + QStringLiteral(".moving");
}

void moveToCollectionKey(const MoveRequest& r, const WorkProbe& probe) {
    const QString& folder = r.folder;
    const QString picture = files::pictureDatabasePath(folder);
    // Only the picture database must exist; the settings file may be absent.
    if (!QFileInfo(picture).isFile()) throw DbError::missingFile(picture);
    qint64 total = 0;
    for (const QString& path : databases(folder))
        total += QFileInfo(path).size();
    requireFreeSpace(folder, total, probe, QStringLiteral("Moving the pictures to a key of their own"));
    // Leftovers of an earlier move are removed first, so no old piece can be taken for a new one.
    if (!removePieces(folder))
        throw DbError(
            DbError::Kind::Other,
            QStringLiteral("Pieces of an earlier move to a new key cannot be removed from %1").arg(folder));

    const DatabaseKeys newKeys = r.newKey->databaseKeys();
    MoveProgress progress(r, total);
    const QString keyFile = files::keyFilePath(folder);
    try {
        qint64 done = 0;
        // Index-aligned with databases(): 0 is the picture file, 1 the settings file.
        const DatabaseKey* oldKey[] = {&r.oldKeys->picture, &r.oldKeys->settings};
        const DatabaseKey* newKey[] = {&newKeys.picture, &newKeys.settings};
        const QStringList paths = databases(folder);
        for (int i = 0; i < paths.size(); ++i) {
            // A collection not yet started once has no settings file; the first start writes it.
            if (!QFileInfo::exists(paths[i])) continue;
            CopyRequest copy;
            copy.source = paths[i];
            copy.sourceKey = oldKey[i];
            copy.copy = movingPath(paths[i]);
            copy.copyKey = newKey[i];
            copy.copyName = QStringLiteral("The copy under the new key");
            copy.stoppedText = kStopped;
            copy.comparePictureBytes = true;
            copy.tick = progress.tick(done, copy.copy);
            // The password record goes only into the picture database's copy, and only when one is
            // given.
            if (i == 0 && r.passwordRecord)
                copy.adjust = [&](Connection& conn, const char* schema) {
                    writePasswordRecord(conn, *r.passwordRecord, schema);
                };
            writeCheckedCopy(copy, probe);
            // Flushed before the key file is written, so the commit comes only after every copy is
            // on disk.
            private_files::syncToDisk(copy.copy, false);
            passPoint(probe, kStopped);
            // Progress advances by the source file's size, matching how total was summed.
            done += QFileInfo(paths[i]).size();
        }
        // A stop asked for at 95 still comes before the commit.
        if (!progress.at(95)) throw DbError(DbError::Kind::Other, kStopped);
        r.keyFile->writePending(folder);
        passPoint(probe, kStopped);
        // The commit: from here on the collection is the moved one, and its pieces are never removed.
        if (std::rename(QFile::encodeName(private_files::pendingPath(keyFile)).constData(),
                        QFile::encodeName(keyFile).constData()) != 0)
            throw DbError(DbError::Kind::Other, QStringLiteral("Cannot put the new key file in place: %1")
                                                    .arg(QString::fromLocal8Bit(std::strerror(errno))));
    } catch (...) {
        // Any failure or stop before the commit removes the copies and the pending key file, then
        // rethrows.
        removePieces(folder);
        throw;
    }
    try {
        // Past the commit, a failed flush is only logged.
        private_files::syncToDisk(folder, true);
    } catch (const DbError& e) {
        // The rename reaches the disk with the folder's next flush, which each piece's rename makes.
        qCWarning(lcDb).noquote() << "after the key file's rename:" << e.description();
    }
    passPoint(probe, kStopped);
    try {
        putPiecesInPlace(folder);
    } catch (const DbError& e) {
        // The copies stay in place, and finishOrDiscardMove completes the renames on the next
        // start.
        throw DbError(DbError::Kind::Other,
                      QStringLiteral("The move to the collection's own key is done, but its files could not all "
                                     "take their names (%1); the next start finishes it.")
                          .arg(e.description()));
    }
    passPoint(probe, kStopped);
    // Older keys are forgotten only once the files carry their final names.
    OlderKeys::forget(folder);
    // Its answer is ignored: nothing can be stopped at this point.
    progress.at(100);
}

LeftoverMove finishOrDiscardMove(const QString& folder) {
    bool moving = false;
    // A journal left alone also counts as a move in progress.
    for (const QString& path : databases(folder))
        moving = moving || QFileInfo::exists(movingPath(path)) ||
                 QFileInfo::exists(movingPath(path) + QStringLiteral("-journal"));
    if (!moving) {
        // A key file write that was stopped before its rename: the key file is as it was.
        QFile::remove(private_files::pendingPath(files::keyFilePath(folder)));
        return LeftoverMove::None;
    }
    if (!QFileInfo::exists(files::keyFilePath(folder))) {
        qCWarning(lcDb).noquote()
            << "discarding a move to a new key that was stopped before it was complete in" << folder;
        removePieces(folder);
        return LeftoverMove::Discarded;
    }
    // Committed: every copy is complete and on the disk.
    qCWarning(lcDb).noquote() << "finishing a move to a new key that was stopped after it was complete in"
                              << folder;
    // The renames run first; removePieces then clears the pending key file and any journals left
    // over.
    putPiecesInPlace(folder);
    removePieces(folder);
    return LeftoverMove::Finished;
}

} // namespace db
