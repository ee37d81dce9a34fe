/*
 * Builds the bytes SQLCipher is given: a raw 32-byte key becomes the text x'<64 hex digits>' in
 * guarded memory, a passphrase its UTF-8 bytes.
 */
#include "database_key.h"

#include <cstring>
#include <sodium.h>
#include <stdexcept>

namespace db {

namespace {
constexpr std::size_t kHexSize = 2 * DatabaseKey::kRawSize;
} // namespace

DatabaseKey DatabaseKey::raw(const GuardedBytes& key) {
    if (key.size() != kRawSize) throw std::invalid_argument("a raw database key has 32 bytes");
    // x'<64 hex digits>', written straight into guarded memory; +1 for the hex writer's closing nul.
    GuardedBytes text(kHexSize + 4);
    {
        const GuardedBytes::Read in(key);
        const GuardedBytes::Write out(text);
        out.chars()[0] = 'x';
        out.chars()[1] = '\'';
        // The digits fill indexes 2 to 65 and the nul lands at 66, where the closing quote then
        // goes; index 67 is never written.
        sodium_bin2hex(out.chars() + 2, kHexSize + 1, in.data(), kRawSize);
        out.chars()[2 + kHexSize] = '\'';
    }
    // The key is the text without the closing nul.
    GuardedBytes exact(kHexSize + 3);
    {
        const GuardedBytes::Read in(text);
        const GuardedBytes::Write out(exact);
        // Copies the first 67 bytes: 'x', the quote, 64 digits, the quote.
        std::memcpy(out.data(), in.data(), exact.size());
    }
    DatabaseKey k;
    k.text_ = std::move(exact);
    k.raw_ = true;
    return k;
}

DatabaseKey DatabaseKey::passphrase(const QString& text) {
    DatabaseKey k;
    k.text_ = GuardedBytes::utf8(text);
    return k;
}

DatabaseKey DatabaseKey::copy() const {
    DatabaseKey k;
    k.text_ = text_.copy();
    k.raw_ = raw_;
    return k;
}

GuardedBytes DatabaseKey::hexDigits() const {
    // A passphrase has no hex form, so its result is empty.
    if (!raw_) return {};
    GuardedBytes out(kHexSize);
    {
        const GuardedBytes::Read in(text_);
        const GuardedBytes::Write w(out);
        // Skips the leading x' and stops before the closing quote.
        std::memcpy(w.data(), in.data() + 2, kHexSize);
    }
    return out;
}

} // namespace db
