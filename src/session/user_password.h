#pragma once
// The password record: Options2 keeps a salted Argon2id hash of the owner's password, never the typed
// text. It records that a password is set; the key file is what the password unlocks.
#include <QString>

namespace user_password {

enum class Check { NoMatch, Match, MatchPlain };

// Passwords are taken in Unicode NFC: composed and decomposed forms of a word are one password.
QString hash(const QString& password);
bool isHash(const QString& stored);
// MatchPlain: the stored value is an older plain password equal to typed; it should be replaced.
Check verify(const QString& stored, const QString& typed);

} // namespace user_password
