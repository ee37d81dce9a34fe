#include "maintenance/password_change_rules.h"

#include "session/user_password.h"

namespace password_change {

CurrentCheck checkCurrent(const QString& stored, const QString& typed) {
    if (typed.isEmpty()) return stored.isEmpty() ? CurrentCheck::Accepted : CurrentCheck::EnterCurrent;
    if (stored.isEmpty()) return CurrentCheck::Invalid;
    return user_password::verify(stored, typed) == user_password::Check::NoMatch ? CurrentCheck::Invalid
                                                                                 : CurrentCheck::Accepted;
}

QVariant storedValue(const QString& newPassword) {
    return newPassword.isEmpty() ? QVariant() : QVariant(user_password::hash(newPassword));
}

} // namespace password_change
