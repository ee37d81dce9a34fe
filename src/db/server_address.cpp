#include "server_address.h"

#include "db_error.h"

#include <QRegularExpression>
#include <libpq-fe.h>
#include <memory>

namespace db {

namespace {

// An empty value means the URI left the keyword out, so the environment variable named by variable
// stands in. A value given in the URI always wins.
QString envOr(const QString& value, const char* variable) {
    return value.isEmpty() ? qEnvironmentVariable(variable) : value;
}

// A server that does not answer within this many seconds is taken as unreachable; one that stops
// answering a connection that was open is noticed by TCP keep-alives within about a minute.
constexpr const char* kConnectTimeout = "10";
// Each pair is appended only when the URI gives no value for that keyword, so an address can
// override any of them.
const std::pair<const char*, const char*> kKeepAlives[] = {
    {"keepalives", "1"}, {"keepalives_idle", "30"}, {"keepalives_interval", "10"}, {"keepalives_count", "3"}};

} // namespace

bool ServerAddress::isAddress(const QString& text) {
    return text.startsWith(QLatin1String("postgresql://")) || text.startsWith(QLatin1String("postgres://"));
}

bool ServerAddress::isLocalHost(const QString& host) {
    // An empty host (the default socket), a socket folder beginning with '/' and a name beginning
    // with '@' all count as this machine.
    if (host.isEmpty() || host.startsWith(QLatin1Char('/')) || host.startsWith(QLatin1Char('@'))) return true;
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    // Matches 127.a.b.c with one to three digits per part, ::1 bare or in brackets, and the IPv6
    // loopback written out in eight groups, e.g. 0:0:0:0:0:0:0:1. The expression is built once, on
    // the first call.
    static const QRegularExpression loopback(
        QStringLiteral("^(127\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}|::1|\\[::1\\]|(0{1,4}:){7}0{0,3}1)$"));
    return loopback.match(host).hasMatch();
}

ServerAddress ServerAddress::parse(const QString& url) {
    char* error = nullptr;
    const QByteArray text = url.toUtf8();
    // The option array goes back to PQconninfoFree whichever way the function leaves, including
    // the throws below.
    const std::unique_ptr<PQconninfoOption, void (*)(PQconninfoOption*)> parsed(
        PQconninfoParse(text.constData(), &error), PQconninfoFree);
    if (!parsed) {
        // The message is copied into a QString before libpq's buffer is freed. Without a message
        // the parse failure is reported as out of memory.
        const QString why = error ? QString::fromUtf8(error).trimmed() : QStringLiteral("out of memory");
        PQfreemem(error);
        throw DbError(DbError::Kind::Other, QStringLiteral("The server address is not valid: %1").arg(why));
    }
    // Only a URI names a server here: a bare word would be taken as a database on the default socket.
    if (!url.startsWith(QLatin1String("postgresql://")) && !url.startsWith(QLatin1String("postgres://")))
        throw DbError(DbError::Kind::Other,
                      QStringLiteral("The server address is not valid: it must begin with postgresql://"));
    ServerAddress address;
    // The array ends at the entry whose keyword is null. Entries without a value are skipped, so
    // options_ starts with only what the URI set.
    for (const PQconninfoOption* o = parsed.get(); o->keyword; ++o)
        if (o->val) address.options_.emplace_back(QByteArray(o->keyword), QByteArray(o->val));
    const auto given = [&address](const char* keyword) { return !address.value(keyword).isEmpty(); };
    const bool sslmodeGiven = given("sslmode"), timeoutGiven = given("connect_timeout");
    for (const auto& [keyword, value] : kKeepAlives)
        if (!given(keyword)) address.options_.emplace_back(keyword, value);
    // isLocal reads host and hostaddr, which are already in options_. Certificate-checked TLS is
    // therefore added only for a server that is not on this machine, and only when neither the URI
    // nor PGSSLMODE picks a mode.
    if (!sslmodeGiven && qEnvironmentVariableIsEmpty("PGSSLMODE") && !address.isLocal())
        address.options_.emplace_back("sslmode", "verify-full");
    if (!timeoutGiven && qEnvironmentVariableIsEmpty("PGCONNECT_TIMEOUT"))
        address.options_.emplace_back("connect_timeout", kConnectTimeout);
    address.options_.emplace_back("application_name", "corvanta");
    return address;
}

QString ServerAddress::value(const char* keyword) const {
    // Returns the first match. An absent keyword gives an empty QString, which callers treat the
    // same as a keyword that is not given.
    for (const auto& [k, v] : options_)
        if (k == keyword) return QString::fromUtf8(v);
    return {};
}

bool ServerAddress::isLocal() const {
    const QString hosts = envOr(value("host"), "PGHOST");
    const QString addresses = envOr(value("hostaddr"), "PGHOSTADDR");
    // Every listed host must be local. KeepEmptyParts lets an empty entry count as the default
    // socket. An empty hostaddr splits to nothing, so it never makes the server remote.
    for (const QString& h : hosts.split(QLatin1Char(','), Qt::KeepEmptyParts))
        if (!isLocalHost(h.trimmed())) return false;
    for (const QString& h : addresses.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!isLocalHost(h.trimmed())) return false;
    return true;
}

QString ServerAddress::shown() const {
    const QString host = envOr(value("host"), "PGHOST");
    const QString port = value("port");
    const QString user = value("user");
    // E.g. dbname photos, host db, port 5433 and user owner give "photos on db:5433 as owner".
    // With no host anywhere the text says "the local server". The password keyword is never read
    // here.
    QString text = envOr(value("dbname"), "PGDATABASE") + QStringLiteral(" on ") +
                   (host.isEmpty() ? QStringLiteral("the local server") : host);
    if (!port.isEmpty()) text += QLatin1Char(':') + port;
    if (!user.isEmpty()) text += QStringLiteral(" as ") + user;
    return text;
}

QString ServerAddress::localName() const {
    // A socket folder or an empty host becomes localhost, so no path ends up in the folder's name.
    QString host = envOr(value("host"), "PGHOST");
    if (host.isEmpty() || host.startsWith(QLatin1Char('/'))) host = QStringLiteral("localhost");
    QString name = envOr(value("dbname"), "PGDATABASE");
    // With no database named anywhere, the user's name stands in.
    if (name.isEmpty()) name = envOr(value("user"), "PGUSER");
    const QString port = value("port");
    // E.g. dbname photos on a socket with port 5433 gives "photos@localhost-5433". Slashes,
    // backslashes, colons and control characters then become underscores.
    QString folder = name + QLatin1Char('@') + host + (port.isEmpty() ? QString() : QLatin1Char('-') + port);
    // A folder's name: no separators, nothing that hides it.
    folder.replace(QRegularExpression(QStringLiteral("[/\\\\:\\x00-\\x1f]")), QStringLiteral("_"));
    // A leading dot would hide the folder, so an underscore goes in front of it.
    if (folder.startsWith(QLatin1Char('.'))) folder.prepend(QLatin1Char('_'));
    return folder;
}

} // namespace db
