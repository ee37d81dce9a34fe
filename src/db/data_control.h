#pragma once
// A data control: a store and a record source, opened as a record set by refresh().
#include "record_set.h"

#include <QObject>
#include <memory>

namespace db {

class Store;

class DataControl : public QObject {
    Q_OBJECT
public:
    explicit DataControl(QObject* parent = nullptr);
    ~DataControl() override;

    void setStore(std::shared_ptr<Store> store) { store_ = std::move(store); }
    const std::shared_ptr<Store>& store() const { return store_; }
    void setRecordSource(RecordSource source) { source_ = std::move(source); }
    const RecordSource& recordSource() const { return source_; }

    // Opens the record set again from the database; unsaved edits are dropped. Throws DbError.
    void refresh();
    // Opens the record set over other's record source and rows as they are now, without querying the
    // database again. Throws DbError when other is not open.
    void refreshLike(const DataControl& other);
    bool isOpen() const { return rs_ != nullptr; }
    // The open record set; throws DbError when refresh() has not succeeded.
    RecordSet& recordset() const;

signals:
    // The record set is about to be opened again, and was: every position may name another record.
    void aboutToReopen();
    void reopened();
    // The current record changed: a move, a find, a refresh, an added or deleted record.
    void currentChanged();

private:
    void open(std::unique_ptr<RecordSet> fresh);

    std::shared_ptr<Store> store_;
    RecordSource source_;
    std::unique_ptr<RecordSet> rs_;
};

} // namespace db
