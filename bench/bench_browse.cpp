// Showing pictures and building the list, each beside its floor in the same run.
#include "bench_support.h"
#include "support/test_pictures.h"
#include "support/test_program.h"

#include "app/form1.h"
#include "app/picture_display_part.h"
#include "app/picture_list_part.h"
#include "db/connection.h"
#include "db/data_control.h"

#include <QBuffer>
#include <QComboBox>
#include <QImageReader>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

const QByteArray& bigJpeg() {
    static const QByteArray bytes = testpics::encode(testpics::pattern(4000, 3000), "jpg", 90);
    return bytes;
}
const QByteArray& smallJpeg() {
    static const QByteArray bytes = testpics::encode(testpics::pattern(640, 480), "jpg", 85);
    return bytes;
}

// A started program over a database of count records.
std::unique_ptr<TestProgram> programWith(int count, const std::function<QByteArray(int)>& bytesFor) {
    auto program = std::make_unique<TestProgram>();
    benchsupport::fillPictures(*program->openPictureDb(), count, bytesFor, QStringLiteral("JPG"));
    program->start();
    return program;
}

void BM_DecodeAlone_12MP(benchmark::State& state) {
    for (auto _ : state) {
        QBuffer buf(const_cast<QByteArray*>(&bigJpeg()));
        buf.open(QIODevice::ReadOnly);
        QImageReader reader(&buf);
        benchmark::DoNotOptimize(reader.read());
    }
}

void BM_ShowCurrentPicture_12MP(benchmark::State& state) {
    auto program = programWith(1, [](int) { return bigJpeg(); });
    PictureDisplayPart& display = program->form().pictureDisplay();
    for (auto _ : state)
        display.pShowCurrentPicture();
    if (display.picture().size() != QSize(4000, 3000))
        state.SkipWithError("the picture was not shown");
}

// Next record and its display; the picture bytes are the same in both databases.
void BM_MoveNextAndShow(benchmark::State& state) {
    const int count = int(state.range(0));
    auto program = programWith(count, [](int) { return smallJpeg(); });
    PictureListPart& list = program->form().pictureList();
    list.setListIndex(0);
    for (auto _ : state) {
        if (list.listIndex() >= 99) { // both databases: the same first hundred records
            state.PauseTiming();
            list.setListIndex(0);
            state.ResumeTiming();
        }
        list.ComdADOMove_Click(2);
    }
}

void BM_BuildList(benchmark::State& state) {
    const int count = int(state.range(0));
    auto program = programWith(count, [](int) { return QByteArray("tiny"); });
    PictureListPart& list = program->form().pictureList();
    for (auto _ : state)
        list.CmdPictures_Click();
    state.counters["items"] = list.combo()->count();
}

} // namespace

BENCHMARK(BM_DecodeAlone_12MP)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ShowCurrentPicture_12MP)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_MoveNextAndShow)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_BuildList)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
