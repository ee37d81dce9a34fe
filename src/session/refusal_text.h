#pragma once
// The words the user sees for the columns of a picture record, and the message for a refused save.
#include <QString>

namespace db {
class DbError;
}

// "Category", "E-Mail", "Birthday", "Picture name", ...; the column itself when it has no caption.
QString fieldWords(const QString& column);

// The database's description; for a value that is too long also which field and how long it may be.
QString refusalText(const db::DbError& error);
