// Start-up as the collection grows: from the program controller's creation to the main window shown,
// over 100,000 pictures against 100 (tiny pictures, so the pictures' bytes play no part), alternately
// in one run.
#include "bench_support.h"

#include "support/fakes.h"

#include "app/form1.h"
#include "app/module1.h"

#include "db/collection_key.h"
#include "db/connection.h"
#include "db/database_files.h"
#include "db/key_file.h"
#include "db/schema.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>

namespace {

// A program folder holding count pictures of ten bytes, made once per run.
QString folderWith(int count) {
    static std::map<int, std::unique_ptr<QTemporaryDir>> made;
    auto& dir = made[count];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        const QString folder = dir->path();
        // A collection as made today: a key of its own in an open key file.
        const db::CollectionKey key = db::CollectionKey::generate();
        db::KeyFile::withOpenKey(key.copy()).write(folder);
        const QString path = db::files::pictureDatabasePath(folder);
        const db::DatabaseKeys keys = key.databaseKeys();
        db::schema::writeNewDatabase(path, keys.picture);
        benchsupport::fillPictures(*db::Connection::open(path, keys.picture), count,
                                   [](int) { return QByteArray(10, 'p'); }, QStringLiteral("JPG"));
    }
    return dir->path();
}

// Seconds from creating the controller to its main window on screen.
double startOnce(const QString& folder) {
    FakeDialogs dialogs;
    FakeShell shell;
    FakeClock clock;
    FakeRandom random;
    const auto t0 = std::chrono::steady_clock::now();
    auto module = std::make_unique<Module1>(folder, PlatformServices{dialogs, shell, clock, random}, [](int) {});
    module->Main();
    const bool shown = module->mainWindow() && module->mainWindow()->isVisible();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    module.reset();
    return shown ? took : -1;
}

void BM_StartUp(benchmark::State& state) {
    const QString small = folderWith(100);
    const QString large = folderWith(int(state.range(0)));
    startOnce(small); // the settings files are written at the first start
    startOnce(large);
    double smallTotal = 0, largeTotal = 0;
    bool largeFirst = false;
    for (auto _ : state) {
        double tSmall = 0, tLarge = 0;
        if (largeFirst) {
            tLarge = startOnce(large);
            tSmall = startOnce(small);
        } else {
            tSmall = startOnce(small);
            tLarge = startOnce(large);
        }
        largeFirst = !largeFirst;
        if (tSmall < 0 || tLarge < 0) state.SkipWithError("the main window did not show");
        smallTotal += tSmall;
        largeTotal += tLarge;
        state.SetIterationTime(tLarge);
    }
    state.SetLabel(QStringLiteral("%1 pictures against 100").arg(state.range(0)).toStdString());
    state.counters["small_ms"] = benchmark::Counter(smallTotal * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = smallTotal > 0 ? largeTotal / smallTotal : 0;
}
BENCHMARK(BM_StartUp)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
