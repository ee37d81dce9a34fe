#include "db_snapshot.h"

#include "db/connection.h"
#include "db/statement.h"

Snapshot snapshot(db::Connection& conn) {
    Snapshot out;
    QStringList tables;
    {
        // The schema too: tables and indexes, with their text.
        db::Statement st(conn, QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name"));
        while (st.step()) {
            out[QStringLiteral("schema")]
                << QList<QByteArray>{st.text(0).toUtf8(), st.text(1).toUtf8(), st.text(2).toUtf8()};
            if (st.text(0) == QLatin1String("table")) tables << st.text(1);
        }
    }
    for (const QString& table : tables) {
        // The names come from the file's own schema.
        db::Statement st(conn, QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
        SnapshotTable& rows = out[table];
        while (st.step()) {
            QList<QByteArray> row;
            for (int c = 0; c < st.columnCount(); ++c)
                row << (st.isNull(c) ? QByteArray() : st.blob(c).toByteArray());
            rows << row;
        }
    }
    // The version of the design, which a copy must keep.
    db::Statement version(conn, QStringLiteral("PRAGMA user_version"));
    if (version.step()) out[QStringLiteral("schema")] << QList<QByteArray>{"user_version", version.text(0).toUtf8()};
    return out;
}
