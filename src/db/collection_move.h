#pragma once
// Moves a collection made before each had its own key (the built-in or Corvanta.ini keys) to a key
// of its own: an encrypted copy of each file is written beside it under the new keys and checked, the
// copies and the new key file reach the disk, and renaming the key file into place commits the move.
// Until then the old files are untouched; afterwards the copies take the old files' names. A start
// that finds the pieces of a move finishes it (committed) or discards it (not committed).
#include "db/work_probe.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace db {

struct DatabaseKeys;
class CollectionKey;
class KeyFile;

struct MoveRequest {
    QString folder;
    const DatabaseKeys* oldKeys = nullptr;
    const CollectionKey* newKey = nullptr;
    const KeyFile* keyFile = nullptr; // holds newKey, open or sealed
    // Options2 of the picture database's first Options row in the moved copy; none: as it is.
    std::optional<QVariant> passwordRecord;
    // How far the work has come, 0 to 100; false stops it as a failure (nothing changed).
    std::function<bool(int percent)> progress;
};

// Throws DbError: NotEnoughSpace before anything is written when the disk lacks room for the copies;
// any failure before the commit leaves the old files as they were and no piece of the move.
void moveToCollectionKey(const MoveRequest& request, const WorkProbe& probe = {});

enum class LeftoverMove { None, Finished, Discarded };
// Finishes or discards what a stopped move left; run before the files are opened. Throws DbError when
// a committed move cannot be finished.
LeftoverMove finishOrDiscardMove(const QString& folder);

// The pieces' names, beside the files they replace.
QString movingPath(const QString& path);

} // namespace db
