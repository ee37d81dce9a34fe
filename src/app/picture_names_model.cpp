/*
 * Serves picture names to the list from the data control's record set: row i reads the record at
 * position i + 1. The model resets around each reopen, so views drop rows that may now hold other
 * records. A closed control gives no rows and no data.
 */
#include "picture_names_model.h"

#include "db/data_control.h"

PictureNamesModel::PictureNamesModel(db::DataControl& records, QObject* parent)
    : QAbstractListModel(parent), records_(records) {
    // A record set opened again may hold other records at every position.
    connect(&records_, &db::DataControl::aboutToReopen, this, &PictureNamesModel::beginResetModel);
    connect(&records_, &db::DataControl::reopened, this, &PictureNamesModel::endResetModel);
}

int PictureNamesModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !records_.isOpen())
        return 0;
    return records_.recordset().recordCount();
}

QVariant PictureNamesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole) || !records_.isOpen())
        return {};
    return records_.recordset().nameAt(index.row() + 1);
}
