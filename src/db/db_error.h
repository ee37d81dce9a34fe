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
      Other,
  };

  DbError(Kind kind, QString description, int sqliteCode = 0);

  Kind kind() const { return kind_; }
  // The provider-style text shown to the user.
  const QString& description() const { return description_; }
  int sqliteCode() const { return sqliteCode_; }

  static DbError fromSqlite(int extendedCode, const QString& detail);
  static DbError noCurrentRecord();
  static DbError damaged(const QString& detail, int sqliteCode);

private:
    Kind kind_;
    QString description_;
    int sqliteCode_;
};

} // namespace db
