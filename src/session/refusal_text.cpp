/*
 * Builds the text a user sees when the database refuses a save: the database's own description,
 * extended for a too-long value with the field's caption from fieldWords and its character limit.
 */
#include "session/refusal_text.h"

#include "db/db_error.h"

#include <QHash>

QString fieldWords(const QString& column) {
    static const QHash<QString, QString> words = {
        {QStringLiteral("PhotoDescription"), QStringLiteral("Picture name")},
        {QStringLiteral("Email"), QStringLiteral("E-Mail")},
        {QStringLiteral("IDUs"), QStringLiteral("ID")},
        {QStringLiteral("DOB"), QStringLiteral("Birthday")},
        {QStringLiteral("WorkPhone"), QStringLiteral("Link")},
        {QStringLiteral("MaritalSt"), QStringLiteral("Marital")},
    };
    // Columns missing from the table come back as they are, so "Category" shows as "Category".
    return words.value(column, column);
}

QString refusalText(const db::DbError& error) {
    if (error.kind() != db::DbError::Kind::ValueTooLong || error.field().isEmpty())
        return error.description();
    return error.description() + QStringLiteral("\n\nThe %1 is too long: %2 characters at most.")
                                     .arg(fieldWords(error.field()))
                                     .arg(error.limit());
}
