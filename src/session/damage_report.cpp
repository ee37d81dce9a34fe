/*
 * Logs every unreadable picture, then decides what the user sees: a busy file gets a plain message
 * each time, damage gets one critical box per run, and any other failure is only logged.
 */
#include "session/damage_report.h"

#include "session/logging.h"
#include "session/services.h"

#include "db/db_error.h"

QString damagedDatabaseText(const QString& pictureName) {
    return QStringLiteral("The picture database is damaged: the picture \"%1\" cannot be read.\n\n"
                          "Other pictures may be damaged too. Close the program and run corvanta-check on "
                          "the program folder to list them, then restore them from a backup.")
        .arg(pictureName);
}

void reportUnreadablePicture(Services& services, QWidget* parent, const QString& pictureName,
                             const db::DbError& error) {
    qCWarning(lcSession) << "cannot read the picture" << pictureName << ":" << error.description();
    // Another program holding the file a while is no damage, and must not use up the one damage report.
    if (error.kind() == db::DbError::Kind::Busy) {
        services.dialogs.message(parent, error.description(), {}, MsgButtons::Ok, MsgIcon::Exclamation);
        return;
    }
    // The flag is set before the box shows, so a picture that fails while the box is open gets no
    // second box.
    if (error.kind() != db::DbError::Kind::Damaged || services.state.damageReported)
        return;
    services.state.damageReported = true;
    services.dialogs.message(parent, damagedDatabaseText(pictureName), {}, MsgButtons::Ok, MsgIcon::Critical);
}
