#pragma once
// A key sealed with the owner's password: Argon2id derives a key from the password and a random salt,
// and XChaCha20-Poly1305 seals the key with it. Works on bytes only, so the same sealed key can live
// in a key file or on a server.
#include "db/guarded_bytes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace db {

// What one derivation from a password costs: Argon2id passes and memory in bytes.
struct PasswordCost {
    std::uint64_t passes = 0;
    std::uint64_t memoryBytes = 0;

    // What the program seals with: libsodium's moderate limits.
    static PasswordCost standard();
    // The least Argon2id allows; only for tests, where the cost is not what is tested.
    static PasswordCost least();
    // Whether a cost read from a file may be spent: within Argon2id's bounds and small enough to run.
    bool usable() const;
    bool operator==(const PasswordCost&) const = default;
};

struct WrappedKey {
    static constexpr std::size_t kSaltSize = 16;
    static constexpr std::size_t kNonceSize = 24;
    static constexpr std::size_t kTagSize = 16;

    PasswordCost cost;
    std::array<unsigned char, kSaltSize> salt{};
    std::array<unsigned char, kNonceSize> nonce{};
    QByteArray sealed; // the key's size + kTagSize bytes
};

// The password as every derivation and hash sees it: Unicode NFC, so a word typed in composed or
// decomposed form is the same password; then UTF-8.
GuardedBytes normalisedPassword(const QString& typed);

// Seals key under password. context: bytes bound to the result that unwrapping must give again.
// Throws std::runtime_error when the derivation runs out of memory.
WrappedKey wrapKey(const GuardedBytes& key, const GuardedBytes& password, const PasswordCost& cost,
                   QByteArrayView context);
// The key, or nothing when the password (or the context) is not the one it was sealed with. Costs
// one derivation either way. Throws std::runtime_error when the derivation runs out of memory.
std::optional<GuardedBytes> unwrapKey(const WrappedKey& wrapped, const GuardedBytes& password,
                                      QByteArrayView context);

} // namespace db
