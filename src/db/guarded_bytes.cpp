/*
 * Keeps secrets in libsodium's guarded allocations, which stay no-access except while a Read or
 * Write object lives. Read counts nested readers in readers_, so only the first makes the block
 * read-only and only the last closes it again. Write opens the block read-write and closes it when
 * destroyed. A zero size never allocates, and at() then points at a static byte so that
 * Read::data() is not null.
 */
#include "guarded_bytes.h"

#include <cstring>
#include <new>
#include <sodium.h>
#include <stdexcept>
#include <utility>

namespace db {

void requireSodium() {
    // sodium_init returns 1 when libsodium is already initialised, so only a negative result is a
    // failure, and repeated calls are harmless.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

void wipe(void* data, std::size_t size) {
    if (data && size) sodium_memzero(data, size);
}

GuardedBytes::GuardedBytes(std::size_t size) {
    // Zero bytes allocate nothing and need no libsodium.
    if (size == 0) return;
    requireSodium();
    data_ = sodium_malloc(size);
    if (!data_) throw std::bad_alloc();
    size_ = size;
    sodium_memzero(data_, size_);
    sodium_mprotect_noaccess(data_);
}

GuardedBytes::~GuardedBytes() {
    release();
}

void GuardedBytes::release() {
    // sodium_free wipes the bytes; it needs them writable.
    if (data_) {
        sodium_mprotect_readwrite(data_);
        sodium_free(data_);
    }
    data_ = nullptr;
    size_ = 0;
    // readers_ is reset too, since a freed block has no readers left.
    readers_ = 0;
}

const void* GuardedBytes::at() const {
    static const unsigned char nothing = 0;
    return data_ ? data_ : &nothing;
}

GuardedBytes::GuardedBytes(GuardedBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      readers_(std::exchange(other.readers_, 0)) {}

GuardedBytes& GuardedBytes::operator=(GuardedBytes&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        readers_ = std::exchange(other.readers_, 0);
    }
    return *this;
}

GuardedBytes GuardedBytes::copy() const {
    GuardedBytes out(size_);
    if (size_) {
        const Read from(*this);
        const Write to(out);
        std::memcpy(to.data(), from.data(), size_);
    }
    return out;
}

bool GuardedBytes::operator==(const GuardedBytes& other) const {
    if (size_ != other.size_) return false;
    // Two empty values are equal without any access to memory.
    if (size_ == 0) return true;
    const Read a(*this);
    const Read b(other);
    return sodium_memcmp(a.data(), b.data(), size_) == 0;
}

GuardedBytes GuardedBytes::random(std::size_t size) {
    GuardedBytes out(size);
    if (size) randombytes_buf(Write(out).data(), size);
    return out;
}

GuardedBytes GuardedBytes::copyOf(QByteArrayView bytes) {
    GuardedBytes out(std::size_t(bytes.size()));
    if (!bytes.isEmpty()) std::memcpy(Write(out).data(), bytes.data(), std::size_t(bytes.size()));
    return out;
}

GuardedBytes GuardedBytes::utf8(const QString& text) {
    QByteArray bytes = text.toUtf8();
    GuardedBytes out = copyOf(bytes);
    // The temporary UTF-8 buffer held the secret outside guarded memory, so it is wiped before
    // returning.
    wipe(bytes.data(), std::size_t(bytes.size()));
    return out;
}

GuardedBytes::Read::Read(const GuardedBytes& bytes) : bytes_(bytes) {
    // With two nested Reads the count goes from 0 to 1 (made read-only), then from 1 to 2 (no
    // change); their destructors go from 2 to 1, then from 1 to 0, which restores no-access.
    if (bytes_.data_ && bytes_.readers_++ == 0) sodium_mprotect_readonly(bytes_.data_);
}

GuardedBytes::Read::~Read() {
    if (bytes_.data_ && --bytes_.readers_ == 0) sodium_mprotect_noaccess(bytes_.data_);
}

GuardedBytes::Write::Write(GuardedBytes& bytes) : bytes_(bytes) {
    if (bytes_.data_) sodium_mprotect_readwrite(bytes_.data_);
}

GuardedBytes::Write::~Write() {
    if (bytes_.data_) sodium_mprotect_noaccess(bytes_.data_);
}

} // namespace db
