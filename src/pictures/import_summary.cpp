/*
 * Collects the outcome of an import of several files: a count of added files, and skipped file
 * names grouped by reason in an ordered map. It renders them as one message, whose reason lines
 * follow the enum's order.
 */
#include "import_summary.h"

namespace {

QString reasonWords(ImportSummary::Reason reason) {
    switch (reason) {
    case ImportSummary::Reason::DuplicateName:
        return QStringLiteral("Duplicate name");
    case ImportSummary::Reason::Unreadable:
        return QStringLiteral("Unreadable");
    case ImportSummary::Reason::TooLarge:
        return QStringLiteral("Too large");
    case ImportSummary::Reason::Unsupported:
        return QStringLiteral("Unsupported");
    case ImportSummary::Reason::Refused:
        return QStringLiteral("Refused");
    case ImportSummary::Reason::Cancelled:
        return QStringLiteral("Cancelled before adding");
    }
    // Reached only for a value outside the six listed reasons, which then gets an empty label.
    return {};
}

QString filesWord(int count) {
    // Zero takes the plural, as in "Added 0 of 0 files."
    return count == 1 ? QStringLiteral("file") : QStringLiteral("files");
}

} // namespace

void ImportSummary::skipped(Reason reason, const QString& fileName, const QString& detail) {
    skipped_[reason] << (detail.isEmpty() ? fileName : QStringLiteral("%1 (%2)").arg(fileName, detail));
}

int ImportSummary::count(Reason reason) const {
    const auto found = skipped_.find(reason);
    // A reason never recorded counts 0, and the lookup adds nothing to the map.
    return found == skipped_.end() ? 0 : int(found->second.size());
}

int ImportSummary::total() const {
    int n = added_;
    for (const auto& [reason, files] : skipped_)
        n += int(files.size());
    return n;
}

QString ImportSummary::text() const {
    QStringList lines{QStringLiteral("Added %1 of %2 %3.").arg(added_).arg(total()).arg(filesWord(total()))};
    // The blank line separates the totals from the reason lines and appears only when a file was
    // skipped.
    if (!skipped_.empty()) lines << QString();
    for (const auto& [reason, files] : skipped_) {
        // Example: 12 unreadable files name the first 10 and then "and 2 more", all joined by
        // commas, after "Unreadable: 12 files".
        QStringList named = files.mid(0, kNamesShown);
        if (files.size() > kNamesShown)
            named << QStringLiteral("and %1 more").arg(files.size() - kNamesShown);
        lines << QStringLiteral("%1: %2 %3 (%4)")
                     .arg(reasonWords(reason))
                     .arg(files.size())
                     .arg(filesWord(int(files.size())), named.join(QStringLiteral(", ")));
    }
    return lines.join(QLatin1Char('\n'));
}
