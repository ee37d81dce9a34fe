#pragma once
// The collection's key file: the collection key, either as it is (no password set) or sealed with
// the owner's password, and nothing else that opens the databases. A small, versioned binary file
// that ends in a check sum, so damage is told apart from a wrong password.
#include "db/collection_key.h"
#include "db/password_wrap.h"

#include <QString>
#include <optional>
#include <stdexcept>

namespace db {

// The key file cannot serve: damaged, truncated, foreign, or of a version this program does not know.
class KeyFileError : public std::runtime_error {
  public:
    KeyFileError(QString path, QString reason);
    const QString& path() const { return path_; }
    const QString& reason() const { return reason_; }
    // "<path>: <reason>", for the log.
    QString description() const;

  private:
    QString path_;
    QString reason_;
};

class KeyFile {
  public:
    static constexpr int kVersion = 1;

    static KeyFile withOpenKey(CollectionKey key);
    // Seals key with password (one derivation at cost).
    static KeyFile sealed(const CollectionKey& key, const GuardedBytes& password, const PasswordCost& cost);

    // The folder's key file; nothing when there is none. Throws KeyFileError.
    static std::optional<KeyFile> read(const QString& folder);
    // Replaces the folder's key file whole (owner-only, flushed, renamed into place). Throws DbError.
    void write(const QString& folder) const;
    // Writes the file pending beside the folder's key file, flushed, without renaming it.
    void writePending(const QString& folder) const;

    bool needsPassword() const { return wrapped_.has_value(); }
    // The key: at once for an open file; with the password for a sealed one (one derivation), nothing
    // when it is wrong. Throws std::runtime_error when the derivation runs out of memory.
    std::optional<CollectionKey> unlock(const GuardedBytes& password = {}) const;
    // For a sealed file, what one derivation costs.
    std::optional<PasswordCost> cost() const;

    // The file's bytes; parse() reads them back. Throws KeyFileError naming path.
    QByteArray bytes() const;
    static KeyFile parse(QByteArrayView bytes, const QString& path);

  private:
    KeyFile() = default;
    std::optional<CollectionKey> open_;
    std::optional<WrappedKey> wrapped_;
};

} // namespace db
