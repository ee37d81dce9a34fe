// Save to JPG of a 12-megapixel picture at quality 75, against cjpeg (libjpeg-turbo) encoding the
// same pixels at the same quality, alternately in one run.
#include "bench_support.h"

#include "support/test_pictures.h"
#include "support/test_program.h"

#include "app/form1.h"
#include "app/picture_list_part.h"
#include "pictures/picture_export.h"
#include "session/picture_navigator.h"

#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// Runs f once and returns the wall-clock seconds it took, measured on steady_clock so a change to
// the system clock during the run cannot skew the figure.
template <class F> double seconds(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Each iteration saves through the program and then runs cjpeg on the same pixels; only the
// program's save becomes the iteration time, while cjpeg's total goes into a per-iteration average
// and the ratio.
void BM_SaveToJpg12MP_vs_cjpeg(benchmark::State& state) {
    const QString cjpeg = QStandardPaths::findExecutable(QStringLiteral("cjpeg"));
    // Returning before the loop means no program is started and no picture is made when the
    // encoder to compare with is absent.
    if (cjpeg.isEmpty()) {
        state.SkipWithError("cjpeg is not installed (Debian libjpeg-turbo-progs)");
        return;
    }
    const QImage picture = testpics::ramp(4000, 3000);
    TestProgram program;
    program.addPicture(QStringLiteral("Large"), testpics::encode(picture, "jpg", 92), QStringLiteral("JPG"));
    program.start();
    program.form().pictureList().setListIndex(0);
    // cjpeg reads the same pixels from a PPM file written once.
    const QString ppm = program.path(QStringLiteral("pixels.ppm"));
    // The PPM holds the pixels the navigator decoded for the selected record, at three bytes per
    // pixel, so cjpeg encodes what the save encodes.
    QImageWriter(ppm, "ppm").write(program.form().navigator().currentPicture().convertToFormat(QImage::Format_RGB888));
    const QString ours = program.path(QStringLiteral("ours.jpg"));
    const QString theirs = program.path(QStringLiteral("theirs.jpg"));

    double oursTotal = 0, theirsTotal = 0;
    for (auto _ : state) {
        // The save's file name and a No to its message are queued afresh on every iteration for
        // the save to take.
        program.dialogs.saveAnswers.push_back(ours);
        program.dialogs.messageAnswers.push_back(MsgResult::No);
        const double tOurs = seconds([&] { program.form().pictureExport().saveToJpg(75); });
        const double tTheirs = seconds([&] {
            QProcess p;
            // cjpeg writes the JPEG to standard output, which is redirected into the file.
            p.setStandardOutputFile(theirs);
            p.start(cjpeg, {QStringLiteral("-quality"), QStringLiteral("75"), ppm});
            p.waitForFinished(-1);
        });
        // QFileInfo reports 0 for a missing file as well, so this also catches a file that was
        // never written.
        if (QFileInfo(ours).size() == 0 || QFileInfo(theirs).size() == 0)
            state.SkipWithError("no JPEG written");
        oursTotal += tOurs;
        theirsTotal += tTheirs;
        state.SetIterationTime(tOurs);
    }
    // kAvgIterations divides the total by the iteration count, so the counter reads as
    // milliseconds per cjpeg run.
    state.counters["cjpeg_ms"] = benchmark::Counter(theirsTotal * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = theirsTotal > 0 ? oursTotal / theirsTotal : 0;
    // Both sizes come from the files written by the last iteration.
    state.counters["ours_kB"] = double(QFileInfo(ours).size()) / 1000;
    state.counters["cjpeg_kB"] = double(QFileInfo(theirs).size()) / 1000;
}
BENCHMARK(BM_SaveToJpg12MP_vs_cjpeg)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace
