// The owner key, each against its floor in the same run:
// - changing the password of a 1 GB collection against `cp` + `sync` of its file (a re-seal of the key
//   file, not a re-encryption), with the share of the two password derivations it makes;
// - the start over 100 pictures with the raw key against an older collection's derived key, and the
//   share of the key derivation in the older start;
// - moving a 1 GB older collection to a key of its own against `cp` + `sync`;
// - what one wrong password costs.
// The 1 GB files are made in a temporary folder at run time and removed at the end.
#include "bench_support.h"

#include "support/fakes.h"

#include "app/form1.h"
#include "app/module1.h"
#include "session/collection_access.h"
#include "session/user_password.h"

#include "db/collection_key.h"
#include "db/collection_move.h"
#include "db/connection.h"
#include "db/database_files.h"
#include "db/key_file.h"
#include "db/keys.h"
#include "db/password_record.h"
#include "db/schema.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <unistd.h>

namespace {

double seconds(const std::function<void()>& work) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

bool run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// cp + sync of path into a scratch file: the floor of anything that writes the file anew.
double copySync(const QString& path, const QString& scratch) {
    QFile::remove(scratch);
    const double took = seconds([&] {
        run(QStringLiteral("cp"), {path, scratch}) && run(QStringLiteral("sync"), {scratch});
    });
    QFile::remove(scratch);
    return took;
}

constexpr int kLargePictures = 1024;
constexpr int kPictureBytes = 1024 * 1024;

// A picture database of count pictures of size bytes (each one different) under key.
void writeCollection(const QString& path, const db::DatabaseKey& key, int count, int size) {
    db::schema::writeNewDatabase(path, key);
    benchsupport::fillDistinctPictures(*db::Connection::open(path, key), count, size);
}

const db::DatabaseKeys& olderKeys() {
    static const db::DatabaseKeys keys{
        db::DatabaseKey::passphrase(QStringLiteral("bench older picture key")),
        db::DatabaseKey::passphrase(QStringLiteral("bench older settings key"))};
    return keys;
}

void nameOlderKeys(const QString& folder) {
    QSettings ini(db::files::keySettingsPath(folder), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Database/PictureKey"), QStringLiteral("bench older picture key"));
    ini.setValue(QStringLiteral("Database/SettingsKey"), QStringLiteral("bench older settings key"));
    ini.sync();
}

// ---------------------------------------------------------------- password change on 1 GB

void BM_PasswordChange1GB_vs_CopySync(benchmark::State& state) {
    QTemporaryDir dir;
    const QString folder = dir.path();
    const db::CollectionKey key = db::CollectionKey::generate();
    const db::DatabaseKeys keys = key.databaseKeys();
    writeCollection(db::files::pictureDatabasePath(folder), keys.picture, kLargePictures, kPictureBytes);
    db::KeyFile::sealed(key, db::normalisedPassword(QStringLiteral("password 0")),
                        db::PasswordCost::standard())
        .write(folder);
    {
        auto conn = db::Connection::open(db::files::pictureDatabasePath(folder), keys.picture);
        db::writePasswordRecord(*conn, user_password::hash(QStringLiteral("password 0")));
    }
    FakeDialogs dialogs;
    CollectionAccess access(folder);
    int n = 0;
    double changeTotal = 0, derivationTotal = 0, copyTotal = 0;
    for (auto _ : state) {
        const QString current = QStringLiteral("password %1").arg(n),
                      next = QStringLiteral("password %1").arg(n + 1);
        ++n;
        auto conn = db::Connection::open(db::files::pictureDatabasePath(folder), keys.picture);
        const QVariant record = db::readPasswordRecord(*conn);
        // What the password window does once its checks pass: the current password unseals the key,
        // the record and the key file are written anew.
        const double change = seconds([&] {
            if (!access.isCurrentPassword(record.toString(), current))
                state.SkipWithError("the password was refused");
            access.changePassword(
                next, record, [&](const QVariant& v) { db::writePasswordRecord(*conn, v); }, dialogs,
                nullptr);
        });
        // Its derivations alone: one to unseal, one to seal, and the record's hash.
        const double derivations = seconds([&] {
            const db::KeyFile sealed =
                db::KeyFile::sealed(key, db::normalisedPassword(next), db::PasswordCost::standard());
            benchmark::DoNotOptimize(sealed.unlock(db::normalisedPassword(next)));
            benchmark::DoNotOptimize(user_password::hash(next));
        });
        const double copy =
            copySync(db::files::pictureDatabasePath(folder), dir.filePath(QStringLiteral("copy")));
        state.SetIterationTime(change);
        changeTotal += change;
        derivationTotal += derivations;
        copyTotal += copy;
    }
    const double iterations = double(state.iterations());
    state.counters["db_MB"] = double(QFileInfo(db::files::pictureDatabasePath(folder)).size()) / (1 << 20);
    state.counters["cp_sync_ms"] = 1000 * copyTotal / iterations;
    state.counters["derivations_ms"] = 1000 * derivationTotal / iterations;
    state.counters["derivation_share"] = changeTotal > 0 ? derivationTotal / changeTotal : 0;
    state.counters["ratio"] = copyTotal > 0 ? changeTotal / copyTotal : 0;
    state.counters["ratio_without_derivations"] =
        copyTotal > 0 ? std::max(0.0, changeTotal - derivationTotal) / copyTotal : 0;
}
BENCHMARK(BM_PasswordChange1GB_vs_CopySync)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- start-up, raw against derived key

// Seconds from creating the controller to its main window on screen.
double startOnce(const QString& folder) {
    FakeDialogs dialogs;
    FakeShell shell;
    FakeClock clock;
    FakeRandom random;
    double took = -1;
    const double t = seconds([&] {
        auto module =
            std::make_unique<Module1>(folder, PlatformServices{dialogs, shell, clock, random}, [](int) {});
        module->Main();
        if (module->mainWindow() && module->mainWindow()->isVisible()) took = 0;
    });
    return took < 0 ? -1 : t;
}

void BM_StartUp100_RawKey_vs_DerivedKey(benchmark::State& state) {
    QTemporaryDir own, older;
    const db::CollectionKey key = db::CollectionKey::generate();
    db::KeyFile::withOpenKey(key.copy()).write(own.path());
    writeCollection(db::files::pictureDatabasePath(own.path()), key.databaseKeys().picture, 100, 10);
    nameOlderKeys(older.path());
    writeCollection(db::files::pictureDatabasePath(older.path()), olderKeys().picture, 100, 10);
    // The first starts write the settings files.
    startOnce(own.path());
    startOnce(older.path());

    double rawTotal = 0, derivedTotal = 0, derivationTotal = 0;
    bool olderFirst = false;
    for (auto _ : state) {
        double raw = 0, derived = 0;
        if (olderFirst) {
            derived = startOnce(older.path());
            raw = startOnce(own.path());
        } else {
            raw = startOnce(own.path());
            derived = startOnce(older.path());
        }
        olderFirst = !olderFirst;
        if (raw < 0 || derived < 0) state.SkipWithError("the main window did not show");
        // One derivation: an open of the older file with its passphrase against an open with a raw key.
        const QString ownPictures = db::files::pictureDatabasePath(own.path());
        const QString olderPictures = db::files::pictureDatabasePath(older.path());
        const double rawOpen =
            seconds([&] { db::Connection::open(ownPictures, key.databaseKeys().picture); });
        const double derivedOpen = seconds([&] { db::Connection::open(olderPictures, olderKeys().picture); });
        derivationTotal += std::max(0.0, derivedOpen - rawOpen);
        state.SetIterationTime(raw);
        rawTotal += raw;
        derivedTotal += derived;
    }
    const double iterations = double(state.iterations());
    state.counters["derived_key_start_ms"] = 1000 * derivedTotal / iterations;
    state.counters["one_derivation_ms"] = 1000 * derivationTotal / iterations;
    state.counters["derivation_share_of_older_start"] =
        derivedTotal > 0 ? (derivedTotal - rawTotal) / derivedTotal : 0;
    state.counters["ratio"] = derivedTotal > 0 ? rawTotal / derivedTotal : 0;
}
BENCHMARK(BM_StartUp100_RawKey_vs_DerivedKey)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- the move of 1 GB

// Each iteration moves a fresh link to the same older file (the move's rename replaces only the
// link), then copies and syncs the file for the floor.
void BM_Move1GB_vs_CopySync(benchmark::State& state) {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("older.mdb"));
    writeCollection(source, olderKeys().picture, kLargePictures, kPictureBytes);
    double moveTotal = 0, copyTotal = 0;
    for (auto _ : state) {
        QTemporaryDir work(dir.filePath(QStringLiteral("work-XXXXXX")));
        nameOlderKeys(work.path());
        if (::link(QFile::encodeName(source).constData(),
                   QFile::encodeName(db::files::pictureDatabasePath(work.path())).constData()) != 0) {
            state.SkipWithError("cannot link the database");
            break;
        }
        const db::CollectionKey key = db::CollectionKey::generate();
        const db::KeyFile file = db::KeyFile::withOpenKey(key.copy());
        db::MoveRequest request;
        request.folder = work.path();
        request.oldKeys = &olderKeys();
        request.newKey = &key;
        request.keyFile = &file;
        const double moved = seconds([&] { db::moveToCollectionKey(request); });
        const double copied = copySync(source, dir.filePath(QStringLiteral("copy")));
        state.SetIterationTime(moved);
        moveTotal += moved;
        copyTotal += copied;
    }
    state.counters["db_MB"] = double(QFileInfo(source).size()) / (1 << 20);
    state.counters["cp_sync_ms"] = 1000 * copyTotal / double(state.iterations());
    state.counters["ratio"] = copyTotal > 0 ? moveTotal / copyTotal : 0;
}
BENCHMARK(BM_Move1GB_vs_CopySync)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- one wrong password

void BM_OneWrongPassword(benchmark::State& state) {
    const db::KeyFile file = db::KeyFile::sealed(
        db::CollectionKey::generate(), db::normalisedPassword("right"), db::PasswordCost::standard());
    const db::GuardedBytes wrong = db::normalisedPassword(QStringLiteral("wrong"));
    for (auto _ : state) {
        if (file.unlock(wrong)) state.SkipWithError("a wrong password opened the key");
    }
    state.counters["argon2id_MiB"] = double(db::PasswordCost::standard().memoryBytes) / (1 << 20);
    state.counters["argon2id_passes"] = double(db::PasswordCost::standard().passes);
}
BENCHMARK(BM_OneWrongPassword)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
