// A page of 24 thumbnails, from the thumbnail store and while making them, beside decoding the same
// pictures at full size, and in a small and a large database.
#include "bench_support.h"
#include "support/test_pictures.h"
#include "support/test_program.h"

#include "app/form1.h"
#include "app/module1.h"
#include "db/connection.h"
#include "db/statement.h"
#include "viewers/thumbnails_window.h"
#include "viewers/viewers_part.h"

#include <QCoreApplication>
#include <QLabel>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

const QByteArray& bigJpeg() {
    static const QByteArray bytes = testpics::encode(testpics::pattern(4000, 3000), "jpg", 90);
    return bytes;
}
const QByteArray& vgaJpeg() {
    static const QByteArray bytes = testpics::encode(testpics::pattern(640, 480), "jpg", 85);
    return bytes;
}

// A started program over count records, with the thumbnails open at the first picture.
struct OpenThumbnails {
    OpenThumbnails(int count, const std::function<QByteArray(int)>& bytesFor) {
        benchsupport::fillPictures(*program.openPictureFile(), count, bytesFor, QStringLiteral("JPG"));
        program.start();
        program.form().viewers().CmdPicturesXraysThumb_Click();
        while (!program.module().thumbnailsWindow() || program.module().thumbnailsWindow()->isFilling() ||
               program.module().mainWindow())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    Form28& window() { return *program.module().thumbnailsWindow(); }
    bool pageComplete() {
        return window().Image1(24)->isVisible() && !window().Image1(24)->pixmap().isNull();
    }
    int keptThumbnails() {
        db::Statement count(*program.openPictureFile(), QStringLiteral("SELECT count(*) FROM PictureThumbs"));
        return count.step() ? int(count.int64(0)) : 0;
    }
    void dropThumbnails() {
        db::Statement(*program.openPictureFile(), QStringLiteral("DELETE FROM PictureThumbs")).step();
    }
    TestProgram program;
};

// The floor: the 24 pictures of a page decoded whole.
void BM_DecodeFullSize_24x12MP(benchmark::State& state) {
    TestProgram program;
    program.start();
    imaging::PictureLoader& loader = program.module().pictureLoader();
    for (auto _ : state) {
        for (int i = 0; i < 24; ++i)
            benchmark::DoNotOptimize(loader.loadBytes(bigJpeg(), QStringLiteral("JPG")));
    }
}

// The same 24 pictures decoded at thumbnail size from a file, without the database and the window.
void BM_DecodeReduced_24x12MP(benchmark::State& state) {
    TestProgram program;
    program.start();
    imaging::PictureLoader& loader = program.module().pictureLoader();
    const QString path = program.path(QStringLiteral("reduced.JPG"));
    testpics::writeFile(path, bigJpeg());
    for (auto _ : state) {
        for (int i = 0; i < 24; ++i) {
            QSize natural;
            benchmark::DoNotOptimize(loader.loadScaled(path, QSize(100, 100), &natural));
        }
    }
    state.counters["jpeg_bytes"] = double(bigJpeg().size());
}

// The page drawn from the thumbnail store (the opening made the thumbnails).
void BM_ThumbnailPageFromStore_24x12MP(benchmark::State& state) {
    OpenThumbnails open(24, [](int) { return bigJpeg(); });
    if (open.keptThumbnails() != 24) state.SkipWithError("the thumbnails were not kept");
    for (auto _ : state)
        open.window().CmdPicturesXraysThumb_Click();
    if (!open.pageComplete()) state.SkipWithError("the page was not filled");
}

// The page of a file whose pictures have no thumbnails yet: each is decoded at reduced size, made
// and kept.
void BM_ThumbnailPageMakingThumbnails_24x12MP(benchmark::State& state) {
    OpenThumbnails open(24, [](int) { return bigJpeg(); });
    for (auto _ : state) {
        state.PauseTiming();
        open.dropThumbnails();
        state.ResumeTiming();
        open.window().CmdPicturesXraysThumb_Click();
    }
    if (!open.pageComplete() || open.keptThumbnails() != 24) state.SkipWithError("the page was not filled");
}

// The same page of 24 pictures; every other record holds a few bytes only.
void BM_ThumbnailPage_InDatabaseOf(benchmark::State& state) {
    OpenThumbnails open(int(state.range(0)), [](int i) { return i < 24 ? vgaJpeg() : QByteArray("tiny"); });
    for (auto _ : state)
        open.window().CmdPicturesXraysThumb_Click();
    if (!open.pageComplete()) state.SkipWithError("the page was not filled");
}

} // namespace

BENCHMARK(BM_DecodeFullSize_24x12MP)->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK(BM_DecodeReduced_24x12MP)->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK(BM_ThumbnailPageFromStore_24x12MP)->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK(BM_ThumbnailPageMakingThumbnails_24x12MP)->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK(BM_ThumbnailPage_InDatabaseOf)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(3);
