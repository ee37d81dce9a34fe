// The collection on a server against the file, both in the same run: the start over 100,000
// pictures, showing a 12 MP JPEG, adding a 50 MB file, a page of 24 thumbnails from the store, and
// the delay until a picture added at one desk shows in another desk's list. Each figure is the
// server's time, with the file's and the ratio beside it. Needs a server:
//   scripts/with-test-server build/bin/bench_server
// (CORVANTA_PG_DURABLE=1 in front gives a server that flushes to disk as an installed one does).
#include "bench_support.h"

#include "support/test_pictures.h"
#include "support/test_program.h"

#include "app/form1.h"
#include "app/picture_display_part.h"
#include "app/picture_list_part.h"
#include "pictures/add_sequence.h"
#include "session/picture_preparer.h"
#include "session/session.h"
#include "viewers/thumbnails_window.h"
#include "viewers/viewers_part.h"

#include "db/data_control.h"
#include "db/pg_connection.h"
#include "db/schema.h"
#include "db/server_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>

namespace {

using db::Table;

QString serverUrl() { return qEnvironmentVariable("CORVANTA_TEST_SERVER"); }

double seconds(const std::function<void()>& work) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

const QByteArray& bigJpeg() {
    static const QByteArray bytes = testpics::encode(testpics::pattern(4000, 3000), "jpg", 90);
    return bytes;
}

// A program over count pictures, bytesFor(i) the bytes of picture i (none when empty): the file, or
// a collection on the server.
std::unique_ptr<TestProgram> programWith(bool server, int count, const std::function<QByteArray(int)>& bytesFor) {
    auto program = std::make_unique<TestProgram>(true, server ? serverUrl() : QString());
    if (!server) {
        benchsupport::fillPictures(*program->openPictureFile(), count, bytesFor, QStringLiteral("JPG"));
        return program;
    }
    const auto store = program->openPictureDb();
    auto& serverStore = static_cast<db::ServerStore&>(*store);
    db::PgTransaction tx(serverStore.connection());
    for (int i = 0; i < count; ++i) {
        const QByteArray bytes = bytesFor(i);
        db::RowChange change;
        change.values = {{db::schema::nameOrdinal(Table::Pictures), QStringLiteral("Picture %1").arg(i + 1, 6, 10, QLatin1Char('0'))},
                         {db::schema::ordinalOf(Table::Pictures, "PhotoXtent"), QStringLiteral("JPG")},
                         {db::schema::ordinalOf(Table::Pictures, "PhotoSize"), QString::number(bytes.size())},
                         {db::schema::ordinalOf(Table::Pictures, "Date"), QStringLiteral("3/14/26")}};
        change.photo = bytes.isEmpty() ? nullptr : &bytes;
        serverStore.insertRow(Table::Pictures, change);
    }
    tx.commit();
    // As the server's autovacuum leaves a collection in use a minute after such a load.
    db::server_collection::vacuum(serverStore.connection());
    return program;
}

// Runs measure(server) for both stores by turns and reports the server's time, the file's and the
// ratio.
void bothStores(benchmark::State& state, const std::function<double(bool server)>& measure) {
    if (serverUrl().isEmpty()) {
        state.SkipWithError("CORVANTA_TEST_SERVER is not set: run it under scripts/with-test-server");
        return;
    }
    double fileTotal = 0, serverTotal = 0;
    bool serverFirst = false;
    for (auto _ : state) {
        double file = 0, server = 0;
        if (serverFirst) {
            server = measure(true);
            file = measure(false);
        } else {
            file = measure(false);
            server = measure(true);
        }
        serverFirst = !serverFirst;
        if (file < 0 || server < 0) {
            state.SkipWithError("the work did not complete");
            return;
        }
        fileTotal += file;
        serverTotal += server;
        state.SetIterationTime(server);
    }
    state.counters["file_ms"] = benchmark::Counter(fileTotal * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = fileTotal > 0 ? serverTotal / fileTotal : 0;
}

// From creating the controller to the main window on screen, over 100,000 pictures: on the server
// the connection, the prompt answered (at the least cost, as on the file no password is derived), the
// list built with every name opened.
void BM_StartUp_100000(benchmark::State& state) {
    const auto tiny = [](int i) { return i < 3 ? testpics::encode(testpics::pattern(64, 48), "jpg") : QByteArray(); };
    std::unique_ptr<TestProgram> programs[2];
    if (!serverUrl().isEmpty())
        for (const bool server : {false, true}) {
            programs[server] = programWith(server, 100000, tiny);
            programs[server]->start(); // the settings file is written at the first start
            programs[server]->stop();
        }
    bothStores(state, [&](bool server) {
        TestProgram& program = *programs[server];
        const double took = seconds([&] { program.start(); });
        const bool shown = program.module().mainWindow() && program.form().isVisible() &&
                           program.form().pictureList().combo()->count() == 100000;
        program.stop();
        return shown ? took : -1;
    });
}

// Showing a 12 MP JPEG nothing was made ready for: read and decoded whole.
void BM_ShowPicture_12MP(benchmark::State& state) {
    std::unique_ptr<TestProgram> programs[2];
    if (!serverUrl().isEmpty())
        for (const bool server : {false, true}) {
            programs[server] = programWith(server, 5, [](int) { return bigJpeg(); });
            programs[server]->start();
        }
    bothStores(state, [&](bool server) {
        TestProgram& program = *programs[server];
        PictureDisplayPart& display = program.form().pictureDisplay();
        db::RecordSet& rs = program.session().Adodc3().recordset();
        // Two records on, past what was made ready around the last one, once that work is done.
        const PicturePreparer& preparer = display.preparer();
        const int p = rs.absolutePosition(), n = rs.recordCount();
        for (const int around : {p < n ? p + 1 : 1, p - 1})
            while (around >= 1 && around != p && !preparer.find(rs.idAt(around)))
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        rs.setAbsolutePosition((rs.absolutePosition() + 1) % rs.recordCount() + 1);
        if (display.preparer().find(rs.currentId())) return -1.0;
        const double took = seconds([&] { display.pShowCurrentPicture(); });
        return display.picture().size() == QSize(4000, 3000) ? took : -1.0;
    });
}

// Adding a 50 MB file through the add sequence (compression off, the size alert answered Yes), the
// record removed again between rounds.
void BM_Add_50MB(benchmark::State& state) {
    QTemporaryDir dir;
    const QString source = dir.path() + QStringLiteral("/large.bmp");
    testpics::writeFile(source, testpics::encode(testpics::pattern(4096, 4096), "bmp"));
    std::unique_ptr<TestProgram> programs[2];
    if (!serverUrl().isEmpty())
        for (const bool server : {false, true}) {
            programs[server] =
                programWith(server, 1, [](int) { return testpics::encode(testpics::pattern(640, 480), "jpg"); });
            programs[server]->start();
            programs[server]->form().CheckCompress().setChecked(false);
        }
    bothStores(state, [&](bool server) {
        TestProgram& program = *programs[server];
        program.dialogs.openAnswers.push_back(source);
        const double took = seconds([&] { program.form().addSequence().CmdPicturesXraysOpen_Click(); });
        const bool added = program.form().pictureList().listText() == QStringLiteral("large");
        program.session().Adodc3().recordset().deleteCurrent();
        program.form().pictureList().CmdPictures_Click();
        program.dialogs.clear();
        return added ? took : -1;
    });
}

// A page of 24 thumbnails of 12 MP pictures drawn from the store (the opening made and kept them).
void BM_ThumbnailPageFromStore_24(benchmark::State& state) {
    std::unique_ptr<TestProgram> programs[2];
    if (!serverUrl().isEmpty())
        for (const bool server : {false, true}) {
            programs[server] = programWith(server, 24, [](int) { return bigJpeg(); });
            TestProgram& program = *programs[server];
            program.start();
            program.form().viewers().CmdPicturesXraysThumb_Click();
            while (!program.module().thumbnailsWindow() || program.module().thumbnailsWindow()->isFilling() ||
                   program.module().mainWindow())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    bothStores(state, [&](bool server) {
        Form28& window = *programs[server]->module().thumbnailsWindow();
        const double took = seconds([&] { window.CmdPicturesXraysThumb_Click(); });
        return window.Image1(24)->isVisible() && !window.Image1(24)->pixmap().isNull() ? took : -1.0;
    });
}

// A picture added at one desk, until it shows in the list of another desk's program.
void BM_AddedAtOneDeskSeenAtAnother(benchmark::State& state) {
    if (serverUrl().isEmpty()) {
        state.SkipWithError("CORVANTA_TEST_SERVER is not set: run it under scripts/with-test-server");
        return;
    }
    auto program = programWith(true, 3, [](int) { return testpics::encode(testpics::pattern(64, 48), "jpg"); });
    program->start();
    const auto otherDesk = program->openPictureDb();
    QComboBox* list = program->form().pictureList().combo();
    const QByteArray bytes = testpics::encode(testpics::pattern(64, 48), "jpg");
    int added = 0;
    for (auto _ : state) {
        const QString name = QStringLiteral("from the other desk %1").arg(++added);
        db::RowChange change;
        change.values = {{db::schema::nameOrdinal(Table::Pictures), name},
                         {db::schema::ordinalOf(Table::Pictures, "PhotoXtent"), QStringLiteral("JPG")},
                         {db::schema::ordinalOf(Table::Pictures, "PhotoSize"), QString::number(bytes.size())}};
        change.photo = &bytes;
        const double took = seconds([&] {
            otherDesk->insertRow(Table::Pictures, change);
            while (list->findText(name) < 0)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        });
        state.SetIterationTime(took);
    }
}

} // namespace

BENCHMARK(BM_StartUp_100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_ShowPicture_12MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Add_50MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_ThumbnailPageFromStore_24)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_AddedAtOneDeskSeenAtAnother)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
