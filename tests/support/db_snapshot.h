#pragma once
// Every row of every table a picture database (or a settings database) holds, cell by cell as bytes,
// and its schema: two snapshots are equal when the files hold the same data.
#include <QByteArray>
#include <QList>
#include <QString>
#include <map>

namespace db {
class Connection;
}

using SnapshotTable = QList<QList<QByteArray>>;
using Snapshot = std::map<QString, SnapshotTable>;

Snapshot snapshot(db::Connection& conn);
