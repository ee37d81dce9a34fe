/*
 * Reads and writes the owner's password record in the Options row with the lowest ID, one bound
 * statement each; the write names its schema so an attached copy is updated the same way.
 */
#include "password_record.h"

#include "statement.h"

#include <stdexcept>

namespace db {

QVariant readPasswordRecord(Connection& conn) {
    Statement st(conn, QStringLiteral("SELECT Options2 FROM Options ORDER BY ID LIMIT 1"));
    if (!st.step()) throw std::runtime_error("the picture database's Options table has no rows");
    return st.value(0);
}

void writePasswordRecord(Connection& conn, const QVariant& value, const char* schema) {
    // The subquery chooses the lowest ID within the same schema, the same row the read picks.
    Statement st(conn, QStringLiteral("UPDATE %1.Options SET Options2 = ? WHERE ID = "
                                      "(SELECT ID FROM %1.Options ORDER BY ID LIMIT 1)")
                           .arg(QLatin1String(schema)));
    st.bind(1, value);
    st.step();
}

} // namespace db
