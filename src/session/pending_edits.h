#pragma once
// What was typed into the shown record and not yet saved.
#include "db/db_error.h"

#include <optional>

class Dialogs;
class QWidget;
class Session;

// Saves the pending edits of the shown record; a refusal (the record then keeps them, the database is
// unchanged) is logged and returned.
std::optional<db::DbError> trySavePendingEdits(Session& session);

// Saves the pending edits of the shown record before its files go (an unload, a lock, new files); a
// refusal is shown over parent. False when the database refused them.
bool savePendingEdits(Session& session, Dialogs& dialogs, QWidget* parent);
