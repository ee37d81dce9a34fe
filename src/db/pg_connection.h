#pragma once
// One connection to a PostgreSQL server through libpq. Every SQL text is fixed and every value is
// bound; failures come back typed (a lost connection, a refused duplicate, ...).
#include "server_address.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

struct pg_conn;
struct pg_result;

namespace db {

// A result of a statement, in binary form.
class PgResult {
  public:
    explicit PgResult(pg_result* result);
    ~PgResult();
    PgResult(PgResult&& other) noexcept;
    PgResult& operator=(PgResult&&) = delete;
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;

    int rows() const;
    int status() const; // libpq's ExecStatusType
    bool isValid() const;
    const char* errorMessage() const;
    QString errorField(int field) const;
    bool isNull(int row, int column) const;
    // Valid as long as the result.
    QByteArrayView bytes(int row, int column) const;
    // An integer column (smallint, integer, bigint).
    qint64 int64(int row, int column) const;

  private:
    pg_result* result_;
};

// A value bound to a statement.
struct PgParam {
    static PgParam null();
    static PgParam integer(qint64 value);
    // The bytes must stay alive until the statement has run.
    static PgParam bytes(QByteArrayView value);
    static PgParam text(const QString& value);

    QByteArray owned;
    const char* data = nullptr;
    int length = 0;
    int format = 0; // 0 text, 1 binary
    unsigned int type = 0;
};

struct PgNotification {
    QString channel;
    QString payload;
    int senderPid;
};

class PgConnection {
  public:
    // Throws DbError: ConnectionLost when the server cannot be reached, Other when it refuses the
    // login or the address (the text says which).
    static std::unique_ptr<PgConnection> open(const ServerAddress& address);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Runs sql with params; a connection found lost outside a transaction is made again first.
    // Throws DbError.
    PgResult exec(const char* sql, const std::vector<PgParam>& params = {});

    const ServerAddress& address() const { return address_; }
    // The socket to watch for notifications; -1 while the connection is lost.
    int socket() const;
    // Reads what the server has sent meanwhile; false when the connection is lost.
    bool readInput();
    std::vector<PgNotification> takeNotifications();
    int backendPid() const;
    bool isLost() const;
    bool inTransaction() const { return transactions_ > 0; }
    // Counts the connections made: a listener listens again when it changes.
    int generation() const { return generation_; }
    // Connects again when the connection is lost. Throws DbError (ConnectionLost) while it cannot.
    void reconnect();

    // Runs when the socket goes: the connection was found lost, or is about to be replaced. Whoever
    // watches the socket lets go of it here, before it is closed or reused.
    void setSocketGone(std::function<void()> gone) { socketGone_ = std::move(gone); }

    // Tests only: runs before every statement is sent (to end the process at a chosen point).
    void setStatementProbe(std::function<void()> probe) { probe_ = std::move(probe); }

  private:
    friend class PgTransaction;
    PgConnection(ServerAddress address, pg_conn* conn);
    static pg_conn* connect(const ServerAddress& address);
    // Replaces the connection by a new one. Throws DbError (ConnectionLost) when none can be made.
    void renew();
    void collectNotifications();
    [[noreturn]] void failLost(const QString& detail) const;

    ServerAddress address_;
    pg_conn* conn_;
    int generation_ = 1;
    int transactions_ = 0;
    std::vector<PgNotification> notifications_;
    std::function<void()> probe_;
    std::function<void()> socketGone_;
};

// Rolls back in its destructor unless committed. One begun inside another is part of it: the outer
// one commits or rolls back the whole.
class PgTransaction {
  public:
    explicit PgTransaction(PgConnection& conn);
    ~PgTransaction();
    PgTransaction(const PgTransaction&) = delete;
    PgTransaction& operator=(const PgTransaction&) = delete;
    void commit();

  private:
    PgConnection& conn_;
    const bool outermost_;
    bool done_ = false;
};

} // namespace db
