#pragma once
// A cursor over a snapshot of a query's rows: 1-based positions, moves, Find, edits saved on leaving.
#include "record_source.h"
#include "store.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace db {

class RecordSet : public QObject {
    Q_OBJECT
public:
    // Positions reported when no record is current.
    static constexpr int kPosUnknown = -1; // empty record set
    static constexpr int kPosBOF = -2;
    static constexpr int kPosEOF = -3;

    RecordSet(std::shared_ptr<Store> store, RecordSource source);
    // A second cursor over the same rows as other, taken without running the query again; it stands
    // on the first record.
    static std::unique_ptr<RecordSet> sameRowsAs(const RecordSet& other);
    ~RecordSet() override;

    const RecordSource& source() const { return source_; }
    int recordCount() const { return int(rows_.size()); }
    // 1..recordCount on a record; kPosBOF/kPosEOF/kPosUnknown otherwise. recordCount + 1 while adding.
    int absolutePosition() const;
    // Saves pending edits, then makes the record at pos current (below 1: BOF, past the end: EOF).
    void setAbsolutePosition(int pos);
    bool eof() const { return pendingNew_ ? false : (rows_.empty() || pos_ > int(rows_.size())); }
    bool bof() const { return pendingNew_ ? false : (rows_.empty() || pos_ < 1); }
    bool hasCurrent() const { return pendingNew_ || (pos_ >= 1 && pos_ <= int(rows_.size())); }

    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    // Searches forward from the current record, including it; without a match stands at EOF.
    bool find(const Criterion& criterion);

    void addNew();
    // Saves the new or changed current record. Throws DbError; the edits then stay pending. Conflict:
    // another desk saved the record since this one read it.
    void update();
    void cancelUpdate();
    // The pending edits of the current record, taken out of it: the record then shows what is stored
    // now, read again (after a conflict: the other desk's values), and a later setValue of the same
    // edits saves them over those.
    std::map<int, QVariant> takeEdits();
    void deleteCurrent();
    bool isEditing() const;

    QStringList fieldNames() const { return columns_; }
    QVariant value(const QString& field) const;
    QVariant value(int ordinal) const;
    void setValue(const QString& field, const QVariant& v);
    void setValue(int ordinal, const QVariant& v);
    // Characters of a text cell, bytes of the picture; 0 for an empty or Null cell.
    qint64 actualSize(const QString& field) const;

    // The first n bytes of the current record's picture (fewer when fewer are stored).
    QByteArray getChunk(qint64 n) const;
    // Adds bytes to the picture; written with the record on update().
    void appendChunk(const QByteArray& bytes);
    // The picture's thumbnail, written with the record on update().
    void setThumbnail(Thumbnail thumbnail);

    qint64 currentId() const;
    // The ID of the record at a 1-based position; 0 when there is none.
    qint64 idAt(int position) const;
    // The name of the record at a 1-based position (picture name or category name).
    QString nameAt(int position) const;

signals:
    void currentChanged();

private:
    RecordSet(const RecordSet& other, int position);
    struct Row {
        qint64 id;
        QString name;
    };
    void load();
    void savePendingBeforeMove();
    void goTo(int pos);
    int ordinalOf(const QString& field) const;
    const StoredRow& currentRow() const;
    void clearEdits();

    std::shared_ptr<Store> store_;
    RecordSource source_;
    QStringList columns_; // by ordinal
    std::vector<Row> rows_;
    int pos_ = 0;

    mutable std::optional<StoredRow> cache_;
    mutable qint64 cacheId_ = 0;

    std::map<int, QVariant> pending_;
    bool pendingNew_ = false;
    int posBeforeNew_ = 0;
    std::optional<QByteArray> pendingPhoto_;
    std::optional<Thumbnail> pendingThumbnail_;
};

} // namespace db
