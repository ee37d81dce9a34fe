#pragma once
// Where a collection's records live: the record sets, the picture readers, the thumbnails and the
// damage check stand on this, and never on a particular kind of database. Two kinds exist: the
// encrypted file of one machine (FileStore) and a PostgreSQL server shared by several desks
// (ServerStore), where every value is encrypted before it leaves.
#include "damage_check.h"
#include "record_source.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace db {

class ChangeWatch;
using Table = RecordSource::Table;

// A record as the list needs it: its ID, its name (picture or category name) and, when asked, its
// category.
struct ListedRow {
    qint64 id;
    QString name;
    QString category;
};

// Every cell of a record, in the order of schema::columnsOf(table), and the version it was read at.
struct StoredRow {
    std::vector<QVariant> values;
    qint64 version = 0;
};

struct Thumbnail {
    int width; // the picture's natural size
    int height;
    QByteArray jpeg; // the thumbnail itself
};

// What a save writes: changed cells by ordinal (a null QVariant empties the cell), and for a picture
// its bytes and its thumbnail, written in the same transaction as the record.
struct RowChange {
    std::vector<std::pair<int, QVariant>> values;
    qint64 id = 0; // a new record: the ID it is to have (a copy keeps its source's); 0 for the next one
    const QByteArray* photo = nullptr;        // replaces the stored bytes
    const Thumbnail* thumbnail = nullptr;     // replaces the stored thumbnail
};

struct SavedRow {
    qint64 id;
    qint64 version;
};

struct StoredPicture {
    QString type;     // PhotoXtent
    QString size;     // PhotoSize as stored
    QByteArray bytes; // the first PhotoSize bytes of the picture
};

struct StoredThumbnail {
    qint64 pictureId;
    Thumbnail thumbnail;
};

// How the bytes are read: in one read, or each stored part in a read of its own, so that a writer
// waits for one part at most.
enum class PartReads { Together, OneByOne };

class Store {
  public:
    virtual ~Store() = default;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Every record of table in ID order; the category only when withCategory. Throws DbError.
    virtual std::vector<ListedRow> listRows(Table table, bool withCategory) = 0;
    // Every cell of record id; nullopt when no record has the ID. Throws DbError.
    virtual std::optional<StoredRow> readRow(Table table, qint64 id) = 0;
    // Adds a record; throws DbError (DuplicateValue for a name held already, ValueTooLong).
    virtual SavedRow insertRow(Table table, const RowChange& change) = 0;
    // Saves changes to record id read at version. Throws DbError: Conflict when another desk saved
    // the record meanwhile, NoCurrentRecord when it was removed; nothing is written then.
    virtual SavedRow updateRow(Table table, qint64 id, qint64 version, const RowChange& change) = 0;
    // Removes record id with its picture and thumbnail; a record already gone is no failure.
    virtual void deleteRow(Table table, qint64 id) = 0;

    // The number of bytes stored for picture id.
    virtual qint64 photoLength(qint64 id) = 0;
    // The first limit bytes of picture id (fewer when fewer are stored). Throws DbError, Damaged when
    // what is stored fails its check: damage never comes back as bytes.
    virtual QByteArray readPhoto(qint64 id, qint64 limit, PartReads reads = PartReads::Together) = 0;
    // The record's type and size, its bytes left unread; nullopt when no record has the ID.
    virtual std::optional<StoredPicture> readPictureFacts(qint64 id) = 0;
    // The record's type, size and bytes; nullopt when no record has the ID.
    std::optional<StoredPicture> readStoredPicture(qint64 id, PartReads reads = PartReads::Together);

    // Throws DbError (Damaged when it fails its check).
    virtual std::optional<Thumbnail> findThumbnail(qint64 pictureId) = 0;
    // Stores or replaces thumbnails of existing pictures, all or none.
    virtual void putThumbnails(const std::vector<StoredThumbnail>& thumbnails) = 0;

    // Another connection to the same store, for a reader on another thread; it never writes.
    virtual std::shared_ptr<Store> openReader() const = 0;

    // Reads everything and lists what is damaged; writes nothing.
    virtual DamageReport checkForDamage() = 0;

    // Starts hearing of what other desks change, on the thread this store is used on; the watch goes
    // with the store. Null for a store no other desk shares.
    virtual ChangeWatch* watchChanges() { return nullptr; }

  protected:
    Store() = default;
};

} // namespace db
