/*
 * Reads and writes the key file: a 12-byte header, then a body holding either the collection key
 * itself or the key sealed under a password, then a 16-byte check sum over everything before it.
 * Sealing and unlocking go through wrapKey and unwrapKey, and both are given the same sealed
 * header bytes. parse checks the magic, length, version, protection, exact size and check sum, in
 * that order, before it reads any field. Every buffer that held file bytes is wiped once it has
 * been read or written.
 */
#include "key_file.h"

#include "database_files.h"
#include "private_files.h"

#include <QFile>
#include <QtEndian>
#include <cstring>
#include <sodium.h>

namespace db {

namespace {

// magic (8) | version (2, little-endian) | protection (1) | reserved (1) | body | check (16)
constexpr char kMagic[8] = {'C', 'o', 'r', 'v', 'K', 'e', 'y', '\n'};
// 8 magic bytes, 2 version bytes, 1 protection byte and 1 reserved byte.
constexpr qsizetype kHeaderSize = 12;
constexpr qsizetype kCheckSize = 16;
constexpr unsigned char kOpen = 0;
constexpr unsigned char kSealed = 1; // Argon2id, then XChaCha20-Poly1305
// The body of a sealed file: passes (8) | memory (8) | salt | nonce | sealed key.
constexpr qsizetype kSealedBody = 16 + qsizetype(WrappedKey::kSaltSize + WrappedKey::kNonceSize) +
                                  qsizetype(CollectionKey::kSize + WrappedKey::kTagSize);
// An open-key file is therefore kHeaderSize + CollectionKey::kSize + kCheckSize bytes in all.
constexpr qsizetype kOpenBody = qsizetype(CollectionKey::kSize);

QByteArray header(unsigned char protection) {
    QByteArray h(kMagic, sizeof kMagic);
    char version[2];
    qToLittleEndian<quint16>(KeyFile::kVersion, version);
    h.append(version, 2);
    h.append(char(protection));
    // The reserved byte is written as zero; parse does not read it.
    h.append('\0');
    return h;
}

QByteArray checkSum(QByteArrayView bytes) {
    QByteArray sum(kCheckSize, '\0');
    // An unkeyed BLAKE2b hash cut to 16 bytes, taken over the header and body.
    crypto_generichash(reinterpret_cast<unsigned char*>(sum.data()), std::size_t(kCheckSize),
                       reinterpret_cast<const unsigned char*>(bytes.data()), std::size_t(bytes.size()),
                       nullptr, 0);
    return sum;
}

void appendNumber(QByteArray& out, std::uint64_t n) {
    char b[8];
    qToLittleEndian<quint64>(n, b);
    out.append(b, 8);
}

std::uint64_t numberAt(QByteArrayView bytes, qsizetype at) {
    return qFromLittleEndian<quint64>(bytes.data() + at);
}

} // namespace

KeyFileError::KeyFileError(QString path, QString reason)
    : std::runtime_error(QStringLiteral("%1: %2").arg(path, reason).toStdString()), path_(std::move(path)),
      reason_(std::move(reason)) {}

QString KeyFileError::description() const {
    return QStringLiteral("%1: %2").arg(path_, reason_);
}

KeyFile KeyFile::withOpenKey(CollectionKey key) {
    KeyFile f;
    f.open_ = std::move(key);
    return f;
}

KeyFile KeyFile::sealed(const CollectionKey& key, const GuardedBytes& password, const PasswordCost& cost) {
    KeyFile f;
    f.wrapped_ = wrapKey(key.bytes(), password, cost, header(kSealed));
    return f;
}

std::optional<CollectionKey> KeyFile::unlock(const GuardedBytes& password) const {
    // An open key is returned as a copy whatever the password is; only a sealed key uses the
    // password.
    if (open_) return open_->copy();
    std::optional<GuardedBytes> key = unwrapKey(*wrapped_, password, header(kSealed));
    // When unwrapKey fails, or yields something other than kSize bytes, the result is nullopt.
    if (!key || key->size() != CollectionKey::kSize) return std::nullopt;
    return CollectionKey(std::move(*key));
}

std::optional<PasswordCost> KeyFile::cost() const {
    // nullopt for a file that holds an open key, which has no password cost.
    if (wrapped_) return wrapped_->cost;
    return std::nullopt;
}

QByteArray KeyFile::bytes() const {
    // checkSum calls libsodium, so libsodium is made ready first.
    requireSodium();
    QByteArray out = header(open_ ? kOpen : kSealed);
    if (open_) {
        const GuardedBytes::Read key(open_->bytes());
        out.append(key.chars(), qsizetype(key.size()));
    } else {
        appendNumber(out, wrapped_->cost.passes);
        appendNumber(out, wrapped_->cost.memoryBytes);
        out.append(reinterpret_cast<const char*>(wrapped_->salt.data()), qsizetype(wrapped_->salt.size()));
        out.append(reinterpret_cast<const char*>(wrapped_->nonce.data()), qsizetype(wrapped_->nonce.size()));
        out.append(wrapped_->sealed);
    }
    out.append(checkSum(out));
    return out;
}

KeyFile KeyFile::parse(QByteArrayView bytes, const QString& path) {
    requireSodium();
    const auto refuse = [&](const QString& reason) { return KeyFileError(path, reason); };
    // The magic is checked before the length, so a file shorter than the magic is reported as not
    // a key file rather than as truncated.
    if (bytes.size() < qsizetype(sizeof kMagic) || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        throw refuse(QStringLiteral("it is not a Corvanta key file"));
    if (bytes.size() < kHeaderSize + kCheckSize)
        throw refuse(QStringLiteral("it is truncated (%1 bytes)").arg(bytes.size()));
    const int version = qFromLittleEndian<quint16>(bytes.data() + 8);
    if (version != kVersion)
        throw refuse(QStringLiteral("its version %1 is unknown to this program, which reads version %2")
                         .arg(version)
                         .arg(kVersion));
    const unsigned char protection = static_cast<unsigned char>(bytes[10]);
    if (protection != kOpen && protection != kSealed)
        throw refuse(QStringLiteral("its kind of protection (%1) is unknown").arg(protection));
    // The exact size depends on the protection; any other length is refused before the check sum
    // is computed.
    const qsizetype expected = kHeaderSize + (protection == kOpen ? kOpenBody : kSealedBody) + kCheckSize;
    if (bytes.size() != expected)
        throw refuse(QStringLiteral("it is truncated or too long (%1 bytes, %2 expected)")
                         .arg(bytes.size())
                         .arg(expected));
    const QByteArrayView body = bytes.first(bytes.size() - kCheckSize);
    // The sum is computed over the body alone and compared with sodium_memcmp against the stored
    // last 16 bytes.
    if (sodium_memcmp(checkSum(body).constData(), bytes.data() + body.size(), std::size_t(kCheckSize)) != 0)
        throw refuse(QStringLiteral("it is damaged (its check sum does not match)"));

    KeyFile f;
    if (protection == kOpen) {
        f.open_ = CollectionKey(GuardedBytes::copyOf(bytes.sliced(kHeaderSize, kOpenBody)));
        return f;
    }
    WrappedKey w;
    qsizetype at = kHeaderSize;
    w.cost = {numberAt(bytes, at), numberAt(bytes, at + 8)};
    at += 16;
    // The cost is checked before it is kept, so a parsed file carries only usable password
    // settings.
    if (!w.cost.usable()) throw refuse(QStringLiteral("its password settings are out of range"));
    std::memcpy(w.salt.data(), bytes.data() + at, w.salt.size());
    at += qsizetype(w.salt.size());
    std::memcpy(w.nonce.data(), bytes.data() + at, w.nonce.size());
    at += qsizetype(w.nonce.size());
    w.sealed = bytes.sliced(at, qsizetype(CollectionKey::kSize + WrappedKey::kTagSize)).toByteArray();
    f.wrapped_ = std::move(w);
    return f;
}

std::optional<KeyFile> KeyFile::read(const QString& folder) {
    const QString path = files::keyFilePath(folder);
    QFile file(path);
    if (!file.exists()) return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw KeyFileError(path, QStringLiteral("it cannot be read (%1)").arg(file.errorString()));
    // A key file is small; anything much larger is not one.
    QByteArray bytes = file.read(4096);
    // The bytes are wiped on success and, through the catch, on every exception before it is
    // rethrown.
    try {
        KeyFile f = parse(bytes, path);
        wipe(bytes.data(), std::size_t(bytes.size()));
        return f;
    } catch (...) {
        wipe(bytes.data(), std::size_t(bytes.size()));
        throw;
    }
}

namespace {
// The file's bytes hold an open key: they are wiped once written.
template <class Write> void writeWiping(QByteArray bytes, Write&& write) {
    // bytes was taken by value, so this function owns the copy it wipes, whether write returns or
    // throws.
    try {
        write(bytes);
    } catch (...) {
        wipe(bytes.data(), std::size_t(bytes.size()));
        throw;
    }
    wipe(bytes.data(), std::size_t(bytes.size()));
}
} // namespace

void KeyFile::write(const QString& folder) const {
    // write replaces the file whole, while writePending hands the same bytes to
    // private_files::writePending instead.
    writeWiping(bytes(),
                [&](const QByteArray& b) { private_files::replaceWhole(files::keyFilePath(folder), b); });
}

void KeyFile::writePending(const QString& folder) const {
    writeWiping(bytes(),
                [&](const QByteArray& b) { private_files::writePending(files::keyFilePath(folder), b); });
}

} // namespace db
