#pragma once
// What tests may inject into a long piece of database work (compaction, the move to a collection key)
// to stop it, or kill the process, at any of its points; the program passes none of it.
#include <QString>
#include <functional>
#include <optional>

namespace db {

class Connection;

struct WorkProbe {
    // The free space of the folder's disk, in place of the figure the system reports.
    std::optional<qint64> freeBytes;
    // Called at every point where the work could be stopped: each step's end and, while SQLite
    // works, every instructionsPerPoint of its instructions. Returning false stops the work there as a
    // failure would.
    std::function<bool()> atPoint;
    // SQLite instructions between two such points.
    int instructionsPerPoint = 1000;
};

// A step's end: throws DbError with stoppedText when the probe stops the work here.
void passPoint(const WorkProbe& probe, const QString& stoppedText);

// While it lives, SQLite's work on conn passes the probe's points (and stops when it says so), and
// calls tick, which may also stop it by returning false.
class WorkPoints {
  public:
    WorkPoints(Connection& conn, const WorkProbe& probe, std::function<bool()> tick = {});
    ~WorkPoints();
    WorkPoints(const WorkPoints&) = delete;
    WorkPoints& operator=(const WorkPoints&) = delete;

  private:
    static int call(void* self);
    Connection& conn_;
    const WorkProbe& probe_;
    std::function<bool()> tick_;
};

} // namespace db
