#pragma once
// Reads every page of a picture database and every picture's bytes, and lists what is damaged.
#include <QString>
#include <QStringList>
#include <vector>

namespace db {

class Connection;

struct DamagedPicture {
    qint64 id;
    QString name; // null when the picture list itself could not be read
};

struct DamageReport {
    QStringList problems;                 // what the page checks and full reads found
    std::vector<DamagedPicture> pictures; // pictures whose bytes or details cannot be read intact
    bool clean() const { return problems.isEmpty() && pictures.empty(); }
};

// Never writes to the file; open it with Connection::Mode::ReadOnly. Throws DbError Busy when another
// program holds the file's lock longer than a connection waits.
DamageReport checkForDamage(Connection& conn);

} // namespace db
