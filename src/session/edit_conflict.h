#pragma once
// An edit another desk overtook: the record was saved there after this desk began editing it. The
// user is told, the values saved there are shown, and their own edits are offered again.
#include <QStringList>

class Dialogs;
class QWidget;
namespace db {
class RecordSet;
}

// Takes the current record's edits out of rs (the bound boxes then show the other desk's values),
// names them to the user and asks whether to save them over the other desk's. Yes saves them, again
// and again should yet another desk overtake them; No keeps the other desk's. True when nothing is
// left pending; false when the save failed otherwise (reported after prefix; the edits stay pending).
bool offerEditsAgain(db::RecordSet& rs, Dialogs& dialogs, QWidget* parent, const QString& prefix);

// The question asked, for the edits taken out of a record set over table columns.
QString overtakenEditsText(const QStringList& fields, const QStringList& values);
