// The database foundation: building the picture record set whatever the size of the stored pictures,
// opening the files beside a bare SQLCipher open, and the encrypted page size for picture bytes.
#include "db/connection.h"
#include "db/database_key.h"
#include "db/file_store.h"
#include "db/record_set.h"
#include "db/schema.h"
#include "db/statement.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1 // declares sqlite3_key
#endif
#include <sqlcipher/sqlite3.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>

namespace {

// Passphrase texts shared by the program-style opens and the bare SQLCipher opens, so both sides
// unlock the same files.
const QString kPictureKey = QStringLiteral("bench picture key");
const QString kSettingsKey = QStringLiteral("bench settings key");
// The same keys as the program's connections take them.
const db::DatabaseKey& keyOf(const QString& text) {
    // Each key is built once on first use; any text other than kPictureKey yields the settings
    // key.
    static const db::DatabaseKey picture = db::DatabaseKey::passphrase(kPictureKey);
    static const db::DatabaseKey settings = db::DatabaseKey::passphrase(kSettingsKey);
    return text == kPictureKey ? picture : settings;
}

template <class F> double seconds(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The benchmark databases, made once per run in one temporary folder (several GB: see main's note).
class Databases {
  public:
    // Made on first use and kept until the process exits, so its folder and every file made in it
    // last across all the benchmarks in a run.
    static Databases& get() {
        static Databases instance;
        return instance;
    }

    // A picture database of count records whose pictures are bytes long each.
    QString pictures(int count, qint64 bytes) {
        // Files are cached by (count, bytes): BM_BuildPictureRecordSet and BM_FindByTypingNoMatch
        // both ask for (100000, 10) and share one file, filled only once.
        const auto key = std::make_pair(count, bytes);
        if (auto it = made_.find(key); it != made_.end()) return it->second;
        const QString path = dir_.filePath(QStringLiteral("pictures_%1_%2.mdb").arg(count).arg(bytes));
        // Filling happens before any timed loop starts; its cost appears only in this stderr line,
        // together with the resulting file size.
        const double took = seconds([&] { fill(path, count, bytes); });
        std::fprintf(stderr, "made %d records x %lld bytes: %.1f MB file in %.1f s\n", count,
                     static_cast<long long>(bytes), double(QFile(path).size()) / 1e6, took);
        made_.emplace(key, path);
        return path;
    }

    QString settings() {
        const QString path = dir_.filePath(QStringLiteral("Settings.mdb"));
        // The settings file is created only when absent, with the settings key, and is then reused
        // by every call.
        if (!QFile::exists(path)) db::schema::writeNewDatabase(path, keyOf(kSettingsKey));
        return path;
    }

    // This only forms a path in the shared folder; no file is created here.
    QString scratch(const QString& name) const { return dir_.filePath(name); }

  private:
    Databases() {
        // A failure here throws from the first call to get(), before any database is made.
        if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
    }

    static void fill(const QString& path, int count, qint64 bytes) {
        db::schema::writeNewDatabase(path, keyOf(kPictureKey));
        auto conn = db::Connection::open(path, keyOf(kPictureKey));
        // All inserts share one transaction and are committed together at the end, instead of each
        // insert committing on its own.
        db::Transaction tx(*conn);
        // Both statements are prepared once and reset before each row, so the loop only binds and
        // steps.
        db::Statement pic(*conn,
                          QStringLiteral("INSERT INTO Pictures (PhotoDescription, PhotoXtent, PhotoSize, "
                                         "Date, Category) VALUES (?, 'JPG', ?, '3/14/26', 'Personal')"));
        db::Statement data(*conn,
                           QStringLiteral("INSERT INTO PictureData (ID, Photo) VALUES (?, zeroblob(?))"));
        for (int i = 0; i < count; ++i) {
            // For example, with count 2000, i = 1 gives 7919 % 2000 = 1919, which is named
            // "Picture 001919".
            pic.reset();
            // Names out of ID order, as pictures added over the years are.
            pic.bind(1,
                     QStringLiteral("Picture %1").arg((qint64(i) * 7919) % count, 6, 10, QLatin1Char('0')));
            // PhotoSize is bound as text, for example "20000".
            pic.bind(2, QString::number(bytes));
            pic.step();
            data.reset();
            // lastInsertId is the ID just given to the Pictures row, so each PictureData row
            // shares its record's ID; zeroblob(?) reserves the given number of zero bytes without
            // sending them.
            data.bindInt64(1, conn->lastInsertId());
            data.bindInt64(2, bytes);
            data.step();
        }
        tx.commit();
    }

    QTemporaryDir dir_;
    // Maps (record count, picture bytes) to the path of the file already made.
    std::map<std::pair<int, qint64>, QString> made_;
};

qint64 mediumPictureBytes() {
    // qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number, so only a
    // positive value replaces the 20000-byte default.
    const qint64 fromEnv = qEnvironmentVariableIntValue("CORVANTA_BENCH_MEDIUM_BYTES");
    return fromEnv > 0 ? fromEnv : 20000;
}

int buildPictureList(const std::shared_ptr<db::Store>& store, bool sorted) {
    // The record set is built and then destroyed on return, so the measured time includes its
    // teardown.
    db::RecordSet rs(store, db::RecordSource::pictures(sorted));
    return rs.recordCount();
}

// Builds the record set over count records with 10-byte pictures and over count records with
// large pictures, alternately; the time shown is the large one, "ratio" large / small.
void BM_BuildPictureRecordSet(benchmark::State& state) {
    const int count = int(state.range(0));
    // A third argument of 0 selects the medium size: {100000, 0, 0} uses 20000 bytes unless the
    // environment overrides it, and {2000, 1000000, 0} uses 1 MB pictures.
    const qint64 large = state.range(1) > 0 ? state.range(1) : mediumPictureBytes();
    const bool sorted = state.range(2) != 0;
    // Both files are opened before the loop, so only building the record set is timed.
    auto small = db::FileStore::open(Databases::get().pictures(count, 10), keyOf(kPictureKey));
    auto big = db::FileStore::open(Databases::get().pictures(count, large), keyOf(kPictureKey));
    double smallTotal = 0, bigTotal = 0;
    bool bigFirst = false;
    for (auto _ : state) {
        int n1 = 0, n2 = 0;
        double tSmall = 0, tBig = 0;
        const auto runSmall = [&] { tSmall = seconds([&] { n1 = buildPictureList(small, sorted); }); };
        const auto runBig = [&] { tBig = seconds([&] { n2 = buildPictureList(big, sorted); }); };
        // The order alternates on each iteration so that neither file always runs second, on a
        // warmer cache.
        if (bigFirst) {
            runBig();
            runSmall();
        } else {
            runSmall();
            runBig();
        }
        bigFirst = !bigFirst;
        if (n1 != count || n2 != count) state.SkipWithError("wrong record count");
        smallTotal += tSmall;
        bigTotal += tBig;
        // With manual time, the reported figure is the large-picture build alone.
        state.SetIterationTime(tBig);
    }
    state.SetLabel(QStringLiteral("%1 records, %2 B vs 10 B pictures%3")
                       .arg(count)
                       .arg(large)
                       .arg(sorted ? QStringLiteral(", sorted") : QString())
                       .toStdString());
    state.counters["small_ms"] = benchmark::Counter(smallTotal * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = smallTotal > 0 ? bigTotal / smallTotal : 0;
}
BENCHMARK(BM_BuildPictureRecordSet)
    ->Args({100000, 0, 0})
    ->Args({100000, 0, 1})
    ->Args({2000, 1000000, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

// Finding by typing a text no name holds: the whole list is searched, every name folded for case
// and composition.
void BM_FindByTypingNoMatch(benchmark::State& state) {
    const int count = int(state.range(0));
    // Every name has the form "Picture" followed by six digits, so the typed text matches none of
    // them and find walks the whole set.
    db::RecordSet rs(db::FileStore::open(Databases::get().pictures(count, 10), keyOf(kPictureKey)),
                     db::RecordSource::pictures(false));
    const auto typed = db::Criterion::nameContains(QStringLiteral("cafe\u0301 z"));
    for (auto _ : state) {
        // The position is reset before each search so that every iteration starts from the first
        // record.
        rs.moveFirst();
        if (rs.find(typed)) state.SkipWithError("found a name");
    }
    state.SetLabel(QStringLiteral("%1 records").arg(count).toStdString());
}
BENCHMARK(BM_FindByTypingNoMatch)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(3);

// One SQLCipher handle opened the way db::Connection opens one, nothing else.
class BareCipher {
  public:
    BareCipher(const QString& path, const QString& key, int pageSize) {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            throw std::runtime_error("open failed");
        const QByteArray k = key.toUtf8();
        sqlite3_key(db_, k.constData(), int(k.size()));
        // The page size must match the one the file was written with, which is why the callers
        // pass db::Connection::kCipherPageSize or the page size of the scratch file.
        exec("PRAGMA cipher_page_size = " + QByteArray::number(pageSize));
        exec("PRAGMA kdf_iter = 64000");
    }
    ~BareCipher() { sqlite3_close_v2(db_); }
    // One handle is owned and closed in the destructor, so copies are disallowed.
    BareCipher(const BareCipher&) = delete;
    BareCipher& operator=(const BareCipher&) = delete;

    void exec(const QByteArray& sql) {
        if (sqlite3_exec(db_, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }
    // Returns the first column of the first row, or -1 when the step yields no row.
    qint64 count(const char* sql) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
        const qint64 n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        return n;
    }
    sqlite3* handle() const { return db_; }

  private:
    sqlite3* db_ = nullptr;
};

// Opening both databases (each derives its key) and building the picture record set, against a bare
// open of the picture file with one SELECT count(*); the time shown is ours, "ratio" ours / bare.
// Both files derive a key, so "ratio_both" sets ours against bare opens of both files.
void BM_OpenBothAndBuild(benchmark::State& state) {
    const int count = int(state.range(0));
    const qint64 bytes = state.range(1) > 0 ? state.range(1) : mediumPictureBytes();
    const QString pictures = Databases::get().pictures(count, bytes);
    const QString settings = Databases::get().settings();
    double oursTotal = 0, bareTotal = 0, bareBothTotal = 0;
    for (auto _ : state) {
        qint64 bareCount = 0;
        int ours = 0;
        // The bare handle is built and destroyed inside the timed lambda, so both its open and its
        // close are counted.
        const double tBare = seconds([&] {
            BareCipher bare(pictures, kPictureKey, db::Connection::kCipherPageSize);
            bareCount = bare.count("SELECT count(*) FROM Pictures");
        });
        // The settings file's bare open is added only to bareBothTotal; the iteration time does
        // not include it.
        bareBothTotal += tBare + seconds([&] {
                             BareCipher bare(settings, kSettingsKey, db::Connection::kCipherPageSize);
                             benchmark::DoNotOptimize(bare.count("SELECT count(*) FROM Options"));
                         });
        const double tOurs = seconds([&] {
            auto pictureDb = db::FileStore::open(pictures, keyOf(kPictureKey));
            // settingsDb is never read, but opening it (and deriving its key) is part of the timed
            // cost, and it is closed when the lambda ends.
            auto settingsDb = db::Connection::open(settings, keyOf(kSettingsKey));
            ours = buildPictureList(pictureDb, false);
        });
        if (bareCount != count || ours != count) state.SkipWithError("wrong record count");
        oursTotal += tOurs;
        bareTotal += tBare;
        state.SetIterationTime(tOurs);
    }
    state.SetLabel(QStringLiteral("%1 records of %2 B").arg(count).arg(bytes).toStdString());
    state.counters["bare_ms"] = benchmark::Counter(bareTotal * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = bareTotal > 0 ? oursTotal / bareTotal : 0;
    // Each ratio stays at 0 when its denominator is zero, rather than dividing by it.
    state.counters["ratio_both"] = bareBothTotal > 0 ? oursTotal / bareBothTotal : 0;
}
BENCHMARK(BM_OpenBothAndBuild)
    ->Args({100000, 10})
    ->Args({100000, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

// Picture bytes written and read the way db::RecordSet does (an incremental blob, 1 MB steps), on a
// file encrypted with the given page size.
constexpr qint64 kPictureBytes = 12 * 1024 * 1024;
// At 1 MB per step, a 12 MB picture takes 12 blob calls.
constexpr int kStep = 1 << 20;

const QByteArray& pictureBytes() {
    // Built once per run by a shift-and-xor generator with a fixed seed, so every run writes the
    // same 12 MB.
    static const QByteArray bytes = [] {
        QByteArray b(kPictureBytes, Qt::Uninitialized);
        quint32 x = 2463534242u;
        for (qsizetype i = 0; i < b.size(); ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b[i] = char(x);
        }
        return b;
    }();
    return bytes;
}

std::unique_ptr<BareCipher> pageSizeDatabase(int pageSize) {
    const QString path = Databases::get().scratch(QStringLiteral("pages_%1.mdb").arg(pageSize));
    // There is one file per page size, shared by the write and read benchmarks; CREATE TABLE IF
    // NOT EXISTS lets the second opener reuse it.
    auto conn = std::make_unique<BareCipher>(path, kPictureKey, pageSize);
    conn->exec("CREATE TABLE IF NOT EXISTS PictureData (ID INTEGER PRIMARY KEY, Photo BLOB)");
    return conn;
}

void writePicture(BareCipher& conn) {
    const QByteArray& bytes = pictureBytes();
    // BEGIN IMMEDIATE takes the write lock before the insert, and COMMIT makes the write part of
    // the timed work.
    conn.exec("BEGIN IMMEDIATE");
    // Each call replaces row 1 instead of adding a row; zeroblob sizes the blob first, because
    // incremental blob I/O can only overwrite bytes in place and cannot resize them.
    conn.exec("INSERT OR REPLACE INTO PictureData (ID, Photo) VALUES (1, zeroblob(" +
              QByteArray::number(bytes.size()) + "))");
    sqlite3_blob* blob = nullptr;
    if (sqlite3_blob_open(conn.handle(), "main", "PictureData", "Photo", 1, 1, &blob) != SQLITE_OK)
        throw std::runtime_error("blob open failed");
    // The offsets run 0, 1 MB, … 11 MB; the std::min limits a final step that does not fill a
    // whole 1 MB.
    for (qint64 off = 0; off < bytes.size(); off += kStep)
        sqlite3_blob_write(blob, bytes.constData() + off, int(std::min<qint64>(kStep, bytes.size() - off)),
                           int(off));
    sqlite3_blob_close(blob);
    conn.exec("COMMIT");
}

QByteArray readPicture(BareCipher& conn) {
    sqlite3_blob* blob = nullptr;
    if (sqlite3_blob_open(conn.handle(), "main", "PictureData", "Photo", 1, 0, &blob) != SQLITE_OK)
        throw std::runtime_error("blob open failed");
    // The buffer is sized from the stored blob, not from kPictureBytes.
    const int size = sqlite3_blob_bytes(blob);
    QByteArray out(size, Qt::Uninitialized);
    for (int off = 0; off < size; off += kStep)
        sqlite3_blob_read(blob, out.data() + off, std::min(kStep, size - off), off);
    sqlite3_blob_close(blob);
    return out;
}

void BM_PictureWrite12MB(benchmark::State& state) {
    auto conn = pageSizeDatabase(int(state.range(0)));
    for (auto _ : state)
        writePicture(*conn);
    // The byte count makes the benchmark report throughput alongside time.
    state.SetBytesProcessed(state.iterations() * kPictureBytes);
}
BENCHMARK(BM_PictureWrite12MB)->Arg(1024)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_PictureRead12MB(benchmark::State& state) {
    auto conn = pageSizeDatabase(int(state.range(0)));
    // The picture is written once and checked byte for byte before the timed reads begin.
    writePicture(*conn);
    if (readPicture(*conn) != pictureBytes()) state.SkipWithError("read back differs");
    for (auto _ : state)
        benchmark::DoNotOptimize(readPicture(*conn));
    state.SetBytesProcessed(state.iterations() * kPictureBytes);
}
BENCHMARK(BM_PictureRead12MB)->Arg(1024)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace
