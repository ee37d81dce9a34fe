#pragma once
// The tests' PostgreSQL: a database of its own on the cluster that scripts/test starts (named by
// CORVANTA_TEST_SERVER), or a cluster of its own for a test that restarts the server or reads its
// files. A test that needs a server and finds none skips, saying why.
#include "db/collection_key.h"
#include "db/password_wrap.h"
#include "db/server_address.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace db {
class PgConnection;
class ServerStore;
} // namespace db

#define REQUIRE_TEST_SERVER()                                                                                  \
    do {                                                                                                       \
        if (!TestServerDatabase::available()) GTEST_SKIP() << TestServerDatabase::unavailableText();           \
    } while (false)

class TestServerDatabase {
  public:
    static bool available();
    static const char* unavailableText();

    // A new empty database on the tests' cluster; dropped (its connections ended) when this goes.
    TestServerDatabase();
    // A new empty database on the server that adminUrl reaches.
    explicit TestServerDatabase(const QString& adminUrl);
    ~TestServerDatabase();
    TestServerDatabase(const TestServerDatabase&) = delete;
    TestServerDatabase& operator=(const TestServerDatabase&) = delete;

    const QString& name() const { return name_; }
    // The database's URL, for the program and the tools.
    QString url() const;
    db::ServerAddress address() const;
    std::unique_ptr<db::PgConnection> connect() const;

    // The password of every collection the tests make, sealed at the least cost Argon2id allows:
    // the derivation is not what these tests test.
    static QString password() { return QStringLiteral("server test password"); }
    static db::PasswordCost cost() { return db::PasswordCost::least(); }
    // A new collection in this database under key (a new one when none), with the template's categories
    // and Options rows.
    std::shared_ptr<db::ServerStore> createCollection(std::optional<db::CollectionKey> key = std::nullopt) const;
    // The collection made here, opened again as another desk would.
    std::shared_ptr<db::ServerStore> openCollection() const;

  private:
    QString adminUrl_;
    QString name_;
};

// A PostgreSQL cluster of its own (scripts/pg-cluster), stopped and removed when this goes.
class TestCluster {
  public:
    TestCluster();
    ~TestCluster();
    TestCluster(const TestCluster&) = delete;
    TestCluster& operator=(const TestCluster&) = delete;

    bool started() const { return !url_.isEmpty(); }
    const QString& adminUrl() const { return url_; }
    QString dataFolder() const { return dir_.path() + QStringLiteral("/data"); }
    // Stops the server and starts it again on the same data; false when that failed.
    bool restart();

  private:
    bool run(const QString& action, QString* out = nullptr);
    QTemporaryDir dir_;
    QString url_;
};

// The PostgreSQL programs (pg_dump, ...): CORVANTA_PG_BIN or Debian's folder for PostgreSQL 15.
QString postgresProgram(const QString& name);
