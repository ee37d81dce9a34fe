#pragma once
// The user password is kept as a salted Argon2id hash, never as the typed text.
#include <QString>

namespace user_password {

enum class Check { NoMatch, Match, MatchPlain };

QString hash(const QString& password);
bool isHash(const QString& stored);
// MatchPlain: the stored value is an older plain password equal to typed; it should be replaced.
Check verify(const QString& stored, const QString& typed);

} // namespace user_password
