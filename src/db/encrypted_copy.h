#pragma once
// A checked, encrypted copy of a database file, written through SQLCipher's export: what compaction
// renames over the picture database, and what moving a collection to a key of its own puts in place.
#include "db/work_probe.h"

#include <QString>
#include <functional>

namespace db {

class Connection;
class DatabaseKey;

struct CopyRequest {
    QString source;
    const DatabaseKey* sourceKey = nullptr;
    QString copy; // a new file, owner-only, with the pinned cipher settings
    const DatabaseKey* copyKey = nullptr;
    QString copyName;    // how a failure names the copy: "The compacted copy"
    QString stoppedText; // the failure when the probe stops the work
    // Besides integrity and every table's rows: every picture's bytes compared with the source's.
    bool comparePictureBytes = false;
    // Changes to the copy before it is checked; schema names the copy on conn.
    std::function<void(Connection& conn, const char* schema)> adjust;
    // Called often while SQLite works; false stops the work as a failure.
    std::function<bool()> tick;
};

// Writes and checks the copy: every table, row and index of the source; every page intact. Throws
// DbError; a partial copy is left for the caller to remove. The copy is not yet flushed to the disk.
void writeCheckedCopy(const CopyRequest& request, const WorkProbe& probe);

// Removes path and its journal; false (logged) when one of them could not be removed.
bool removeWithJournal(const QString& path);

// Throws DbError NotEnoughSpace ("<doing> needs N of free disk space beside it; only M is free.
// Nothing was changed.") when folder's disk has less than needed bytes free.
void requireFreeSpace(const QString& folder, qint64 needed, const WorkProbe& probe, const QString& doing);

} // namespace db
