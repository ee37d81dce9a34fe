#pragma once
// What the password window decides without its widgets: whether the typed current password opens
// the change.
#include <QString>
#include <functional>

namespace password_change {

enum class CurrentCheck {
    Accepted,     // the typed text is the current password, or neither exists
    EnterCurrent, // a password is set and none was typed
    Invalid,      // typed without a password set, or not the current one (case counts)
};

// stored: Options2 of the picture database as it is (a hash, an older plain password, or empty), the
// record of whether a password is set. isCurrent: whether a typed text is the current password; asked
// only when a password is set and one was typed.
CurrentCheck checkCurrent(const QString& stored, const QString& typed,
                          const std::function<bool(const QString&)>& isCurrent);

} // namespace password_change
