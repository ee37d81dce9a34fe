#pragma once
// The collection's keys for a run: read from the folder's key file (or, for a collection made before
// each had its own key, from its older keys), unlocked with the owner's password when one is set, and
// dropped when the program locks. It also carries out what a password change does to the key file.
#include "db/collection_key.h"
#include "db/database_key.h"
#include "db/password_wrap.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class Dialogs;
class QWidget;

class CollectionAccess {
  public:
    explicit CollectionAccess(QString folder);
    ~CollectionAccess();
    CollectionAccess(const CollectionAccess&) = delete;
    CollectionAccess& operator=(const CollectionAccess&) = delete;

    // What sealing the key with a password costs: the standard cost unless a test lowers it.
    void setPasswordCost(const db::PasswordCost& cost) { cost_ = cost; }
    const db::PasswordCost& passwordCost() const { return cost_; }

    // The keys the two files open with; empty until the collection is opened and after dropKeys().
    const db::DatabaseKeys& keys() const { return keys_; }
    void dropKeys();

    // A collection made before each had its own key: no key file.
    bool isOlder() const;

    // Finishes or discards a half-done move, reads the key file and, unless the owner's password must
    // be given first, holds the keys. True when it must. Throws db::KeyFileError (the key file cannot
    // serve, or its key does not open the picture database), db::DbError, std::runtime_error.
    bool prepare();

    struct Unlocked {
        bool opened = false;
        QString passwordRecord; // Options2 as it now is
        QString notice;         // for the owner when the password could not yet be made to protect the key
    };
    // The owner's password at the prompt. A wrong one costs one derivation and opens nothing. The
    // right one holds the keys and makes the key file and the password record agree: a key not yet
    // sealed is sealed with it, and an older collection moves to a key of its own (with a progress
    // window over parent for large files); a move that cannot be made leaves the older keys in use.
    // Throws db::KeyFileError, db::DbError, std::runtime_error.
    Unlocked unlock(const QString& typed, Dialogs& dialogs, QWidget* parent);

    // Whether typed is the current password: the key file is unsealed with it, or, where the key is
    // not sealed, the record is checked. What it unsealed is kept for changePassword().
    bool isCurrentPassword(const QString& record, const QString& typed);

    struct Changed {
        QVariant record;            // Options2 as it now is: the new password's hash, or Null
        bool filesReplaced = false; // an older collection moved: its files must be opened anew
    };
    // Sets (next not empty) or removes the owner's password, after isCurrentPassword() accepted the
    // current one. writeRecord stores Options2 in the open picture database; it runs first and, when
    // the key file cannot then be written, again with oldRecord: at every point the old password
    // opens everything. An older collection given a password moves to a key of its own instead.
    // Throws db::DbError, std::runtime_error; nothing has changed then.
    Changed changePassword(const QString& next, const QVariant& oldRecord,
                           const std::function<void(const QVariant&)>& writeRecord, Dialogs& dialogs,
                           QWidget* parent);

    // Files from this size on are moved with a progress window.
    static constexpr qint64 kProgressFromBytes = qint64(16) << 20;

  private:
    // Opens the picture database with the keys and reads the record; a key file whose key does not
    // open it is refused as a KeyFileError.
    QVariant readRecord(const db::DatabaseKeys& keys, bool fromKeyFile);
    // Writes the record so that it agrees with the key file; false (logged) when it cannot be written.
    bool agreeRecord(const db::DatabaseKeys& keys, const QVariant& value);
    // Moves an older collection to a new key sealed with password (or left open when it is empty).
    void moveOver(const db::GuardedBytes& password, const QVariant& record, Dialogs& dialogs,
                  QWidget* parent);

    QString folder_;
    db::PasswordCost cost_;
    db::DatabaseKeys keys_;
    std::optional<db::CollectionKey> unsealed_; // the key isCurrentPassword() unsealed
};
