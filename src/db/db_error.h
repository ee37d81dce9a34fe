#pragma once
// Typed failure of the database layer; handlers turn it into the user's message.
#include <QString>
#include <stdexcept>

namespace db {

class DbError : public std::runtime_error {
public:
  enum class Kind {
      DuplicateValue, // a unique index refused the value (picture name, category)
      ValueTooLong,   // a text longer than its column
      WrongKeyOrNotDatabase,
      MissingFile,
      NoCurrentRecord,
      Damaged,        // a page failed its check or could not be read: the file itself is damaged
      NotEnoughSpace, // the disk has too little free space for the work
      Busy,           // another program held the file's lock longer than a connection waits
      Conflict,       // another desk saved the record since it was read; nothing was written
      ConnectionLost, // the server cannot be reached or went away; what was not committed is not kept
      NewerFormat,    // the collection was made by a newer program
      Other,
  };

    DbError(Kind kind, QString description, int sqliteCode = 0);
    // A value longer than its column: the column and the most it takes.
    static DbError tooLong(const QString& field, int limit);
    static DbError missingFile(const QString& path);

    Kind kind() const { return kind_; }
    // The text shown to the user.
    const QString& description() const { return description_; }
    int sqliteCode() const { return sqliteCode_; }
    // For ValueTooLong raised before saving: the column and its limit (empty and 0 otherwise).
    const QString& field() const { return field_; }
    int limit() const { return limit_; }

  static DbError fromSqlite(int extendedCode, const QString& detail);
  // A unique index refused a value (a picture or category name held already).
  static DbError duplicate();
  static DbError noCurrentRecord();
  static DbError damaged(const QString& detail, int sqliteCode);
  // SQLITE_BUSY or SQLITE_LOCKED with any extended code.
  static bool isBusy(int sqliteCode);

private:
    Kind kind_;
    QString description_;
    int sqliteCode_;
    QString field_;
    int limit_ = 0;
};

} // namespace db
