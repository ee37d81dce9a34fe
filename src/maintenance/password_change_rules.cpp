/*
 * Decides from the stored value and the typed text whether a change may go on, and calls isCurrent
 * only when both are non-empty.
 */
#include "maintenance/password_change_rules.h"

namespace password_change {

CurrentCheck checkCurrent(const QString& stored, const QString& typed,
                          const std::function<bool(const QString&)>& isCurrent) {
    if (typed.isEmpty()) return stored.isEmpty() ? CurrentCheck::Accepted : CurrentCheck::EnterCurrent;
    if (stored.isEmpty()) return CurrentCheck::Invalid;
    return isCurrent(typed) ? CurrentCheck::Accepted : CurrentCheck::Invalid;
}

} // namespace password_change
