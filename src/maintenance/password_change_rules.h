#pragma once
// What the password window decides without its widgets: whether the typed current password opens
// the change, and what is stored for a new one.
#include <QString>
#include <QVariant>

namespace password_change {

enum class CurrentCheck {
    Accepted,     // the typed text is the stored password, or neither exists
    EnterCurrent, // a password is stored and none was typed
    Invalid,      // typed without a stored password, or not the stored one (case counts)
};

// stored: Options2 of the picture database as it is (a hash, an older plain password, or empty).
CurrentCheck checkCurrent(const QString& stored, const QString& typed);

// Options2 for a new password: its hash, or Null for none (no password is asked for then).
QVariant storedValue(const QString& newPassword);

} // namespace password_change
