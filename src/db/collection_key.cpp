/*
 * Creates and checks a collection's 32-byte key and derives the two database keys from it. The
 * picture key is the collection key's bytes unchanged, and the settings key is a libsodium KDF
 * subkey of them.
 */
#include "collection_key.h"

#include <sodium.h>
#include <stdexcept>

namespace db {

namespace {
// Fixed for all time: changing either would make every settings file unreadable.
constexpr char kSettingsContext[crypto_kdf_CONTEXTBYTES + 1] = "CorvSett";
constexpr std::uint64_t kSettingsSubkey = 1;
} // namespace

CollectionKey CollectionKey::generate() {
    return CollectionKey(GuardedBytes::random(kSize));
}

CollectionKey::CollectionKey(GuardedBytes bytes) : bytes_(std::move(bytes)) {
    // Any other length is refused at construction, so every CollectionKey holds exactly kSize
    // bytes.
    if (bytes_.size() != kSize) throw std::invalid_argument("a collection key has 32 bytes");
}

DatabaseKeys CollectionKey::databaseKeys() const {
    static_assert(kSize == crypto_kdf_KEYBYTES);
    GuardedBytes settings(kSize);
    {
        // The block closes the Read and Write views before settings is used to build the result.
        const GuardedBytes::Read master(bytes_);
        const GuardedBytes::Write out(settings);
        if (crypto_kdf_derive_from_key(out.data(), kSize, kSettingsSubkey, kSettingsContext, master.data()) !=
            0)
            throw std::runtime_error("the settings key cannot be derived");
    }
    return {DatabaseKey::raw(bytes_), DatabaseKey::raw(settings)};
}

} // namespace db
