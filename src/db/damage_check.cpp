#include "damage_check.h"

#include "connection.h"
#include "db_error.h"
#include "statement.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace db {

namespace {

// Runs read inside a checked read; a failure is returned as its description. A lock held by another
// program ends the whole check: nothing can be said about the file then.
std::optional<QString> checkedRead(Connection& conn, const std::function<void()>& read) {
    try {
        readChecked(conn, read);
    } catch (const DbError& e) {
        if (e.kind() == DbError::Kind::Busy) throw;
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

// Every table a picture database holds (a file of an earlier build may lack some); each is read whole.
const char* const kTables[] = {"sqlite_master", "Pictures", "PictureData",    "PictureThumbs",
                               "Categories",    "Options",  "sqlite_sequence"};

bool hasTable(Connection& conn, const char* table) {
    if (QLatin1String(table) == QLatin1String("sqlite_master")) return true;
    Statement st(conn, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    st.bind(1, QString::fromLatin1(table));
    return st.step();
}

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

    for (const char* table : kTables) {
        if (auto failed = checkedRead(conn, [&] {
                if (hasTable(conn, table))
                    readAll(conn, QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table)));
            }))
            report.problems << QStringLiteral("table %1: %2").arg(QLatin1String(table), *failed);
    }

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

    // A picture's details, bytes and thumbnail.
    std::vector<std::unique_ptr<Statement>> reads;
    reads.push_back(std::make_unique<Statement>(conn, QStringLiteral("SELECT * FROM Pictures WHERE ID = ?")));
    reads.push_back(std::make_unique<Statement>(
        conn, QStringLiteral("SELECT Photo FROM PictureData WHERE ID = ? ORDER BY Part")));
    bool thumbnails = false;
    checkedRead(conn, [&] { thumbnails = hasTable(conn, "PictureThumbs"); });
    if (thumbnails)
        reads.push_back(
            std::make_unique<Statement>(conn, QStringLiteral("SELECT * FROM PictureThumbs WHERE ID = ?")));
    for (const auto& [id, name] : pictures) {
        const auto failed = checkedRead(conn, [&, id = id] {
            for (const auto& st : reads) {
                st->reset();
                st->bindInt64(1, id);
                while (st->step())
                    for (int c = 0; c < st->columnCount(); ++c)
                        (void)st->blob(c);
            }
        });
        if (failed) report.pictures.push_back({id, name});
    }
    return report;
}

} // namespace db
