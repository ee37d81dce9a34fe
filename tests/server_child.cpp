// A desk of the server tests, run as its own process:
//   server_child add URL POINT    adds one picture of several parts with its thumbnail, and kills
//                                 itself just before statement POINT is sent (0: never; it then
//                                 prints how many statements the add took)
//   server_child race URL DESK OPERATIONS ID...
//                                 adds pictures and edits the Notes of the records ID... by turns,
//                                 printing every save and every conflict
#include "support/test_server.h"

#include "db/db_error.h"
#include "db/pg_connection.h"
#include "db/schema.h"
#include "db/server_store.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QThread>
#include <csignal>
#include <cstdio>

namespace {

using db::Table;

std::shared_ptr<db::ServerStore> openDesk(const QString& url) {
    auto conn = db::PgConnection::open(db::ServerAddress::parse(url));
    const db::ServerHeader header = db::server_collection::readHeader(*conn);
    auto key = db::ServerStore::unlock(header, db::normalisedPassword(TestServerDatabase::password()));
    if (!key) throw std::runtime_error("the test password does not open the collection");
    return db::ServerStore::open(std::move(conn), header, std::move(*key));
}

int ordinal(const char* column) { return db::schema::ordinalOf(Table::Pictures, column); }

db::RowChange picture(const QString& name, const QByteArray& bytes) {
    db::RowChange change;
    change.values = {{ordinal("PhotoDescription"), name},
                     {ordinal("PhotoXtent"), QStringLiteral("JPG")},
                     {ordinal("PhotoSize"), QString::number(bytes.size())}};
    change.photo = &bytes;
    return change;
}

QByteArray digest(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(); }

int add(const QString& url, int killAt) {
    const auto store = openDesk(url);
    int statements = 0;
    store->connection().setStatementProbe([&] {
        if (++statements == killAt) std::raise(SIGKILL);
    });
    const QByteArray bytes(int(3.5 * db::ServerStore::kPartSize), 'k');
    const db::Thumbnail thumbnail{10, 10, "thumbnail"};
    db::RowChange change = picture(QStringLiteral("killed"), bytes);
    change.thumbnail = &thumbnail;
    store->insertRow(Table::Pictures, change);
    std::printf("%d\n", statements);
    return 0;
}

int race(const QString& url, const QString& desk, int operations, const QList<qint64>& shared) {
    const auto store = openDesk(url);
    for (int i = 0; i < operations; ++i) {
        if (i % 2 == 0) {
            const QByteArray bytes = QStringLiteral("%1 picture %2").arg(desk).arg(i).toUtf8().repeated(100 + i);
            const QString name = QStringLiteral("%1-%2").arg(desk).arg(i);
            const qint64 id = store->insertRow(Table::Pictures, picture(name, bytes)).id;
            std::printf("add %lld %s %s\n", id, qPrintable(name), digest(bytes).constData());
            continue;
        }
        const qint64 id = shared[(i / 2) % shared.size()];
        const QString value = QStringLiteral("%1:%2").arg(desk).arg(i);
        for (;;) {
            const qint64 version = store->readRow(Table::Pictures, id).value().version;
            // Another desk has a moment to save in between, as a person editing would give it.
            QThread::usleep(500);
            db::RowChange edit;
            edit.values = {{ordinal("Notes"), value}};
            try {
                const db::SavedRow saved = store->updateRow(Table::Pictures, id, version, edit);
                std::printf("edit %lld %lld %lld %s\n", id, version, saved.version, qPrintable(value));
                break;
            } catch (const db::DbError& e) {
                if (e.kind() != db::DbError::Kind::Conflict) throw;
                std::printf("conflict %lld %lld\n", id, version);
            }
        }
    }
    std::printf("done\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.size() == 3 && args[0] == QLatin1String("add")) return add(args[1], args[2].toInt());
        if (args.size() >= 5 && args[0] == QLatin1String("race")) {
            QList<qint64> shared;
            for (const QString& id : args.mid(4))
                shared << id.toLongLong();
            return race(args[1], args[2], args[3].toInt(), shared);
        }
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "server_child: %s\n", qPrintable(e.description()));
        return 3;
    }
    std::fprintf(stderr, "usage: server_child add URL POINT | race URL DESK OPERATIONS ID...\n");
    return 2;
}
