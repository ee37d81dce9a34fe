// Adding pictures: a large file beside copying it to disk, and converting a large BMP to JPEG on the way in.
#include "support/test_pictures.h"
#include "support/test_program.h"
#include "session/picture_thumbnails.h"
#include "session/session.h"

#include "app/form1.h"
#include "app/picture_list_part.h"
#include "db/data_control.h"
#include "db/record_set.h"
#include "look/look.h"
#include "pictures/add_rules.h"
#include "pictures/add_sequence.h"
#include "pictures/picture_drop.h"

#include <QBuffer>
#include <QComboBox>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

// A picture file written once per run into its own folder.
QString sourceFile(QTemporaryDir& dir, const QString& name, const QImage& image) {
    const QString path = dir.path() + QLatin1Char('/') + name;
    testpics::writeFile(path, testpics::encode(image, "bmp"));
    return path;
}

// The floor: the same bytes copied and the copy synced to disk.
bool copyAndSync(const QString& from, const QString& to) {
    QFile::remove(to);
    if (!QFile::copy(from, to)) return false;
    QFile copy(to);
    return copy.open(QIODevice::ReadWrite) && ::fsync(copy.handle()) == 0;
}

// Adds the file through the add sequence, then (untimed by the caller) removes the record again.
bool addOnce(TestProgram& program, const QString& path, const QString& name) {
    program.dialogs.openAnswers.push_back(path);
    program.form().addSequence().CmdPicturesXraysOpen_Click();
    const bool added = program.form().pictureList().listText() == name && program.dialogs.inputs.empty();
    return added;
}

void removeCurrent(TestProgram& program) {
    program.session().Adodc3().recordset().deleteCurrent();
    program.form().pictureList().CmdPictures_Click();
    program.dialogs.clear();
}

// 50 MB BMP, compression off (the size alert is answered Yes): the whole add sequence, including
// showing the picture while adding and again once it is selected, against cp + fsync of the file.
// db_store_ms is the database's share: the same bytes stored as a new record and committed;
// thumbnail_ms the thumbnail kept with it.
void BM_Add50MB_vs_CopySync(benchmark::State& state) {
    QTemporaryDir dir;
    const QString source = sourceFile(dir, QStringLiteral("large.bmp"), testpics::pattern(4096, 4096));
    const QString copy = dir.path() + QStringLiteral("/copy.bmp");
    TestProgram program;
    // A collection that already holds a picture: re-listing shows that one first, as it usually would.
    program.addPicture(QStringLiteral("already there"), testpics::encode(testpics::pattern(640, 480), "jpg"),
                       QStringLiteral("JPG"));
    program.start();
    program.form().CheckCompress().setChecked(false);
    double addMs = 0, copyMs = 0, storeMs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        if (!copyAndSync(source, copy)) state.SkipWithError("copy failed");
        copyMs += double(t.nsecsElapsed()) / 1e6;
        // The database's part alone: the bytes stored as one new record and committed.
        {
            QFile f(source);
            f.open(QIODevice::ReadOnly);
            const QByteArray bytes = f.readAll();
            t.restart();
            db::RecordSet rs(program.session().Adodc3().store(), db::RecordSource::pictures(false));
            rs.addNew();
            rs.setValue(QStringLiteral("PhotoDescription"), QStringLiteral("store only"));
            rs.appendChunk(bytes);
            rs.update();
            storeMs += double(t.nsecsElapsed()) / 1e6;
            state.PauseTiming();
            rs.deleteCurrent();
            state.ResumeTiming();
        }
        t.restart();
        if (!addOnce(program, source, QStringLiteral("large")))
            state.SkipWithError("the picture was not added");
        addMs += double(t.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        removeCurrent(program);
        state.ResumeTiming();
    }
    // The thumbnail the add keeps, made from the decoded picture and committed: its share of add_ms.
    const QImage decoded = program.module().pictureLoader().loadFile(source);
    const std::shared_ptr<db::Store> store = program.session().Adodc3().store();
    constexpr int kRounds = 3;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kRounds; ++i)
        if (const auto thumbnail = PictureThumbnails::madeFrom(decoded, decoded.size(), look::kPanel))
            store->putThumbnails({{program.session().Adodc3().recordset().idAt(1), *thumbnail}});
    state.counters["thumbnail_ms"] = double(t.nsecsElapsed()) / 1e6 / kRounds;
    const double n = double(state.iterations());
    state.counters["file_MB"] = double(QFile(source).size()) / 1e6;
    state.counters["add_ms"] = addMs / n;
    state.counters["copy_sync_ms"] = copyMs / n;
    state.counters["db_store_ms"] = storeMs / n;
    state.counters["ratio"] = addMs / copyMs;
}

// 24-megapixel BMP with compression on: converted to JPEG at quality 100 and stored. The encoder's
// share is the time of encoding the same decoded picture alone, over the time of the whole add.
void BM_ConvertAndAdd24MP(benchmark::State& state) {
    QTemporaryDir dir;
    const QImage picture = testpics::pattern(6000, 4000);
    const QString source = sourceFile(dir, QStringLiteral("camera.bmp"), picture);
    TestProgram program;
    program.addPicture(QStringLiteral("already there"), testpics::encode(testpics::pattern(640, 480), "jpg"),
                       QStringLiteral("JPG"));
    program.start();
    program.form().CheckCompress().setChecked(true);
    double addMs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        if (!addOnce(program, source, QStringLiteral("camera")))
            state.SkipWithError("the picture was not added");
        addMs += double(t.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        removeCurrent(program);
        state.ResumeTiming();
    }
    // The encoder alone, on the picture as the converter decodes it.
    QImageReader reader(source);
    const QImage decoded = reader.read();
    double encodeMs = 0, decodeMs = 0;
    constexpr int kRounds = 3;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer t;
        t.start();
        QImageReader again(source);
        benchmark::DoNotOptimize(again.read());
        decodeMs += double(t.nsecsElapsed()) / 1e6;
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(100);
        t.restart();
        writer.write(decoded);
        encodeMs += double(t.nsecsElapsed()) / 1e6;
        if (i == 0) state.counters["jpeg_MB"] = double(out.size()) / 1e6;
    }
    const double perAdd = addMs / double(state.iterations());
    state.counters["bmp_MB"] = double(QFile(source).size()) / 1e6;
    state.counters["add_ms"] = perAdd;
    state.counters["bmp_decode_ms"] = decodeMs / kRounds;
    state.counters["jpeg_encode_ms"] = encodeMs / kRounds;
    state.counters["encoder_share"] = (encodeMs / kRounds) / perAdd;
}

// The process's resident memory now, in MB.
double residentMB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? double(fields[1].toLongLong()) * double(::sysconf(_SC_PAGESIZE)) / 1e6 : 0;
}

void removeAllPictures(TestProgram& program) {
    db::RecordSet& rs = program.session().Adodc3().recordset();
    while (rs.recordCount() > 0) {
        rs.moveFirst();
        rs.deleteCurrent();
    }
    program.form().pictureList().CmdPictures_Click();
    program.dialogs.clear();
}

// 200 BMP pictures of 2 MB each (compression off) dropped on the window at once, against the same
// files added one by one through the add sequence, in the same run and on the same database. The
// progress window's share is its event processing at each step. Memory is sampled at every step:
// rss_growth_MB is how far it rose above its level after the first 10 files.
void BM_Drop200x2MB_vs_OneByOne(benchmark::State& state) {
    constexpr int kFiles = 200;
    QTemporaryDir dir;
    QList<QUrl> urls;
    QStringList paths;
    for (int i = 0; i < kFiles; ++i) {
        // 816 x 816 at 24 bits: 2.0 MB each, every file its own picture.
        const QImage picture = testpics::pattern(816, 816).mirrored(i % 2, i % 3 == 0);
        paths << sourceFile(dir, QStringLiteral("picture%1.bmp").arg(i, 3, 10, QLatin1Char('0')), picture);
        urls << QUrl::fromLocalFile(paths.last());
    }
    TestProgram program;
    program.start();
    program.form().CheckCompress().setChecked(false);
    // Grow the database file once, so neither way pays for it.
    program.form().pictureDrop().dropFiles(urls);
    removeAllPictures(program);

    double dropMs = 0, oneByOneMs = 0, rssAfter10 = 0, rssMax = 0, rssGrowth = 0;
    int iteration = 0;
    for (auto _ : state) {
        const auto dropAll = [&] {
            program.dialogs.onProgressStep = [&](int done) {
                QCoreApplication::processEvents();
                const double rss = residentMB();
                if (done == 10) rssAfter10 = rssMax = rss;
                if (done > 10) rssMax = std::max(rssMax, rss);
            };
            QElapsedTimer t;
            t.start();
            program.form().pictureDrop().dropFiles(urls);
            dropMs += double(t.nsecsElapsed()) / 1e6;
            program.dialogs.onProgressStep = nullptr;
            if (program.form().pictureList().combo()->count() != kFiles ||
                program.dialogs.messageTexts() != QStringList{QStringLiteral("Added 200 of 200 files.")})
                state.SkipWithError("the drop did not add every picture");
            rssGrowth = std::max(rssGrowth, rssMax - rssAfter10);
        };
        const auto addEach = [&] {
            QElapsedTimer t;
            t.start();
            for (const QString& path : paths) {
                program.dialogs.openAnswers.push_back(path);
                program.form().addSequence().CmdPicturesXraysOpen_Click();
            }
            oneByOneMs += double(t.nsecsElapsed()) / 1e6;
            if (program.form().pictureList().combo()->count() != kFiles || !program.dialogs.messages.empty())
                state.SkipWithError("adding one by one did not add every picture");
        };
        // Alternate which goes first, so neither always finds the database warmer.
        state.PauseTiming();
        for (int round = 0; round < 2; ++round) {
            ((round + iteration) % 2 == 0) ? dropAll() : addEach();
            removeAllPictures(program);
        }
        state.ResumeTiming();
        ++iteration;
    }
    const double n = double(state.iterations());
    state.counters["files"] = kFiles;
    state.counters["file_MB"] = double(QFile(paths.first()).size()) / 1e6;
    state.counters["drop_ms"] = dropMs / n;
    state.counters["one_by_one_ms"] = oneByOneMs / n;
    state.counters["ratio"] = dropMs / oneByOneMs;
    state.counters["rss_after_10_MB"] = rssAfter10;
    state.counters["rss_growth_MB"] = rssGrowth;
    state.counters["rss_max_MB"] = rssMax;
}

} // namespace

BENCHMARK(BM_Drop200x2MB_vs_OneByOne)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Add50MB_vs_CopySync)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_ConvertAndAdd24MP)->Unit(benchmark::kMillisecond)->Iterations(4);
