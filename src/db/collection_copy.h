#pragma once
// A whole collection copied from one store to another (a folder's file to a server, or back): the
// categories, the Options rows and every picture with its details, bytes and thumbnail, each picture
// in one transaction, read back and compared by a digest of every byte. What the destination holds
// already and equal is kept, so a copy that was stopped goes on where it stopped. The source is only
// read.
#include "store.h"

#include <functional>

namespace db {

struct CopyProgress {
    int done = 0;       // pictures copied or found copied already
    int total = 0;      // pictures of the source
    qint64 bytes = 0;   // picture bytes copied or checked so far
    int copied = 0;     // pictures written in this run
};

// Makes to hold what from holds, by ID. progress runs after every picture. Throws DbError: the
// source's or destination's own failures, Damaged when a picture read back differs from its source
// (named in the description).
CopyProgress copyCollection(Store& from, Store& to, const std::function<void(const CopyProgress&)>& progress = {});

} // namespace db
