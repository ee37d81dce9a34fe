/*
 * Derives two subkeys from the collection key, then seals and opens values, encodes text cells and
 * hashes names with them. Every seal or open first rebuilds the place's associated data, so a
 * value opens only at the same collection ID, table, column, record ID, part and part count. A
 * cell's plain text starts with one marker byte that tells Null from text. Keys stay in
 * GuardedBytes and are readable only for one call, or for an Unlocked's lifetime, which hands its
 * key straight to the private openCell.
 */
#include "value_cipher.h"

#include "name_fold.h"

#include <QtEndian>
#include <sodium.h>
#include <stdexcept>

namespace db {

namespace {

// Sized one past crypto_kdf_CONTEXTBYTES to hold the literal's terminator; derivation reads only
// the first CONTEXTBYTES bytes.
constexpr char kContext[crypto_kdf_CONTEXTBYTES + 1] = "CorvSrv1";
// Distinct subkey IDs under one context give separate value and name keys; changing either leaves
// stored values unopenable or stored name hashes unmatched.
constexpr std::uint64_t kValueKeyId = 1, kNameKeyId = 2;
constexpr std::size_t kKeySize = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t kNonce = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTag = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// The header's literal 24 + 16 must equal libsodium's nonce and tag sizes.
static_assert(ValueCipher::kOverhead == int(kNonce + kTag));
static_assert(kKeySize == CollectionKey::kSize && kKeySize == crypto_kdf_KEYBYTES);

// First byte of a cell's plain text: kNull alone means Null, and kText is followed by the UTF-8
// text.
constexpr char kNull = 0, kText = 1;

const unsigned char* data(QByteArrayView v) {
    return reinterpret_cast<const unsigned char*>(v.data());
}

} // namespace

ValueCipher::ValueCipher(const CollectionKey& key, QByteArray collectionId)
    : collectionId_(std::move(collectionId)), valueKey_(kKeySize), nameKey_(kKeySize) {
    // Keys of their own for each use: the collection key itself never seals a value here.
    const GuardedBytes::Read master(key.bytes());
    const GuardedBytes::Write value(valueKey_);
    crypto_kdf_derive_from_key(value.data(), kKeySize, kValueKeyId, kContext, master.data());
    const GuardedBytes::Write name(nameKey_);
    crypto_kdf_derive_from_key(name.data(), kKeySize, kNameKeyId, kContext, master.data());
}

// Layout: a fixed label, NUL, collection ID, table, NUL, column, NUL, then id, part and parts as
// 8, 4 and 4 little-endian bytes; the NULs keep table "ab" with column "c" apart from table "a"
// with column "bc".
ValueCipher::Associated ValueCipher::associated(const Place& place) const {
    Associated ad;
    const auto add = [&ad](QByteArrayView bytes) { ad.append(bytes.data(), bytes.size()); };
    add("corvanta");
    ad.append('\0');
    add(collectionId_);
    add(place.table);
    ad.append('\0');
    add(place.column);
    ad.append('\0');
    char numbers[16];
    qToLittleEndian<qint64>(place.id, numbers);
    qToLittleEndian<qint32>(place.part, numbers + 8);
    qToLittleEndian<qint32>(place.parts, numbers + 12);
    add(QByteArrayView(numbers, sizeof numbers));
    return ad;
}

QByteArray ValueCipher::seal(QByteArrayView plain, const Place& place) const {
    const Associated ad = associated(place);
    // Output is the nonce, then ciphertext as long as plain, then the tag; 5 plain bytes give 24 +
    // 5 + 16 = 45.
    QByteArray out(qsizetype(kNonce) + plain.size() + qsizetype(kTag), Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, kNonce);
    const GuardedBytes::Read key(valueKey_);
    // Ciphertext and tag go right after the nonce in the same buffer, so the sealed value carries
    // the nonce that open reads back.
    crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + kNonce, nullptr, data(plain), size_t(plain.size()),
                                               data(ad), size_t(ad.size()), nullptr, nonce, key.data());
    return out;
}

std::optional<QByteArray> ValueCipher::open(QByteArrayView sealed, const Place& place) const {
    const GuardedBytes::Read key(valueKey_);
    QByteArray plain;
    if (!openInto(sealed, place, key.data(), plain)) return std::nullopt;
    return plain;
}

template <class Buffer>
bool ValueCipher::openInto(QByteArrayView sealed, const Place& place, const unsigned char* key,
                           Buffer& plain) const {
    // Anything shorter than nonce plus tag, 40 bytes, cannot be a sealed value.
    if (sealed.size() < qsizetype(kNonce + kTag)) return false;
    const Associated ad = associated(place);
    // The plain text is the sealed length less 40; decrypt returns nonzero when the tag does not
    // match the bytes and associated data.
    plain.resize(sealed.size() - qsizetype(kNonce + kTag));
    return crypto_aead_xchacha20poly1305_ietf_decrypt(
               reinterpret_cast<unsigned char*>(plain.data()), nullptr, nullptr, data(sealed) + kNonce,
               size_t(sealed.size()) - kNonce, data(ad), size_t(ad.size()), data(sealed), key) == 0;
}

QByteArray ValueCipher::sealCell(const QVariant& value, const Place& place) const {
    // Null seals as the single byte kNull and an empty string as the single byte kText, so both
    // have the same length.
    QByteArray plain(1, value.isNull() ? kNull : kText);
    if (!value.isNull()) plain += value.toString().toUtf8();
    return seal(plain, place);
}

std::optional<QVariant> ValueCipher::cellOf(QByteArrayView plain) {
    // Empty plain text, kNull with bytes after it, or any other marker yields nullopt.
    if (plain.isEmpty()) return std::nullopt;
    if (plain.at(0) == kNull && plain.size() == 1) return QVariant();
    if (plain.at(0) != kText) return std::nullopt;
    // Empty but not Null, as the file keeps it.
    QString text = QString::fromUtf8(plain.sliced(1));
    return QVariant(text.isNull() ? QString(QLatin1String("")) : text);
}

std::optional<QVariant> ValueCipher::openCell(QByteArrayView sealed, const Place& place) const {
    const GuardedBytes::Read key(valueKey_);
    return openCell(sealed, place, key.data());
}

std::optional<QVariant> ValueCipher::openCell(QByteArrayView sealed, const Place& place,
                                              const unsigned char* key) const {
    Plain plain;
    if (!openInto(sealed, place, key, plain)) return std::nullopt;
    return cellOf(QByteArrayView(plain.constData(), plain.size()));
}

// Uses the key this Unlocked already holds readable, so no GuardedBytes::Read is taken per cell.
std::optional<QVariant> ValueCipher::Unlocked::openCell(QByteArrayView sealed, const Place& place) const {
    return cipher_.openCell(sealed, place, value_.data());
}

QByteArray ValueCipher::nameHash(const char* table, const QString& name) const {
    // A Null name gives an empty array, while an empty non-Null name is still hashed.
    if (name.isNull()) return {};
    // Table name, NUL, then the folded name, so one name in two tables hashes differently.
    QByteArray input(table);
    input += '\0';
    input += foldedName(name).toUtf8();
    QByteArray out(crypto_generichash_BYTES, Qt::Uninitialized);
    const GuardedBytes::Read key(nameKey_);
    // Keyed with the name subkey, equal folded names in one table always give equal hashes, which
    // the server's unique indexes can compare.
    crypto_generichash(reinterpret_cast<unsigned char*>(out.data()), size_t(out.size()), data(input),
                       size_t(input.size()), key.data(), kKeySize);
    return out;
}

} // namespace db
