#pragma once
// A collection shared by several desks on a PostgreSQL server. Every value is sealed on this machine
// before it leaves (ValueCipher); the server keeps sealed bytes, row versions and keyed name hashes.
#include "server_collection.h"
#include "store.h"
#include "value_cipher.h"

#include "change_watch.h"

#include <functional>
#include <map>

namespace db {

class ServerStore : public Store {
  public:
    // The collection key from the header's wrapped key and the owner's password; nothing when the
    // password is wrong. Costs one derivation from the password.
    static std::optional<CollectionKey> unlock(const ServerHeader& header, const GuardedBytes& password);
    // The collection header describes, reached through conn and unlocked with key.
    static std::shared_ptr<ServerStore> open(std::unique_ptr<PgConnection> conn, const ServerHeader& header,
                                             CollectionKey key);

    enum class Contents {
        Template, // the default categories and Options rows 1 to 10, as a new picture database has them
        Empty,    // no rows: a copy fills them; it does not open until markComplete() says it is full
    };
    // Makes a new collection under key, kept on the server sealed with password, all in one
    // transaction. Throws DbError (Other) when the database holds a collection already.
    static std::shared_ptr<ServerStore> create(std::unique_ptr<PgConnection> conn, CollectionKey key,
                                               const GuardedBytes& password, const PasswordCost& cost,
                                               Contents contents);
    // Seals the collection key with another password (the password changed), in the caller's
    // transaction when there is one.
    void sealKeyWith(const GuardedBytes& password, const PasswordCost& cost);
    ~ServerStore() override;

    PgConnection& connection() const { return *conn_; }
    const ServerHeader& header() const { return header_; }
    const CollectionKey& key() const { return key_; }

    std::vector<ListedRow> listRows(Table table, bool withCategory) override;
    std::optional<StoredRow> readRow(Table table, qint64 id) override;
    SavedRow insertRow(Table table, const RowChange& change) override;
    SavedRow updateRow(Table table, qint64 id, qint64 version, const RowChange& change) override;
    void deleteRow(Table table, qint64 id) override;

    qint64 photoLength(qint64 id) override;
    QByteArray readPhoto(qint64 id, qint64 limit, PartReads reads = PartReads::Together) override;
    std::optional<StoredPicture> readPictureFacts(qint64 id) override;

    std::optional<Thumbnail> findThumbnail(qint64 pictureId) override;
    void putThumbnails(const std::vector<StoredThumbnail>& thumbnails) override;

    std::shared_ptr<Store> openReader() const override;
    DamageReport checkForDamage() override;

    ChangeWatch* watchChanges() override;
    // Records whose name could not be read when the list was built: left out of it (and logged).
    int unreadableRowsListed() const { return unreadableListed_; }

    // Stored bytes of a picture are sealed in parts of this many bytes.
    static constexpr qint64 kPartSize = 1 << 20;

  private:
    ServerStore(std::unique_ptr<PgConnection> conn, ServerHeader header, CollectionKey key);
    struct ReadList {
        std::vector<ListedRow> rows;
        std::vector<qint64> leftOut; // records whose name or category fails its check
    };
    // The records of table, or only those changed after a number of the pictures' changes.
    ReadList readList(Table table, bool withCategory, std::optional<qint64> changedAfter);
    std::vector<ListedRow> takeList(ReadList&& read);
    // Every picture with its name and category, from the kept list when one serves.
    std::vector<ListedRow> listPictures();
    // The pictures from the list kept on the server and the changes since; nullopt when none is kept
    // (listWasKept false), or it fails its check or is far behind.
    std::optional<std::vector<ListedRow>> listFromKept(bool& listWasKept);
    // The pictures read whole and kept on the server; nullopt when they could not be kept.
    std::optional<ReadList> listAndKeep();
    ValueCipher::Place place(Table table, const QString& column, qint64 id) const;
    QVariant openCell(QByteArrayView sealed, Table table, const QString& column, qint64 id) const;
    struct SealedCells {
        QByteArrayList columns;
        std::vector<QByteArray> values; // a null one binds Null
        std::vector<PgParam> params() const;
    };
    SealedCells sealCells(Table table, qint64 id, const std::map<int, QVariant>& cells) const;
    void writePhoto(qint64 id, const QByteArray& bytes);
    void writeThumbnail(qint64 id, const Thumbnail& thumbnail);
    void announce(Table table, qint64 id);
    qint64 partCount(qint64 id);
    QByteArray openPart(QByteArrayView sealed, qint64 id, int part, int parts) const;
    void deliverChanges();

    std::unique_ptr<PgConnection> conn_;
    ServerHeader header_;
    CollectionKey key_;
    ValueCipher cipher_;
    std::unique_ptr<ChangeWatch> watch_;
    int unreadableListed_ = 0;
};

} // namespace db
