#pragma once
// A prepared statement that finalizes itself; values are always bound, never joined into SQL.
#include <QByteArray>
#include <QString>
#include <QVariant>

struct sqlite3_stmt;
struct sqlite3_blob;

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
    void bindZeroBlob(int index, qint64 size);

    // Steps once: true when a row is available, false when done. Throws DbError.
    bool step();
    void reset();

    int columnCount() const;
    bool isNull(int column) const;
    qint64 int64(int column) const;
    QString text(int column) const; // null QString for NULL
    QVariant value(int column) const;

private:
    Connection& conn_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Incremental access to one picture's bytes, so reading or writing never needs a second copy.
class Blob {
public:
    Blob(Connection& conn, const char* table, const char* column, qint64 rowId, bool writable);
    ~Blob();
    Blob(const Blob&) = delete;
    Blob& operator=(const Blob&) = delete;

    qint64 size() const;
    void read(char* out, int length, qint64 offset);
    void write(const char* data, int length, qint64 offset);

private:
    Connection& conn_;
    sqlite3_blob* blob_ = nullptr;
};

} // namespace db
