#pragma once
// A picture whose bytes the database cannot read because the file is damaged: the picture still
// shows as unreadable, and the user is told once per run what that means and what to do.
#include <QString>

class QWidget;
struct Services;
namespace db {
class DbError;
}

// Logs a failure to read a picture; when the database reports damage, says so to the user the
// first time in this run, naming the picture; when another program holds the file, says to try again.
void reportUnreadablePicture(Services& services, QWidget* parent, const QString& pictureName,
                             const db::DbError& error);
QString damagedDatabaseText(const QString& pictureName);
