// Saving an edited detail field: a record with a 30 MB picture against one with a 1 KB picture.
// A text save never touches the picture bytes, so both should cost the same.
#include "bench_support.h"
#include "support/test_program.h"
#include "session/session.h"
#include "session/picture_navigator.h"

#include "app/detail_fields_part.h"
#include "app/form1.h"
#include "db/connection.h"
#include "db/data_control.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

namespace {

constexpr int kNotes = 15;
constexpr qint64 kSmall = 1024;
constexpr qint64 kLarge = 30 * 1024 * 1024;

// A started program holding record 1 with a 1 KB picture and record 2 with a 30 MB picture.
TestProgram& program() {
    static const std::unique_ptr<TestProgram> p = [] {
        auto made = std::make_unique<TestProgram>();
        benchsupport::fillPictures(
            *made->openPictureFile(), 2,
            [](int i) { return QByteArray(i == 0 ? kSmall : kLarge, char(0x5a + i)); }, QStringLiteral("JPG"));
        made->start();
        return made;
    }();
    return *p;
}

// Types into the Notes box of the record at position and saves it as a click into a box does.
void saveNotes(int position, qint64 n) {
    Form1& form = program().form();
    db::RecordSet& rs = program().session().Adodc3().recordset();
    if (rs.absolutePosition() != position)
        rs.setAbsolutePosition(position);
    form.detailFields().enterText(kNotes, QStringLiteral("note %1").arg(n));
    form.navigator().saveEdits();
}

void BM_SaveDetailField(benchmark::State& state) {
    const int position = int(state.range(0));
    qint64 n = 0;
    for (auto _ : state)
        saveNotes(position, ++n);
    state.SetLabel(position == 1 ? "picture 1 KB" : "picture 30 MB");
}

// Both saves alternated in one loop, so disk and cache noise fall on both alike.
void BM_SaveDetailFieldRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Clock::duration small{}, large{};
    qint64 n = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        saveNotes(1, ++n);
        const auto t1 = Clock::now();
        saveNotes(2, ++n);
        const auto t2 = Clock::now();
        small += t1 - t0;
        large += t2 - t1;
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    const double iterations = double(state.iterations());
    const double smallMs = std::chrono::duration<double, std::milli>(small).count() / iterations;
    const double largeMs = std::chrono::duration<double, std::milli>(large).count() / iterations;
    state.counters["ms_1KB"] = smallMs;
    state.counters["ms_30MB"] = largeMs;
    state.counters["ratio_30MB_to_1KB"] = largeMs / smallMs;
}

} // namespace

BENCHMARK(BM_SaveDetailField)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(2);
BENCHMARK(BM_SaveDetailFieldRatio)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(3);
