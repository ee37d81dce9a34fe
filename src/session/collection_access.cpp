/*
 * Opens, unlocks and re-keys a picture collection: it takes the database keys from the key file,
 * or from older keys when there is none, reads and updates the password record in the picture
 * database, and moves an older collection onto a key of its own. keys_ holds the keys from the
 * last successful prepare or unlock, both of which clear it first and finish or discard an
 * interrupted move. unsealed_ holds the key that isCurrentPassword unlocked, which changePassword
 * needs when the key file is sealed.
 */
#include "session/collection_access.h"

#include "session/dialogs.h"
#include "session/logging.h"
#include "session/user_password.h"

#include "db/collection_move.h"
#include "db/connection.h"
#include "db/database_files.h"
#include "db/db_error.h"
#include "db/key_file.h"
#include "db/keys.h"
#include "db/password_record.h"

#include <QFileInfo>
#include <memory>

namespace {

QString moveNotice(const QString& why) {
    return QStringLiteral("The pictures could not be moved to a key of their own, so the password does not "
                          "protect them yet:\n%1\nThe next start tries again.")
        .arg(why);
}

QString sealNotice(const QString& why) {
    return QStringLiteral("The key file could not be sealed with the password, so the password does not "
                          "protect the pictures yet:\n%1\nThe next start tries again.")
        .arg(why);
}

} // namespace

CollectionAccess::CollectionAccess(QString folder)
    : folder_(std::move(folder)), cost_(db::PasswordCost::standard()) {}

CollectionAccess::~CollectionAccess() = default;

void CollectionAccess::dropKeys() {
    keys_.clear();
    unsealed_.reset();
}

// Only a wrong-key failure with keys from the key file becomes a KeyFileError naming both files;
// any other DbError, or one on older keys, goes up as it is.
QVariant CollectionAccess::readRecord(const db::DatabaseKeys& keys, bool fromKeyFile) {
    std::shared_ptr<db::Connection> conn;
    try {
        conn = db::Connection::open(db::files::pictureDatabasePath(folder_), keys.picture);
    } catch (const db::DbError& e) {
        if (!fromKeyFile || e.kind() != db::DbError::Kind::WrongKeyOrNotDatabase) throw;
        throw db::KeyFileError(
            db::files::keyFilePath(folder_),
            QStringLiteral("its key does not open %1 (a key file of another collection, or not "
                           "a picture database): %2")
                .arg(db::files::pictureDatabasePath(folder_), e.description()));
    }
    // The key file opens the collection: keys an older build kept are of no more use.
    if (fromKeyFile) db::OlderKeys::forget(folder_);
    return db::readPasswordRecord(*conn);
}

// Reports failure by returning false instead of throwing, so unlocking goes on; callers then
// return the stored text as passwordRecord.
bool CollectionAccess::agreeRecord(const db::DatabaseKeys& keys, const QVariant& value) {
    try {
        auto conn = db::Connection::open(db::files::pictureDatabasePath(folder_), keys.picture);
        db::writePasswordRecord(*conn, value);
        return true;
    } catch (const db::DbError& e) {
        // The key file decides what opens the collection; a record left behind (a read-only folder)
        // is put right at a later start.
        qCWarning(lcSession).noquote() << "the password record could not be brought up to date:" << e.description();
        return false;
    }
}

// A collection counts as older exactly while it has no key file; after a move commits the file is
// there, which is how a failed move is told from one past its commit.
bool CollectionAccess::isOlder() const {
    return !QFileInfo::exists(db::files::keyFilePath(folder_));
}

// True when a password must be asked: a sealed key file, or a non-empty password record. Keys are
// kept only for a collection with no password, which then opens without asking; a failure reading
// the record throws.
bool CollectionAccess::prepare() {
    dropKeys();
    db::finishOrDiscardMove(folder_);
    const std::optional<db::KeyFile> file = db::KeyFile::read(folder_);
    if (file && file->needsPassword()) return true;
    db::DatabaseKeys keys = file ? file->unlock()->databaseKeys() : db::OlderKeys::load(folder_);
    if (!readRecord(keys, file.has_value()).toString().isEmpty()) return true;
    keys_ = std::move(keys);
    return false;
}

CollectionAccess::Unlocked CollectionAccess::unlock(const QString& typed, Dialogs& dialogs, QWidget* parent) {
    dropKeys();
    db::finishOrDiscardMove(folder_);
    const db::GuardedBytes password = db::normalisedPassword(typed);
    const std::optional<db::KeyFile> file = db::KeyFile::read(folder_);
    if (file && file->needsPassword()) {
        const std::optional<db::CollectionKey> key = file->unlock(password);
        if (!key) return {};
        db::DatabaseKeys keys = key->databaseKeys();
        QVariant record = readRecord(keys, true);
        // The key file is what the password opens; the record follows it.
        if (user_password::verify(record.toString(), typed) != user_password::Check::Match) {
            const QVariant agreed = user_password::hash(typed);
            if (agreeRecord(keys, agreed)) record = agreed;
        }
        keys_ = std::move(keys);
        return {true, record.toString(), {}};
    }

    db::DatabaseKeys keys = file ? file->unlock()->databaseKeys() : db::OlderKeys::load(folder_);
    const QVariant stored = readRecord(keys, file.has_value());
    const user_password::Check check = user_password::verify(stored.toString(), typed);
    // An empty record lets any typed text in; a non-empty one refuses only on NoMatch.
    if (!stored.toString().isEmpty() && check == user_password::Check::NoMatch) return {};
    // A plain-text record that matched is replaced by its hash.
    const QVariant record =
        check == user_password::Check::MatchPlain ? QVariant(user_password::hash(typed)) : stored;
    // With no password set the keys are kept and nothing is sealed or moved.
    if (stored.toString().isEmpty()) {
        keys_ = std::move(keys);
        return {true, {}, {}};
    }
    Unlocked opened{true, record.toString(), {}};
    // An open key file with a password record is now sealed with that password; a failed seal
    // leaves it open, keeps the keys and only sets the notice.
    if (file) {
        if (record != stored && !agreeRecord(keys, record)) opened.passwordRecord = stored.toString();
        try {
            db::KeyFile::sealed(*file->unlock(), password, cost_).write(folder_);
        } catch (const db::DbError& e) {
            qCWarning(lcSession).noquote() << "the key file stays unsealed:" << e.description();
            opened.notice = sealNotice(e.description());
        }
        keys_ = std::move(keys);
        return opened;
    }
    // Set before moveOver, which passes keys_ as the old keys of the move.
    keys_ = std::move(keys);
    try {
        moveOver(password, record, dialogs, parent);
    } catch (const db::DbError& e) {
        // With a key file present the move passed its commit and moveOver already set the new
        // keys, so the error goes up.
        if (!isOlder()) throw; // moved, not yet finished: the next try finishes it
        qCWarning(lcSession).noquote() << "the collection stays on its older keys:" << e.description();
        opened.notice = moveNotice(e.description());
        if (record != stored && !agreeRecord(keys_, record)) opened.passwordRecord = stored.toString();
    }
    return opened;
}

void CollectionAccess::moveOver(const db::GuardedBytes& password, const QVariant& record, Dialogs& dialogs,
                                QWidget* parent) {
    // A fresh key; an empty password gives an open key file, any other one sealed at cost_.
    const db::CollectionKey key = db::CollectionKey::generate();
    const db::KeyFile file =
        password.empty() ? db::KeyFile::withOpenKey(key.copy()) : db::KeyFile::sealed(key, password, cost_);
    qint64 size = 0;
    for (const QString& path :
         {db::files::pictureDatabasePath(folder_), db::files::settingsDatabasePath(folder_)})
        size += QFileInfo(path).size();
    std::unique_ptr<Progress> window;
    // A window is shown only when both databases together reach kProgressFromBytes; its callback
    // returns false once cancelled, asking the move to stop.
    if (size >= kProgressFromBytes)
        window = dialogs.progress(parent, QStringLiteral("Moving the pictures to a key of their own"), 100);

    db::MoveRequest request;
    request.folder = folder_;
    request.oldKeys = &keys_;
    request.newKey = &key;
    request.keyFile = &file;
    request.passwordRecord = record;
    if (window)
        request.progress = [&](int percent) {
            window->step(percent, {});
            return !window->cancelled();
        };
    try {
        db::moveToCollectionKey(request);
    } catch (const db::DbError&) {
        // Past its commit the collection is the moved one, whatever failed after.
        if (!isOlder()) keys_ = key.databaseKeys();
        throw;
    }
    keys_ = key.databaseKeys();
}

// For a sealed key file the password is right exactly when it unlocks the key, kept in unsealed_;
// otherwise an empty record never matches and a plain-text match counts.
bool CollectionAccess::isCurrentPassword(const QString& record, const QString& typed) {
    unsealed_.reset();
    const std::optional<db::KeyFile> file = db::KeyFile::read(folder_);
    if (file && file->needsPassword()) {
        unsealed_ = file->unlock(db::normalisedPassword(typed));
        return unsealed_.has_value();
    }
    return !record.isEmpty() && user_password::verify(record, typed) != user_password::Check::NoMatch;
}

CollectionAccess::Changed
CollectionAccess::changePassword(const QString& next, const QVariant& oldRecord,
                                 const std::function<void(const QVariant&)>& writeRecord, Dialogs& dialogs,
                                 QWidget* parent) {
    const std::optional<db::KeyFile> file = db::KeyFile::read(folder_);
    const db::GuardedBytes password = db::normalisedPassword(next);
    const QVariant record = next.isEmpty() ? QVariant() : QVariant(user_password::hash(next));
    // Without a key file, clearing the password only writes the record; setting one moves the
    // collection, and true reports the move.
    if (!file) {
        if (next.isEmpty()) {
            writeRecord(record);
            return {record, false};
        }
        moveOver(password, record, dialogs, parent);
        return {record, true};
    }
    // Thrown unless isCurrentPassword has unlocked the sealed key since the last change.
    if (file->needsPassword() && !unsealed_) throw std::logic_error("the current password was not checked");
    const db::CollectionKey key = file->needsPassword() ? unsealed_->copy() : *file->unlock();
    // Sealed before anything is written: a derivation that fails changes nothing.
    const db::KeyFile nextFile =
        next.isEmpty() ? db::KeyFile::withOpenKey(key.copy()) : db::KeyFile::sealed(key, password, cost_);
    // The record is written before the key file; if the file cannot be written the old record is
    // put back, so record and key file still agree.
    writeRecord(record);
    try {
        nextFile.write(folder_);
    } catch (const db::DbError&) {
        try {
            writeRecord(oldRecord);
        } catch (const db::DbError& e) {
            // The key file is as it was, so the old password still opens everything; the next start
            // puts the record right.
            qCWarning(lcSession).noquote() << "the password record could not be put back:" << e.description();
        }
        throw;
    }
    // Cleared so that another change needs the current password checked again.
    unsealed_.reset();
    return {record, false};
}
