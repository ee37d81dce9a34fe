#include "damage_check.h"

#include "connection.h"
#include "db_error.h"
#include "statement.h"

#include <functional>
#include <map>
#include <optional>

namespace db {

namespace {

// Runs read inside a checked read; a failure is returned as its description.
std::optional<QString> checkedRead(Connection& conn, const std::function<void()>& read) {
    try {
        CheckedRead checked(conn);
        try {
            read();
        } catch (const DbError&) {
            checked.verify();
            throw;
        }
        checked.verify();
    } catch (const DbError& e) {
        return e.description();
    }
    return std::nullopt;
}

// Steps through every row, touching every cell so each overflow page is read.
void readAll(Connection& conn, const QString& sql) {
    Statement st(conn, sql);
    while (st.step())
        for (int c = 0; c < st.columnCount(); ++c)
            (void)st.blob(c);
}

// Every table a picture database holds; each is read whole.
const char* const kTableReads[] = {
    "SELECT * FROM Pictures",    "SELECT * FROM PictureData",     "SELECT * FROM Categories",
    "SELECT * FROM Options",     "SELECT * FROM sqlite_sequence", "SELECT * FROM sqlite_master",
};

} // namespace

DamageReport checkForDamage(Connection& conn) {
    DamageReport report;

    // SQLCipher 4.2 and later check every page's HMAC here; older versions know no such pragma and
    // return nothing, and the full reads below fetch (and so check) every page in use.
    if (auto failed = checkedRead(conn, [&] {
            Statement st(conn, QStringLiteral("PRAGMA cipher_integrity_check"));
            while (st.step())
                report.problems << QStringLiteral("page check: %1").arg(st.text(0));
        }))
        report.problems << QStringLiteral("page check: %1").arg(*failed);

    if (auto failed = checkedRead(conn, [&] {
            Statement st(conn, QStringLiteral("PRAGMA integrity_check"));
            while (st.step())
                if (st.text(0) != QLatin1String("ok"))
                    report.problems << QStringLiteral("integrity check: %1").arg(st.text(0));
        }))
        report.problems << QStringLiteral("integrity check: %1").arg(*failed);

    for (const char* sql : kTableReads)
        if (auto failed = checkedRead(conn, [&] { readAll(conn, QString::fromLatin1(sql)); }))
            report.problems << QStringLiteral("%1: %2").arg(QString::fromLatin1(sql), *failed);

    // The pictures by ID, with their names where the list reads; else the IDs that hold bytes.
    std::map<qint64, QString> pictures;
    const auto listed = checkedRead(conn, [&] {
        Statement st(conn, QStringLiteral("SELECT ID, PhotoDescription FROM Pictures NOT INDEXED"));
        while (st.step())
            pictures[st.int64(0)] = st.text(1).isNull() ? QStringLiteral("") : st.text(1);
    });
    if (listed) {
        pictures.clear();
        checkedRead(conn, [&] {
            Statement st(conn, QStringLiteral("SELECT DISTINCT ID FROM PictureData"));
            while (st.step())
                pictures[st.int64(0)] = QString();
        });
    }

    Statement details(conn, QStringLiteral("SELECT * FROM Pictures WHERE ID = ?"));
    Statement bytes(conn, QStringLiteral("SELECT Photo FROM PictureData WHERE ID = ? ORDER BY Part"));
    for (const auto& [id, name] : pictures) {
        const auto failed = checkedRead(conn, [&, id = id] {
            for (Statement* st : {&details, &bytes}) {
                st->reset();
                st->bindInt64(1, id);
                while (st->step())
                    for (int c = 0; c < st->columnCount(); ++c)
                        (void)st->blob(c);
            }
        });
        if (failed)
            report.pictures.push_back({id, name});
    }
    return report;
}

} // namespace db
