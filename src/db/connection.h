#pragma once
// One open SQLCipher database file; shared by the data controls that read it.
#include "db_error.h"

#include <QString>
#include <memory>
#include <type_traits>

struct sqlite3;

namespace db {

class DatabaseKey;

class Connection {
public:
  enum class Mode {
      OpenExisting,
      CreateNew,
      ReadOnly, // the file exactly as stored: nothing is written to it
  };

  // Opens path with key. A new file is created owner-only. Throws DbError: MissingFile,
  // WrongKeyOrNotDatabase, Other.
  static std::shared_ptr<Connection> open(const QString& path, const DatabaseKey& key,
                                          Mode mode = Mode::OpenExisting);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* handle() const { return db_; }
  const QString& path() const { return path_; }

  // Runs fixed SQL text without parameters; throws DbError on failure.
  void exec(const char* sql);
  // Re-encrypts the whole file with a new key.
  void rekey(const DatabaseKey& newKey);
  qint64 lastInsertId() const;

  // Throws the DbError for the connection's last failure.
  [[noreturn]] void fail(int code) const;

  // Sets every cipher setting the file format depends on for schema ("main" or the name of an
  // attached database, a fixed name of the code), before its first page is read.
  void pinCipherSettings(const char* schema);

  // Encrypted page size; larger pages read and write picture bytes faster.
  static constexpr int kCipherPageSize = 65536;
  static constexpr int kKdfIterations = 64000;
  // How long a statement waits for a lock held by another connection before it fails.
  static constexpr int kBusyTimeoutMs = 5000;

private:
    Connection(sqlite3* db, QString path);
    sqlite3* db_;
    QString path_;
    bool opened_ = false; // "not a database" after the key was accepted means damage, not a wrong key
};

// A read whose pages are checked. SQLCipher 3 hands back a page that fails its check as zeros and
// only marks the file in error until the read transaction ends, when any further page fetch fails.
// Reads that must never return such zeros run inside one and call verify() at their end.
class CheckedRead {
  public:
    explicit CheckedRead(Connection& c);
    ~CheckedRead();
    CheckedRead(const CheckedRead&) = delete;
    CheckedRead& operator=(const CheckedRead&) = delete;
    // Throws DbError Damaged when a page read since the start failed its check.
    void verify();

  private:
    Connection& conn_;
    bool began_ = false;
};

// Runs read inside a checked read (its own, or the caller's when one is open) and checks it at its
// end, also when read failed: a page that failed its check throws DbError Damaged. A lock held by
// another program is no sign of damage: it throws DbError Busy as it came.
template <typename Read> auto readChecked(Connection& conn, Read read) {
    CheckedRead checked(conn);
    try {
        if constexpr (std::is_void_v<decltype(read())>) {
            read();
            checked.verify();
        } else {
            auto result = read();
            checked.verify();
            return result;
        }
    } catch (const DbError& e) {
        if (e.kind() != DbError::Kind::Busy) checked.verify();
        throw;
    }
}

// Rolls back in its destructor unless committed.
class Transaction {
public:
    enum class Locks {
        AllAtOnce, // every attached file's write lock at the start
        AsWritten, // a file is locked for writing once it is written: a transaction that writes one of
                   // several attached files commits it alone, without a master journal beside them
    };
    explicit Transaction(Connection& c, Locks locks = Locks::AllAtOnce);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Connection& conn_;
    bool done_ = false;
};

} // namespace db
