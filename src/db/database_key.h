#pragma once
// What SQLCipher is given to open one database file, kept in guarded memory: a raw 256-bit key
// (the text x'…', so no key derivation runs at open) or, for collections made before each had its own
// key, the passphrase they were written under.
#include "db/guarded_bytes.h"

#include <QString>

namespace db {

class DatabaseKey {
  public:
    static constexpr std::size_t kRawSize = 32;

    DatabaseKey() = default;
    // key: kRawSize bytes.
    static DatabaseKey raw(const GuardedBytes& key);
    static DatabaseKey passphrase(const QString& text);

    bool empty() const { return text_.empty(); }
    bool isRaw() const { return raw_; }
    DatabaseKey copy() const;
    // The bytes handed to SQLCipher.
    const GuardedBytes& text() const { return text_; }
    // A raw key's 64 hex digits (the recovery key); empty for a passphrase.
    GuardedBytes hexDigits() const;

  private:
    GuardedBytes text_;
    bool raw_ = false;
};

// The keys of a collection's two files.
struct DatabaseKeys {
    DatabaseKey picture;
    DatabaseKey settings;

    bool empty() const { return picture.empty(); }
    DatabaseKeys copy() const { return {picture.copy(), settings.copy()}; }
    void clear() { *this = {}; }
};

} // namespace db
