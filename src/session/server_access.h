#pragma once
// A collection on a server, for a run: its address and header, and the collection key once the
// owner's password has unsealed it. A collection on a server always has a password: the key is kept
// there only sealed with it. Each opening of the main window (and the thumbnails window) gets a
// connection of its own.
#include "session/collection_access.h"

#include "db/collection_key.h"
#include "db/password_wrap.h"
#include "db/server_address.h"
#include "db/server_collection.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

namespace db {
class ServerStore;
}

class ServerAccess {
  public:
    // Throws db::DbError (Other) when url is no server address.
    explicit ServerAccess(const QString& url);
    ~ServerAccess();
    ServerAccess(const ServerAccess&) = delete;
    ServerAccess& operator=(const ServerAccess&) = delete;

    const db::ServerAddress& address() const { return address_; }

    // What sealing the key with a password costs: the standard cost unless a test lowers it.
    void setPasswordCost(const db::PasswordCost& cost) { cost_ = cost; }

    // Connects and reads what the collection says of itself. Throws db::DbError: the server cannot be
    // reached or refuses the login, the database holds no collection, a newer program made it.
    void prepare();

    // The owner's password at the prompt: a wrong one costs one derivation and opens nothing. The
    // right one holds the key, and the password record (Options2) is made to say that a password is
    // set. Throws db::DbError.
    CollectionAccess::Unlocked unlock(const QString& typed);
    bool isOpen() const { return key_.has_value(); }
    const db::CollectionKey& key() const { return *key_; }
    // The key of this desk's own settings file of the collection, drawn from the collection key; empty
    // until unlocked.
    const db::DatabaseKey& settingsKey() const { return settingsKey_; }
    void dropKey();

    // A connection of its own to the collection, unlocked. Throws db::DbError.
    std::shared_ptr<db::ServerStore> openStore();

    // Whether typed unseals the key (one derivation).
    bool isCurrentPassword(const QString& typed);
    // Seals the key with next and writes next's record through writeRecord, in one transaction on the
    // store last opened: both are changed or neither. An empty next is refused (std::runtime_error):
    // the key must stay sealed. Throws db::DbError too. Returns the new record.
    QVariant changePassword(const QString& next, const std::function<void(const QVariant&)>& writeRecord);

    // The server's own compaction of the collection's tables. Throws db::DbError.
    void compact();

    static QString alwaysAPasswordText();

  private:
    std::unique_ptr<db::PgConnection> connection();

    db::ServerAddress address_;
    db::PasswordCost cost_ = db::PasswordCost::standard();
    std::optional<db::ServerHeader> header_;
    std::optional<db::CollectionKey> key_;
    db::DatabaseKey settingsKey_;
    // The connection prepare() made, handed to the first store.
    std::unique_ptr<db::PgConnection> spare_;
    // The store unlock() checked the record with, handed to the first opening.
    std::shared_ptr<db::ServerStore> ready_;
    std::weak_ptr<db::ServerStore> last_;
};
