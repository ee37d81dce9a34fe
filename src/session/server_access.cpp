#include "session/server_access.h"

#include "session/user_password.h"

#include "db/db_error.h"
#include "db/pg_connection.h"
#include "db/record_source.h"
#include "db/server_store.h"

#include <stdexcept>
#include <utility>

namespace {
// The password record's place: Options row 1, Options2.
constexpr qint64 kRecordRow = 1;
constexpr int kRecordOrdinal = 2;
} // namespace

ServerAccess::ServerAccess(const QString& url) : address_(db::ServerAddress::parse(url)) {}

ServerAccess::~ServerAccess() = default;

QString ServerAccess::alwaysAPasswordText() {
    return QStringLiteral(
        "A collection on a server always has a password: the server keeps the collection's key "
        "only sealed with it. Enter a new password.");
}

std::unique_ptr<db::PgConnection> ServerAccess::connection() {
    if (spare_) return std::move(spare_);
    return db::PgConnection::open(address_);
}

void ServerAccess::prepare() {
    dropKey();
    auto conn = db::PgConnection::open(address_);
    header_ = db::server_collection::readHeader(*conn);
    spare_ = std::move(conn);
}

void ServerAccess::dropKey() {
    key_.reset();
    settingsKey_ = {};
    spare_.reset();
    ready_.reset();
    last_.reset();
}

CollectionAccess::Unlocked ServerAccess::unlock(const QString& typed) {
    if (!header_) prepare();
    std::optional<db::CollectionKey> key = db::ServerStore::unlock(*header_, db::normalisedPassword(typed));
    if (!key) return {};
    key_ = std::move(key);
    settingsKey_ = key_->databaseKeys().settings;
    const std::shared_ptr<db::ServerStore> store = openStore();
    const db::StoredRow row = store->readRow(db::Table::Options, kRecordRow).value();
    QVariant record = row.values[size_t(kRecordOrdinal)];
    // The key is what the password opens; the record follows it. On a server the two change together,
    // in one transaction, so a hash there is this password's: only a record that is none (a new
    // collection, or a password kept as typed by an earlier build) is replaced, and no second
    // derivation delays every start.
    if (!user_password::isHash(record.toString())) {
        record = user_password::hash(typed);
        db::RowChange change;
        change.values = {{kRecordOrdinal, record}};
        store->updateRow(db::Table::Options, kRecordRow, row.version, change);
    }
    // The main window's first opening takes this one over.
    ready_ = store;
    return {true, record.toString(), {}};
}

std::shared_ptr<db::ServerStore> ServerAccess::openStore() {
    if (!key_) throw std::logic_error("the collection is not unlocked");
    if (ready_) return std::exchange(ready_, nullptr);
    if (!header_) prepare();
    auto store = db::ServerStore::open(connection(), *header_, key_->copy());
    last_ = store;
    return store;
}

bool ServerAccess::isCurrentPassword(const QString& typed) {
    return header_ && db::ServerStore::unlock(*header_, db::normalisedPassword(typed)).has_value();
}

QVariant ServerAccess::changePassword(const QString& next,
                                      const std::function<void(const QVariant&)>& writeRecord) {
    if (next.isEmpty()) throw std::runtime_error(alwaysAPasswordText().toStdString());
    const std::shared_ptr<db::ServerStore> store = last_.lock();
    if (!store) throw std::logic_error("no store of the collection is open");
    const QVariant record = user_password::hash(next);
    db::PgTransaction tx(store->connection());
    writeRecord(record);
    store->sealKeyWith(db::normalisedPassword(next), cost_);
    tx.commit();
    header_ = store->header();
    return record;
}

void ServerAccess::compact() {
    db::server_collection::vacuum(*connection());
}
