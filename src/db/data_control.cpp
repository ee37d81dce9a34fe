/*
 * Opens a control's record set either by querying its store over its record source or by taking
 * another control's rows, and passes each new set through open(), which forwards its
 * currentChanged and emits the reopen signals around the swap.
 */
#include "data_control.h"

#include "store.h"
#include "db_error.h"

namespace db {

DataControl::DataControl(QObject* parent) : QObject(parent) {}
DataControl::~DataControl() = default;

void DataControl::refresh() {
    // With no store, nothing is built and any record set already open stays as it was.
    if (!store_)
        throw DbError(DbError::Kind::Other, QStringLiteral("The connection cannot be used to perform this "
                                                           "operation. It is either closed or invalid in this "
                                                           "context."));
    open(std::make_unique<RecordSet>(store_, source_));
}

void DataControl::refreshLike(const DataControl& other) {
    // Built before store_ and source_ are taken, so when other is not open this control keeps its
    // old store, source and rows.
    auto fresh = RecordSet::sameRowsAs(other.recordset());
    store_ = other.store_;
    source_ = other.source_;
    open(std::move(fresh));
}

void DataControl::open(std::unique_ptr<RecordSet> fresh) {
    // Connected before the swap, so the fresh set's moves reach listeners from the first one.
    connect(fresh.get(), &RecordSet::currentChanged, this, &DataControl::currentChanged);
    emit aboutToReopen();
    rs_ = std::move(fresh);
    emit reopened();
    emit currentChanged();
}

RecordSet& DataControl::recordset() const {
    if (!rs_)
        throw DbError(DbError::Kind::Other, QStringLiteral("Operation is not allowed when the object is closed."));
    return *rs_;
}

} // namespace db
