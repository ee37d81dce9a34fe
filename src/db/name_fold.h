#pragma once
// Picture and category names compare without regard to case or to how their characters are composed,
// in every alphabet: both sides are case folded as Unicode's simple folding decides and brought to
// one canonical composition ("Ω" and "ω" match; "é" typed as one character and "e" followed by a
// combining accent match; "ß" and "ss" do not, nor do "ﬁ" and "fi").
#include <QString>

namespace db {

inline QString foldedName(const QString& name) {
    if (name.isNull()) return {};
    // Decomposed first, so that a letter and its accents fold alike however they were typed.
    return name.normalized(QString::NormalizationForm_D)
        .toCaseFolded()
        .normalized(QString::NormalizationForm_C);
}

inline bool namesMatch(const QString& a, const QString& b) {
    return foldedName(a) == foldedName(b);
}

inline bool nameContains(const QString& name, const QString& part) {
    return foldedName(name).contains(foldedName(part));
}

} // namespace db
