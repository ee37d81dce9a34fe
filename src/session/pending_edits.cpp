#include "session/pending_edits.h"

#include "session/dialogs.h"
#include "session/edit_conflict.h"
#include "session/logging.h"
#include "session/refusal_text.h"
#include "session/session.h"

#include "db/data_control.h"

std::optional<db::DbError> trySavePendingEdits(Session& session) {
    if (!session.Adodc3().isOpen()) return std::nullopt;
    try {
        session.Adodc3().recordset().update();
    } catch (const db::DbError& e) {
        qCWarning(lcApp) << "the pending edits of the current picture were not saved:" << e.description();
        return e;
    }
    return std::nullopt;
}

bool savePendingEdits(Session& session, Dialogs& dialogs, QWidget* parent) {
    // The record is saved in one piece, so a refused value takes the record's other edits with it:
    // say so rather than lose them unseen.
    const auto refused = trySavePendingEdits(session);
    if (!refused) return true;
    // Another desk saved the record meanwhile: its values are shown and these edits offered again.
    if (refused->kind() == db::DbError::Kind::Conflict)
        return offerEditsAgain(session.Adodc3().recordset(), dialogs, parent, {});
    dialogs.message(parent, refusalText(*refused));
    return false;
}
