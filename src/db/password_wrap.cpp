/*
 * Seals and opens keys with libsodium. Each seal draws a fresh salt and nonce, derives a sealing
 * key from the password with Argon2id at the given cost, then encrypts with XChaCha20-Poly1305
 * with the context bound as additional data. Opening repeats the derivation from the stored salt
 * and cost, and the authentication tag decides whether password and context were right.
 */
#include "password_wrap.h"

#include <sodium.h>
#include <stdexcept>

namespace db {

// The header's fixed sizes must equal libsodium's, or WrappedKey's arrays would not match what the
// calls read and write.
static_assert(WrappedKey::kSaltSize == crypto_pwhash_SALTBYTES);
static_assert(WrappedKey::kNonceSize == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(WrappedKey::kTagSize == crypto_aead_xchacha20poly1305_ietf_ABYTES);

PasswordCost PasswordCost::standard() {
    return {crypto_pwhash_OPSLIMIT_MODERATE, crypto_pwhash_MEMLIMIT_MODERATE};
}

PasswordCost PasswordCost::least() {
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

bool PasswordCost::usable() const {
    // Far above what the program writes, and low enough that a damaged number cannot hang a start.
    constexpr std::uint64_t kMostPasses = 64;
    // 8 << 30 is 8 GiB; a damaged cost above this or above 64 passes is refused before any
    // derivation.
    constexpr std::uint64_t kMostMemory = std::uint64_t(8) << 30;
    return passes >= crypto_pwhash_OPSLIMIT_MIN && passes <= kMostPasses &&
           memoryBytes >= crypto_pwhash_MEMLIMIT_MIN && memoryBytes <= kMostMemory;
}

GuardedBytes normalisedPassword(const QString& typed) {
    return GuardedBytes::utf8(typed.normalized(QString::NormalizationForm_C));
}

namespace {

GuardedBytes derive(const GuardedBytes& password, const WrappedKey& w) {
    // Checked here so sealing and opening both refuse such a cost before Argon2id allocates
    // anything.
    if (!w.cost.usable()) throw std::runtime_error("the password's derivation settings are out of range");
    GuardedBytes out(crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
    const GuardedBytes::Read pw(password);
    const GuardedBytes::Write k(out);
    // A nonzero return means the derivation could not complete with these limits; it is reported
    // as running out of memory.
    if (crypto_pwhash(k.data(), k.size(), pw.chars(), pw.size(), w.salt.data(), w.cost.passes,
                      std::size_t(w.cost.memoryBytes), crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("out of memory while deriving a key from the password");
    return out;
}

} // namespace

WrappedKey wrapKey(const GuardedBytes& key, const GuardedBytes& password, const PasswordCost& cost,
                   QByteArrayView context) {
    requireSodium();
    WrappedKey w;
    w.cost = cost;
    // A fresh salt and nonce for each seal, so sealing the same key twice with one password gives
    // different bytes.
    randombytes_buf(w.salt.data(), w.salt.size());
    randombytes_buf(w.nonce.data(), w.nonce.size());
    const GuardedBytes sealing = derive(password, w);
    // The sealed bytes are the key plus the tag: a 32-byte key seals to 48 bytes.
    w.sealed.resize(qsizetype(key.size() + WrappedKey::kTagSize));
    const GuardedBytes::Read k(sealing);
    const GuardedBytes::Read in(key);
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        reinterpret_cast<unsigned char*>(w.sealed.data()), nullptr, in.data(), in.size(),
        reinterpret_cast<const unsigned char*>(context.data()), std::size_t(context.size()), nullptr,
        w.nonce.data(), k.data());
    return w;
}

std::optional<GuardedBytes> unwrapKey(const WrappedKey& wrapped, const GuardedBytes& password,
                                      QByteArrayView context) {
    requireSodium();
    // Nothing longer than the tag means no key inside; it is turned away before paying for a
    // derivation.
    if (std::size_t(wrapped.sealed.size()) <= WrappedKey::kTagSize) return std::nullopt;
    const GuardedBytes sealing = derive(password, wrapped);
    // The reverse of the size in wrapKey: 48 sealed bytes give a 32-byte key.
    GuardedBytes key(std::size_t(wrapped.sealed.size()) - WrappedKey::kTagSize);
    bool opened = false;
    {
        const GuardedBytes::Read k(sealing);
        const GuardedBytes::Write out(key);
        opened =
            crypto_aead_xchacha20poly1305_ietf_decrypt(
                out.data(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(wrapped.sealed.data()),
                std::size_t(wrapped.sealed.size()), reinterpret_cast<const unsigned char*>(context.data()),
                std::size_t(context.size()), wrapped.nonce.data(), k.data()) == 0;
    }
    // A failed tag check means a wrong password, a wrong context or altered bytes; these are not
    // told apart.
    if (!opened) return std::nullopt;
    return key;
}

} // namespace db
