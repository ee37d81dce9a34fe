// Compaction of a 1 GB picture database with half its records deleted, against `cp` of the same file
// followed by `sync` of the copy, in the same run.
#include "bench_support.h"

#include "db/compaction.h"
#include "db/connection.h"
#include "db/database_files.h"
#include "db/collection_key.h"
#include "db/schema.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

constexpr int kPictures = 1000;
constexpr int kPictureBytes = 1024 * 1024;

// The 1 GB database, written once per run: 1000 pictures of 1 MB, every second one deleted.
class HalfDeletedDatabase {
  public:
    HalfDeletedDatabase() : key_(db::CollectionKey::generate().databaseKeys().picture) {
        db::schema::writeNewDatabase(path(), key_);
        auto conn = db::Connection::open(path(), key_);
        benchsupport::fillDistinctPictures(*conn, kPictures, kPictureBytes);
        conn->exec("DELETE FROM Pictures WHERE ID % 2 = 0");
    }
    QString path() const { return dir_.path() + QStringLiteral("/source.mdb"); }
    const db::DatabaseKey& key() const { return key_; }

  private:
    QTemporaryDir dir_;
    db::DatabaseKey key_;
};

bool run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Timed by hand: each iteration compacts a fresh link to the same file (the rename replaces only the
// link), and copies and syncs it for the floor.
void BM_Compact1GBHalfDeleted_vs_CopySync(benchmark::State& state) {
    static const HalfDeletedDatabase source;
    QTemporaryDir work;
    const QString picturePath = db::files::pictureDatabasePath(work.path());
    const QString copy = work.path() + QStringLiteral("/copy.mdb");
    double compactSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        QFile::remove(picturePath);
        if (::link(QFile::encodeName(source.path()).constData(),
                   QFile::encodeName(picturePath).constData()) != 0) {
            state.SkipWithError("cannot link the database");
            break;
        }
        QElapsedTimer timer;
        timer.start();
        db::compactPictureDatabase(work.path(), source.key());
        const double compacted = timer.nsecsElapsed() / 1e9;

        QFile::remove(copy);
        timer.restart();
        if (!run(QStringLiteral("cp"), {source.path(), copy}) || !run(QStringLiteral("sync"), {copy})) {
            state.SkipWithError("cp or sync failed");
            break;
        }
        const double copied = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(compacted);
        compactSeconds += compacted;
        copySeconds += copied;
    }
    state.counters["db_MB"] = double(QFileInfo(source.path()).size()) / (1 << 20);
    state.counters["compacted_MB"] = double(QFileInfo(picturePath).size()) / (1 << 20);
    state.counters["cp_sync_ms"] = 1000 * copySeconds / double(state.iterations());
    state.counters["ratio"] = copySeconds > 0 ? compactSeconds / copySeconds : 0;
}
BENCHMARK(BM_Compact1GBHalfDeleted_vs_CopySync)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
