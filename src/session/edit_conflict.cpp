/*
 * Builds the conflict question from the taken-out edits, then asks it in a loop until the edits
 * are saved, declined, or refused for a reason other than another conflict.
 */
#include "session/edit_conflict.h"

#include "session/dialogs.h"
#include "session/refusal_text.h"

#include "db/db_error.h"
#include "db/record_set.h"

#include <QStringList>

QString overtakenEditsText(const QStringList& fields, const QStringList& values) {
    QStringList lines;
    // fields and values are parallel lists, so values needs at least as many entries as fields; an
    // empty value shows as (empty).
    for (qsizetype i = 0; i < fields.size(); ++i)
        lines << QStringLiteral("%1: %2").arg(fieldWords(fields[i]),
                                              values[i].isEmpty() ? QStringLiteral("(empty)") : values[i]);
    return QStringLiteral("This picture's details were changed at another desk while you edited them. The "
                          "details saved there are shown now.\n\nYour changes:\n%1\n\nSave your changes over "
                          "theirs?")
        .arg(lines.join(QLatin1Char('\n')));
}

bool offerEditsAgain(db::RecordSet& rs, Dialogs& dialogs, QWidget* parent, const QString& prefix) {
    for (;;) {
        const std::map<int, QVariant> mine = rs.takeEdits();
        QStringList fields, values;
        for (const auto& [ordinal, value] : mine) {
            fields << rs.fieldNames()[ordinal];
            values << value.toString();
        }
        if (dialogs.message(parent, overtakenEditsText(fields, values), {}, MsgButtons::YesNo,
                            MsgIcon::Exclamation) != MsgResult::Yes)
            return true;
        try {
            for (const auto& [ordinal, value] : mine)
                rs.setValue(ordinal, value);
            rs.update();
            return true;
        } catch (const db::DbError& e) {
            // Yet another desk saved first: the next pass takes these edits out again and asks
            // anew.
            if (e.kind() == db::DbError::Kind::Conflict) continue;
            // Any other refusal is shown after prefix, and the values set on rs stay pending.
            dialogs.message(parent, prefix + refusalText(e));
            return false;
        }
    }
}
