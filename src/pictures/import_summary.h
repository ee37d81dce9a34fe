#pragma once
// What an import of several files added and what it left out, and why: the one message at its end.
#include <QString>
#include <QStringList>
#include <map>

class ImportSummary {
  public:
    enum class Reason {
        DuplicateName,
        Unreadable,
        TooLarge,
        Unsupported,
        Refused,   // a value the database refused, e.g. a name too long
        Cancelled, // not tried: the user stopped the import before it
    };

    void added() { ++added_; }
    // fileName is what the user dropped; detail, when given, says more than the reason.
    void skipped(Reason reason, const QString& fileName, const QString& detail = {});

    int addedCount() const { return added_; }
    int count(Reason reason) const;
    int total() const;
    bool anySkipped() const { return !skipped_.empty(); }

    // "Added 3 of 8 files." and a line for each reason with its count and the files (the first few).
    QString text() const;

    // How many files a line names before it says "and N more".
    static constexpr int kNamesShown = 10;

  private:
    int added_ = 0;
    std::map<Reason, QStringList> skipped_;
};
