/*
 * For a WorkPoints's lifetime, routes SQLite's progress handler to the probe and an optional tick,
 * and lets passPoint throw at step ends when the probe stops the work.
 */
#include "work_probe.h"

#include "connection.h"
#include "db_error.h"

#include <algorithm>
#include <sqlcipher/sqlite3.h>

namespace db {

void passPoint(const WorkProbe& probe, const QString& stoppedText) {
    if (probe.atPoint && !probe.atPoint()) throw DbError(DbError::Kind::Other, stoppedText);
}

namespace {
// Often enough for a progress window to move, seldom enough to cost nothing.
constexpr int kInstructionsPerTick = 20000;
} // namespace

WorkPoints::WorkPoints(Connection& conn, const WorkProbe& probe, std::function<bool()> tick)
    : conn_(conn), probe_(probe), tick_(std::move(tick)) {
    if (probe_.atPoint || tick_) {
        // With a probe, its interval is used, at least 1; with only a tick, the callback runs
        // every 20000 instructions.
        const int every = probe_.atPoint ? std::max(1, probe_.instructionsPerPoint) : kInstructionsPerTick;
        sqlite3_progress_handler(conn_.handle(), every, &WorkPoints::call, this);
    }
}

WorkPoints::~WorkPoints() {
    // Clears the handler so SQLite stops calling into this object once it is gone.
    sqlite3_progress_handler(conn_.handle(), 0, nullptr, nullptr);
}

int WorkPoints::call(void* self) {
    auto* p = static_cast<WorkPoints*>(self);
    if (p->probe_.atPoint && !p->probe_.atPoint()) return 1;
    // The probe is asked first, and a nonzero return makes SQLite interrupt the running statement.
    return p->tick_ && !p->tick_() ? 1 : 0;
}

} // namespace db
