#pragma once
// Picture and category names compare without regard to case in every alphabet: both sides are
// case folded as Unicode's simple folding decides ("Ω" and "ω" match, "ß" and "ss" do not).
#include <QString>

namespace db {

inline QString foldedName(const QString& name) {
    return name.isNull() ? QString() : name.toCaseFolded();
}

inline bool namesMatch(const QString& a, const QString& b) {
    return a.toCaseFolded() == b.toCaseFolded();
}

inline bool nameContains(const QString& name, const QString& part) {
    return name.toCaseFolded().contains(part.toCaseFolded());
}

} // namespace db
