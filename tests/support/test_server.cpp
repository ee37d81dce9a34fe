/*
 * Gives each test its own PostgreSQL database on the cluster named by CORVANTA_TEST_SERVER, or a
 * private cluster run through the scripts/pg-cluster script. TestServerDatabase creates a database
 * under a name unique to the process and instance, and drops it again on destruction, both over a
 * short-lived connection to the admin URL. Its URLs, addresses and connections all reach that
 * database by putting its name in the admin URL's path. openCollection reads back what
 * createCollection wrote and unlocks it with the same fixed password, so it needs that earlier
 * call on the same database. TestCluster starts its cluster on construction, taking the admin URL
 * from the script's standard output, and runs the stop action on destruction.
 */
#include "test_server.h"

#include "db/collection_key.h"
#include "db/pg_connection.h"
#include "db/server_store.h"

#include <QProcess>
#include <QUrl>
#include <QUrlQuery>
#include <atomic>
#include <stdexcept>
#include <unistd.h>

namespace {

// Empty when the variable is unset; available() and the constructor both read that as no server.
QString clusterUrl() { return qEnvironmentVariable("CORVANTA_TEST_SERVER"); }

// The same server, another database.
QString withDatabase(const QString& url, const QString& database) {
    QUrl u(url);
    u.setPath(QLatin1Char('/') + database);
    return u.toString(QUrl::FullyEncoded);
}

// Every call opens a new connection that lives only as long as the returned pointer.
std::unique_ptr<db::PgConnection> connectTo(const QString& url) {
    return db::PgConnection::open(db::ServerAddress::parse(url));
}

} // namespace

bool TestServerDatabase::available() { return !clusterUrl().isEmpty(); }

const char* TestServerDatabase::unavailableText() {
    return "CORVANTA_TEST_SERVER is not set: scripts/test starts a throwaway PostgreSQL cluster for the server tests";
}

TestServerDatabase::TestServerDatabase() : TestServerDatabase(clusterUrl()) {}

TestServerDatabase::TestServerDatabase(const QString& adminUrl) : adminUrl_(adminUrl) {
    // Throwing here, before the name is made, keeps a TestServerDatabase from existing without a
    // server.
    if (adminUrl_.isEmpty()) throw std::runtime_error(unavailableText());
    // The process id keeps test processes that share one cluster apart, and the counter keeps
    // databases within one process apart: process 4711's second database is corvanta_test_4711_2.
    static std::atomic<int> made{0};
    name_ = QStringLiteral("corvanta_test_%1_%2").arg(::getpid()).arg(++made);
    // The name is ours, made of digits and letters: no value of anyone else's reaches this text.
    const QByteArray create = "CREATE DATABASE " + name_.toLatin1();
    // The admin connection is temporary: it serves this one statement and is gone when the
    // statement returns.
    connectTo(adminUrl_)->exec(create.constData());
}

TestServerDatabase::~TestServerDatabase() {
    try {
        // IF EXISTS keeps an already dropped database from failing the statement, and FORCE ends
        // connections a test left open on it.
        const QByteArray drop = "DROP DATABASE IF EXISTS " + name_.toLatin1() + " WITH (FORCE)";
        connectTo(adminUrl_)->exec(drop.constData());
    } catch (...) {
        // A cluster stopped by the test itself takes its databases with it.
    }
}

QString TestServerDatabase::url() const { return withDatabase(adminUrl_, name_); }

db::ServerAddress TestServerDatabase::address() const { return db::ServerAddress::parse(url()); }

std::unique_ptr<db::PgConnection> TestServerDatabase::connect() const { return connectTo(url()); }

// A key passed in is moved into the new store; without one a fresh key is generated.
std::shared_ptr<db::ServerStore> TestServerDatabase::createCollection(std::optional<db::CollectionKey> key) const {
    return db::ServerStore::create(connect(), key ? std::move(*key) : db::CollectionKey::generate(),
                                   db::normalisedPassword(password()), cost(), db::ServerStore::Contents::Template);
}

std::shared_ptr<db::ServerStore> TestServerDatabase::openCollection() const {
    auto conn = connect();
    // The header is read first because unlocking needs it, and open needs both the header and the
    // key it yields.
    const db::ServerHeader header = db::server_collection::readHeader(*conn);
    std::optional<db::CollectionKey> key = db::ServerStore::unlock(header, db::normalisedPassword(password()));
    if (!key) throw std::runtime_error("the test password does not open the collection");
    return db::ServerStore::open(std::move(conn), header, std::move(*key));
}

QString postgresProgram(const QString& name) {
    // A non-empty CORVANTA_PG_BIN takes precedence over the built-in folder.
    const QString folder = qEnvironmentVariableIsEmpty("CORVANTA_PG_BIN") ? QStringLiteral("/usr/lib/postgresql/15/bin")
                                                                          : qEnvironmentVariable("CORVANTA_PG_BIN");
    return folder + QLatin1Char('/') + name;
}

TestCluster::TestCluster() {
    QString out;
    // url_ stays empty when the temporary folder could not be made or the start script failed,
    // which started() reports as false.
    if (dir_.isValid() && run(QStringLiteral("start"), &out)) url_ = out.trimmed();
}

// The stop action runs even when start failed; its result is not checked.
TestCluster::~TestCluster() { run(QStringLiteral("stop")); }

bool TestCluster::restart() { return run(QStringLiteral("restart")); }

bool TestCluster::run(const QString& action, QString* out) {
    QProcess p;
    // The script's error output goes straight to the test's, while its standard output is kept for
    // start to read the URL from.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(SOURCE_DIR "/scripts/pg-cluster"), {action, dir_.path()});
    // Two minutes at most; on a timeout nothing is read and the action counts as failed.
    if (!p.waitForFinished(120000)) return false;
    if (out) *out = QString::fromUtf8(p.readAllStandardOutput());
    // Success needs both a normal exit and exit code zero; a crash or a non-zero code counts as
    // failure.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
