/*
 * Wraps libpq. PgConnection opens a session from the address's keyword options, runs each
 * statement through PQexecParams with binary results, turns failures into DbError kinds, and
 * gathers server notifications into a queue that takeNotifications empties. PgResult owns one
 * pg_result and frees it once; PgParam carries each bound value's bytes, length, format and type.
 * PgTransaction counts nesting in the connection's transactions_, so only the outermost sends
 * BEGIN, COMMIT or ROLLBACK, and exec reads that count to decide whether a lost connection may be
 * replaced and the statement run again.
 */
#include "pg_connection.h"

#include "db_error.h"
#include "db_log.h"

#include <QtEndian>
#include <libpq-fe.h>

namespace db {

namespace {

// bytea's type number in PostgreSQL's catalog, sent with binary parameters so the server takes the
// bytes as bytea.
constexpr unsigned int kByteaOid = 17;

// libpq messages end in a newline and may carry DETAIL or HINT lines; only the first line,
// trimmed, goes into logs and errors.
QString firstLine(const char* message) {
    return QString::fromUtf8(message).trimmed().section(QLatin1Char('\n'), 0, 0);
}

// Notices ("relation exists, skipping") go to the log, never to the terminal.
void logNotice(void*, const char* message) { qCInfo(lcDb).noquote() << "server:" << firstLine(message); }

bool isConnectionState(const QString& state) {
    // Connection exceptions, and the server shutting down or not yet taking connections.
    return state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") ||
           state == QLatin1String("57P02") || state == QLatin1String("57P03");
}

} // namespace

PgResult::PgResult(pg_result* result) : result_(result) {}
PgResult::~PgResult() { PQclear(result_); }
// The moved-from result holds null, so its destructor's PQclear has nothing to free.
PgResult::PgResult(PgResult&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }

int PgResult::rows() const { return PQntuples(result_); }
// A null result, where libpq built none, counts as a fatal error, so exec treats it as a failure.
int PgResult::status() const { return result_ ? PQresultStatus(result_) : PGRES_FATAL_ERROR; }
bool PgResult::isValid() const { return result_ != nullptr; }
const char* PgResult::errorMessage() const { return PQresultErrorMessage(result_); }
QString PgResult::errorField(int field) const {
    return result_ ? QString::fromLatin1(PQresultErrorField(result_, field)) : QString();
}
bool PgResult::isNull(int row, int column) const { return PQgetisnull(result_, row, column) != 0; }

QByteArrayView PgResult::bytes(int row, int column) const {
    return {PQgetvalue(result_, row, column), PQgetlength(result_, row, column)};
}

// Binary integers arrive big-endian in 2, 4 or 8 bytes by column type; any other length, such as a
// Null's 0, reads as 0.
qint64 PgResult::int64(int row, int column) const {
    const auto* p = reinterpret_cast<const uchar*>(PQgetvalue(result_, row, column));
    switch (PQgetlength(result_, row, column)) {
    case 2:
        return qFromBigEndian<qint16>(p);
    case 4:
        return qFromBigEndian<qint32>(p);
    case 8:
        return qFromBigEndian<qint64>(p);
    default:
        return 0;
    }
}

PgParam PgParam::null() { return {}; }

// Integers go as decimal text with type 0, leaving the server to infer the type from the
// statement.
PgParam PgParam::integer(qint64 value) {
    PgParam p;
    p.owned = QByteArray::number(value);
    p.data = p.owned.constData();
    p.length = int(p.owned.size());
    return p;
}

PgParam PgParam::bytes(QByteArrayView value) {
    PgParam p;
    // An empty value is bytes too, never Null.
    p.data = value.data() ? value.data() : "";
    p.length = int(value.size());
    p.format = 1;
    p.type = kByteaOid;
    return p;
}

PgParam PgParam::text(const QString& value) {
    PgParam p;
    p.owned = value.toUtf8();
    p.data = p.owned.constData();
    p.length = int(p.owned.size());
    return p;
}

PgConnection::PgConnection(ServerAddress address, pg_conn* conn) : address_(std::move(address)), conn_(conn) {}

PgConnection::~PgConnection() { PQfinish(conn_); }

// Keywords and values go as two parallel arrays ended by null; the last argument 0 keeps dbname
// from being read as a connection string.
pg_conn* PgConnection::connect(const ServerAddress& address) {
    std::vector<const char*> keywords, values;
    for (const auto& [k, v] : address.options()) {
        keywords.push_back(k.constData());
        values.push_back(v.constData());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    pg_conn* conn = PQconnectdbParams(keywords.data(), values.data(), 0);
    if (!conn) throw DbError(DbError::Kind::Other, QStringLiteral("Out of memory while connecting to the server."));
    if (PQstatus(conn) == CONNECTION_OK) {
        // Set only on a connection that succeeded; renew comes through here too, so each new
        // session gets it.
        PQsetNoticeProcessor(conn, &logNotice, nullptr);
        return conn;
    }
    const QString why = firstLine(PQerrorMessage(conn));
    // A server that answered and said no (a wrong password, an unknown database or user, a refused
    // certificate) is not waited for; one that did not answer may come back.
    const bool answered = PQconnectionNeedsPassword(conn) || why.contains(QLatin1String("FATAL")) ||
                          why.contains(QLatin1String("SSL")) || why.contains(QLatin1String("certificate")) ||
                          why.contains(QLatin1String("password"));
    // The failed connection still needs PQfinish, done after its message was copied into why.
    PQfinish(conn);
    throw DbError(answered ? DbError::Kind::Other : DbError::Kind::ConnectionLost,
                  QStringLiteral("The picture server %1 %2: %3")
                      .arg(address.shown(), answered ? QStringLiteral("refused the connection")
                                                     : QStringLiteral("cannot be reached"),
                           why));
}

std::unique_ptr<PgConnection> PgConnection::open(const ServerAddress& address) {
    return std::unique_ptr<PgConnection>(new PgConnection(address, connect(address)));
}

// The watcher is told before the throw, so it lets go of the socket while this connection still
// owns it.
void PgConnection::failLost(const QString& detail) const {
    if (socketGone_) socketGone_();
    throw DbError(DbError::Kind::ConnectionLost,
                  QStringLiteral("The connection to the picture server %1 was lost (%2). Nothing of the last "
                                 "change was kept; the program goes on once the server is back.")
                      .arg(address_.shown(), detail));
}

bool PgConnection::isLost() const { return PQstatus(conn_) != CONNECTION_OK; }

void PgConnection::reconnect() {
    if (isLost()) renew();
}

// The new connection is made before the old one closes: if connect throws, conn_ and generation_
// stay as they were. The watcher then lets go before PQfinish closes the old socket, and
// generation_ grows by one, from 1 to 2 after the first renewal.
void PgConnection::renew() {
    pg_conn* fresh = connect(address_);
    if (socketGone_) socketGone_();
    PQfinish(conn_);
    conn_ = fresh;
    ++generation_;
    qCInfo(lcDb).noquote() << "connected again to" << address_.shown();
}

PgResult PgConnection::exec(const char* sql, const std::vector<PgParam>& params) {
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    std::vector<unsigned int> types;
    for (const PgParam& p : params) {
        values.push_back(p.data);
        lengths.push_back(p.length);
        formats.push_back(p.format);
        types.push_back(p.type);
    }
    // Outside a transaction a statement that met a connection lost meanwhile (a server restarted
    // while the program waited) runs once more on a new one. Inside one the transaction is over:
    // what it wrote is gone with the connection, and the caller is told.
    for (int attempt = 0;; ++attempt) {
        // Found lost before sending: inside a transaction this fails at once, outside it a new
        // session is made first.
        if (isLost()) {
            if (transactions_ > 0) failLost(QStringLiteral("in the middle of a change"));
            renew();
        }
        if (probe_) probe_();
        PgResult result(PQexecParams(conn_, sql, int(params.size()), types.data(), values.data(),
                                     lengths.data(), formats.data(), 1));
        // Notifications can come with any reply, failed ones too, so they are gathered after every
        // statement.
        collectNotifications();
        const int status = result.status();
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
        const QString state = result.errorField(PG_DIAG_SQLSTATE);
        const QString message = firstLine(result.isValid() ? result.errorMessage() : PQerrorMessage(conn_));
        // Only a first failure outside a transaction is retried; a second on the new session, or
        // any inside a transaction, is reported as lost.
        if (isLost() || isConnectionState(state)) {
            if (transactions_ == 0 && attempt == 0) {
                // The server may have ended this session itself (a restart): start a new one.
                renew();
                continue;
            }
            failLost(message);
        }
        // 23505 is PostgreSQL's unique_violation state.
        if (state == QLatin1String("23505")) throw DbError::duplicate();
        throw DbError(DbError::Kind::Other, message);
    }
}

int PgConnection::socket() const { return isLost() ? -1 : PQsocket(conn_); }

bool PgConnection::readInput() {
    // The queue is read only while the connection holds; once it is found lost the watcher is told
    // and false comes back.
    if (!isLost() && PQconsumeInput(conn_) != 0) collectNotifications();
    if (!isLost()) return true;
    if (socketGone_) socketGone_();
    return false;
}

void PgConnection::collectNotifications() {
    while (PGnotify* n = PQnotifies(conn_)) {
        notifications_.push_back({QString::fromUtf8(n->relname), QString::fromUtf8(n->extra), n->be_pid});
        PQfreemem(n);
    }
}

std::vector<PgNotification> PgConnection::takeNotifications() {
    std::vector<PgNotification> taken;
    // Swapping hands over the whole queue and leaves it empty for the next notifications.
    taken.swap(notifications_);
    return taken;
}

int PgConnection::backendPid() const { return PQbackendPID(conn_); }

// outermost_ is taken from the count before it grows: the first transaction on a connection sees 0
// and sends BEGIN, nested ones see more and send nothing.
PgTransaction::PgTransaction(PgConnection& conn) : conn_(conn), outermost_(conn.transactions_ == 0) {
    if (outermost_) conn_.exec("BEGIN");
    ++conn_.transactions_;
}

// The count drops even when nothing is sent. An inner one never rolls back alone; the outermost
// skips ROLLBACK once committed or when the session is gone, its open transaction with it.
// Failures are logged, not thrown out of a destructor.
PgTransaction::~PgTransaction() {
    --conn_.transactions_;
    if (!outermost_ || done_ || conn_.isLost()) return;
    try {
        conn_.exec("ROLLBACK");
    } catch (const DbError& e) {
        qCWarning(lcDb) << "rolling back failed:" << e.description();
    }
}

void PgTransaction::commit() {
    // An inner commit only marks itself done; nothing is kept until the outermost commits.
    if (outermost_) conn_.exec("COMMIT");
    done_ = true;
}

} // namespace db
