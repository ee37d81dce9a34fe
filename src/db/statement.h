#pragma once
// A prepared statement that finalizes itself; values are always bound, never joined into SQL.
#include "db/guarded_bytes.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

struct sqlite3_stmt;

namespace db {

class Connection;

class Statement {
public:
    Statement(Connection& conn, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds by 1-based index. A null QVariant binds NULL.
    void bind(int index, const QVariant& value);
    void bindInt64(int index, qint64 value);
    // The bytes must stay alive and unchanged until the statement is reset or stepped to its end.
    void bindBlobInPlace(int index, QByteArrayView bytes);
    // A key, as text, read in place: secret stays readable, and is not copied, while the statement lives.
    void bindSecret(int index, const GuardedBytes& secret);

    // Steps once: true when a row is available, false when done. Throws DbError.
    bool step();
    void reset();

    int columnCount() const;
    bool isNull(int column) const;
    qint64 int64(int column) const;
    QString text(int column) const; // null QString for NULL
    QVariant value(int column) const;
    // Valid until the next step or reset.
    QByteArrayView blob(int column) const;

private:
    Connection& conn_;
    sqlite3_stmt* stmt_ = nullptr;
    std::vector<std::unique_ptr<GuardedBytes::Read>> secrets_; // released after the statement
};

} // namespace db
