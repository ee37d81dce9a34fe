#pragma once
// The collection's files are the owner's alone: the program folder 0700, its databases, key and
// settings files 0600; and what replaces a file reaches the disk before it takes the file's name.
#include <QByteArrayView>
#include <QString>

namespace db::private_files {

constexpr int kFileMode = 0600;
constexpr int kFolderMode = 0700;

// Creates path as a new, empty file only its owner can read. Throws DbError when it cannot.
void createEmpty(const QString& path);

// Flushes a file or a folder's entries to the disk. Throws DbError.
void syncToDisk(const QString& path, bool folder);

// Where the next version of path is written before it takes path's name.
inline QString pendingPath(const QString& path) {
    return path + QStringLiteral(".new");
}

// Writes bytes whole into pendingPath(path), owner-only, and flushes it to the disk. Throws DbError,
// leaving no pending file.
void writePending(const QString& path, QByteArrayView bytes);

// Replaces path by a file holding bytes: written pending, renamed over path, and the folder flushed,
// so path holds the old bytes or the new, never a mix. Throws DbError; the old file is then as it was.
void replaceWhole(const QString& path, QByteArrayView bytes);

// Renames from to to in one step, then flushes the folder. Throws DbError.
void renameOver(const QString& from, const QString& to);

// Takes the rights of the group and of others away from the program folder and the program's own
// files in it, where the user owns them; each change is logged. False when one could not be changed.
bool tighten(const QString& folder);

} // namespace db::private_files
