#pragma once
// Compaction of the picture database: a compacted, encrypted copy is written beside it, checked,
// and renamed over it, so a complete picture database exists under its name at every instant.
#include "db/work_probe.h"

#include <QString>

namespace db {

using CompactionProbe = WorkProbe;

class DatabaseKey;

// Compacts folder's Corvanta.mdb under key (the copy gets the same key and cipher settings, and is
// owner-only). When Corvanta.mdb is a link, the file it leads to is compacted in its own folder and the
// link stays. No connection to the file may be open in the process. Throws DbError: NotEnoughSpace before
// anything is written when the disk has less free space than the database's size; otherwise any
// failure leaves the picture database untouched and removes the partial copy.
void compactPictureDatabase(const QString& folder, const DatabaseKey& key, const CompactionProbe& probe = {});

// Removes a compacted copy (and its journal) left by a compaction that was stopped, and a master
// journal that no journal of the picture database names any more; run at start-up, once the picture
// database has been opened (which rolls back a journal of its own). Returns false when something could
// not be removed (logged).
bool removeLeftoverCompactedCopy(const QString& folder);

} // namespace db
