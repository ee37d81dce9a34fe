#pragma once
// The collection of one machine: the encrypted picture database file (and the settings file, which
// has the same design).
#include "connection.h"
#include "database_key.h"
#include "store.h"

namespace db {

class FileStore : public Store {
  public:
    // Opens the file at path under key. Throws DbError: MissingFile, WrongKeyOrNotDatabase, Other.
    static std::shared_ptr<FileStore> open(const QString& path, const DatabaseKey& key,
                                           Connection::Mode mode = Connection::Mode::OpenExisting);
    // A store over a file opened already; key is what openReader() opens it with again.
    static std::shared_ptr<FileStore> over(std::shared_ptr<Connection> conn, DatabaseKey key);

    Connection& connection() const { return *conn_; }

    std::vector<ListedRow> listRows(Table table, bool withCategory) override;
    std::optional<StoredRow> readRow(Table table, qint64 id) override;
    SavedRow insertRow(Table table, const RowChange& change) override;
    // One program at a time holds the file: there is no other desk, and the version is not checked.
    SavedRow updateRow(Table table, qint64 id, qint64 version, const RowChange& change) override;
    void deleteRow(Table table, qint64 id) override;

    qint64 photoLength(qint64 id) override;
    QByteArray readPhoto(qint64 id, qint64 limit, PartReads reads = PartReads::Together) override;
    std::optional<StoredPicture> readPictureFacts(qint64 id) override;

    std::optional<Thumbnail> findThumbnail(qint64 pictureId) override;
    void putThumbnails(const std::vector<StoredThumbnail>& thumbnails) override;

    std::shared_ptr<Store> openReader() const override;
    DamageReport checkForDamage() override;

  private:
    FileStore(std::shared_ptr<Connection> conn, DatabaseKey key);
    // The cells a change writes, with the folded copy of a name, which the unique index is on.
    std::vector<std::pair<QString, QVariant>> assignments(Table table, const RowChange& change) const;
    void writePhoto(qint64 id, const QByteArray& bytes, bool replace);

    std::shared_ptr<Connection> conn_;
    DatabaseKey key_;
};

} // namespace db
