/*
 * Makes and checks the Options2 password record with libsodium's Argon2 password hash string
 * functions. hash turns the password into NFC before hashing. verify tells a stored plain text
 * from a hash by its $argon2 prefix, then tries the normalised form and, for older records, the
 * text as typed.
 */
#include "session/user_password.h"

#include "db/guarded_bytes.h"
#include "db/password_wrap.h"

#include <sodium.h>
#include <stdexcept>

namespace user_password {

namespace {
bool hashMatches(const QByteArray& stored, const db::GuardedBytes& password) {
    const db::GuardedBytes::Read pw(password);
    // crypto_pwhash_str_verify returns 0 only on a match; the hash string carries its own salt and
    // limits.
    return crypto_pwhash_str_verify(stored.constData(), pw.chars(), pw.size()) == 0;
}
} // namespace

QString hash(const QString& password) {
    db::requireSodium();
    const db::GuardedBytes pw = db::normalisedPassword(password);
    const db::GuardedBytes::Read in(pw);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, in.chars(), in.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing the password");
    // The hash string is ASCII, so Latin-1 keeps it byte for byte.
    return QString::fromLatin1(out);
}

bool isHash(const QString& stored) {
    return stored.startsWith(QLatin1String("$argon2"));
}

Check verify(const QString& stored, const QString& typed) {
    const QString composed = typed.normalized(QString::NormalizationForm_C);
    if (!isHash(stored))
        return stored.normalized(QString::NormalizationForm_C) == composed ? Check::MatchPlain
                                                                           : Check::NoMatch;
    db::requireSodium();
    const QByteArray h = stored.toLatin1();
    if (hashMatches(h, db::normalisedPassword(typed))) return Check::Match;
    // Hashes made before passwords were normalised hold the text as it was typed.
    if (composed != typed && hashMatches(h, db::GuardedBytes::utf8(typed))) return Check::Match;
    return Check::NoMatch;
}

} // namespace user_password
