#pragma once

#include <QAbstractTableModel>
#include <QItemSelectionModel>
#include <QPointer>

class QItemSelectionModel;

namespace tw {

class TClientDataSet;

// The visible rows of a client dataset in its index order, one column per field
// (nested dataset fields left out). Editing a cell posts it; the dataset's cursor and
// the current index of a shared selection model follow each other.
class TClientDataSetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TClientDataSetModel(TClientDataSet *dataSet, QObject *parent = nullptr);
    ~TClientDataSetModel() override;

    TClientDataSet *dataSet() const noexcept { return m_dataSet; }
    // The model whose current row is the dataset's current row (e.g. a swatch grid's).
    void setSelectionModel(QItemSelectionModel *selection);
    QItemSelectionModel *selectionModel() const noexcept { return m_selection; }
    // The dataset field a column shows.
    int fieldOf(int column) const;
    int columnOf(const QString &field) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    void rebuildColumns();
    void followDataSet(int row);
    void followSelection(const QModelIndex &current);

    QPointer<TClientDataSet> m_dataSet;
    QPointer<QItemSelectionModel> m_selection;
    QList<int> m_columns;
    bool m_syncing = false;
    bool m_resetting = false;
};

} // namespace tw
