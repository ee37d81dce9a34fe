#pragma once
// The picture list's names as a model over the record set's snapshot: item i is the record at
// position i + 1, and a name is read only when the list shows it, so a long list costs nothing to build.
#include <QAbstractListModel>

namespace db {
class DataControl;
}

class PictureNamesModel : public QAbstractListModel {
    Q_OBJECT
public:
    PictureNamesModel(db::DataControl& records, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    db::DataControl& records_;
};
