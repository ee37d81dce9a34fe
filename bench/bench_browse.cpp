// Showing pictures and building the list, each beside its floor in the same run.
#include "bench_support.h"
#include "support/test_pictures.h"
#include "support/test_program.h"

#include "app/form1.h"
#include "app/picture_display_part.h"
#include "app/picture_list_part.h"
#include "session/picture_preparer.h"
#include "session/session.h"
#include "db/connection.h"
#include "db/data_control.h"
#include "imaging/picture_loader.h"

#include <QBuffer>
#include <QComboBox>
#include <QElapsedTimer>
#include <QCoreApplication>
#include <QLabel>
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
    benchsupport::fillPictures(*program->openPictureFile(), count, bytesFor, QStringLiteral("JPG"));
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

// The same bytes decoded whole by the program's decoding process (kept running between pictures, the
// pixels coming back through shared memory): what the process costs beside decoding alone.
void BM_DecodeWholeThroughTheDecoder_12MP(benchmark::State& state) {
    TestProgram program;
    program.start();
    imaging::PictureLoader& loader = program.module().pictureLoader();
    for (auto _ : state) {
        const QImage image = loader.loadBytes(bigJpeg(), QStringLiteral("JPG"));
        if (image.size() != QSize(4000, 3000)) state.SkipWithError("the picture was not decoded");
        benchmark::DoNotOptimize(image.constBits());
    }
}

// Waits until the pictures around the current one are made ready: the worker is idle then.
void waitForTheWorker(TestProgram& program) {
    const db::RecordSet& rs = program.session().Adodc3().recordset();
    const PicturePreparer& preparer = program.form().pictureDisplay().preparer();
    const int p = rs.absolutePosition(), n = rs.recordCount();
    for (const int around : {p < n ? p + 1 : 1, p - 1}) {
        if (around < 1 || around == p) continue;
        while (!preparer.find(rs.idAt(around)))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// The display of a picture nothing was made ready for: read and decoded for the frame by the decoding
// process. Five records of the same picture; each display jumps two records on, past what was made
// ready around the last one.
void BM_ShowCurrentPicture_12MP(benchmark::State& state) {
    auto program = programWith(5, [](int) { return bigJpeg(); });
    PictureDisplayPart& display = program->form().pictureDisplay();
    db::RecordSet& rs = program->session().Adodc3().recordset();
    for (auto _ : state) {
        state.PauseTiming();
        waitForTheWorker(*program);
        rs.setAbsolutePosition((rs.absolutePosition() + 1) % rs.recordCount() + 1);
        if (display.preparer().find(rs.currentId())) state.SkipWithError("the picture was made ready");
        state.ResumeTiming();
        display.pShowCurrentPicture();
    }
    if (display.picture().size() != QSize(4000, 3000))
        state.SkipWithError("the picture was not shown");
}

// The display of today's photographs against a 12 MP JPEG of the same pixels, in one run: the JPEG
// tagged as turned a quarter (as phones tag every picture taken upright), a WebP and a HEIC. Five
// records of each kind; every display goes to one that nothing was made ready for.
void BM_ShowTodaysPhotos_vs_Jpeg_12MP(benchmark::State& state) {
    const QImage picture = testpics::pattern(4000, 3000);
    const struct {
        const char* counter;
        QByteArray bytes;
        const char* type;
    } kinds[] = {
        {"jpeg_ms", bigJpeg(), "JPG"},
        {"turned_jpeg_ms", testpics::withExifOrientation(bigJpeg(), 6), "JPG"},
        {"webp_ms", testpics::encode(picture, "webp", 90), "EBP"},
        {"heic_ms", testpics::encodeHeif(picture, "heic"), "EIC"},
    };
    constexpr int kEach = 5;
    TestProgram program;
    for (const auto& kind : kinds) {
        if (kind.bytes.isEmpty()) return state.SkipWithError("a picture could not be made");
        for (int i = 0; i < kEach; ++i)
            program.addPicture(QStringLiteral("%1 %2").arg(QLatin1String(kind.counter)).arg(i), kind.bytes,
                               QLatin1String(kind.type));
    }
    program.start();
    PictureDisplayPart& display = program.form().pictureDisplay();
    db::RecordSet& rs = program.session().Adodc3().recordset();
    double ms[std::size(kinds)] = {};
    int rounds = 0;
    for (auto _ : state) {
        for (std::size_t k = 0; k < std::size(kinds); ++k) {
            // The third or the fifth of the kind's five: never one shown or made ready before.
            waitForTheWorker(program);
            rs.setAbsolutePosition(int(k) * kEach + 3 + 2 * (rounds % 2));
            if (display.preparer().find(rs.currentId())) return state.SkipWithError("the picture was made ready");
            QElapsedTimer timer;
            timer.start();
            display.pShowCurrentPicture();
            ms[k] += double(timer.nsecsElapsed()) / 1e6;
            if (!display.labelWH()->isVisible()) return state.SkipWithError(kinds[k].counter);
        }
        ++rounds;
    }
    for (std::size_t k = 0; k < std::size(kinds); ++k)
        state.counters[kinds[k].counter] = ms[k] / rounds;
    state.counters["turned_ratio"] = ms[1] / ms[0];
    state.counters["webp_ratio"] = ms[2] / ms[0];
    state.counters["heic_ratio"] = ms[3] / ms[0];
}

// Move Next to a picture made ready while the last one was shown: the whole command, from the click
// to the picture in the frame.
void BM_StepToPreparedPicture_12MP(benchmark::State& state) {
    auto program = programWith(5, [](int) { return bigJpeg(); });
    PictureListPart& list = program->form().pictureList();
    db::RecordSet& rs = program->session().Adodc3().recordset();
    list.setListIndex(0);
    for (auto _ : state) {
        state.PauseTiming();
        if (rs.absolutePosition() == rs.recordCount()) list.setListIndex(0);
        waitForTheWorker(*program);
        state.ResumeTiming();
        list.ComdADOMove_Click(2);
    }
    PictureDisplayPart& display = program->form().pictureDisplay();
    if (display.labelWH()->text() != QStringLiteral(" 4000 x 3000 ") || !display.image()->isVisible())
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
BENCHMARK(BM_DecodeWholeThroughTheDecoder_12MP)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ShowCurrentPicture_12MP)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ShowTodaysPhotos_vs_Jpeg_12MP)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_StepToPreparedPicture_12MP)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_MoveNextAndShow)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_BuildList)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
