#pragma once
// The random 256-bit key of one collection. The picture database is encrypted with it as it is; the
// settings database with a key derived from it, so one key opens both files.
#include "db/database_key.h"

namespace db {

class CollectionKey {
  public:
    static constexpr std::size_t kSize = DatabaseKey::kRawSize;

    // A fresh key from the system's random source.
    static CollectionKey generate();
    // bytes: kSize bytes.
    explicit CollectionKey(GuardedBytes bytes);

    const GuardedBytes& bytes() const { return bytes_; }
    DatabaseKeys databaseKeys() const;
    CollectionKey copy() const { return CollectionKey(bytes_.copy()); }

  private:
    GuardedBytes bytes_;
};

} // namespace db
