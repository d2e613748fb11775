/*
 * Shows an open TClientDataSet as a flat Qt table model: one row per visible record in index
 * order, one column per field that is not a Dataset field. The dataset's reset, insert, remove and
 * change signals are passed on as the model's begin/end notices, so each "about to" signal must be
 * followed by its completion. Edits from a view move the dataset cursor, then Edit, setValue and
 * Post. An optional selection model follows the cursor both ways, and m_syncing stops each side
 * from echoing the other.
 */
#include "ClientDataSetModel.h"

#include "ClientDataSet.h"

#include <QItemSelectionModel>

namespace tw {

TClientDataSetModel::TClientDataSetModel(TClientDataSet *dataSet, QObject *parent)
    : QAbstractTableModel(parent)
    , m_dataSet(dataSet)
{
    rebuildColumns();
    connect(dataSet, &TClientDataSet::aboutToReset, this, [this] { beginResetModel(); });
    connect(dataSet, &TClientDataSet::reset, this, [this] {
        // Columns are rebuilt before endResetModel, so views that react to the reset already see
        // the new field layout.
        rebuildColumns();
        // Listeners of modelReset (views, testers) may ask for more rows; they get them
        // on their next request rather than in the middle of the reset.
        m_resetting = true;
        endResetModel();
        m_resetting = false;
    });
    connect(dataSet, &TClientDataSet::rowsAboutToBeInserted, this,
            [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(dataSet, &TClientDataSet::rowsInserted, this, [this] { endInsertRows(); });
    connect(dataSet, &TClientDataSet::rowsAboutToBeRemoved, this,
            [this](int first, int last) { beginRemoveRows({}, first, last); });
    connect(dataSet, &TClientDataSet::rowsRemoved, this, [this] { endRemoveRows(); });
    connect(dataSet, &TClientDataSet::rowChanged, this, [this](int row) {
        // With no columns, index(row, -1) would be invalid, so no range is reported.
        if (!m_columns.isEmpty())
            emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
    });
    connect(dataSet, &TClientDataSet::currentChanged, this, &TClientDataSetModel::followDataSet);
}

TClientDataSetModel::~TClientDataSetModel() = default;

void TClientDataSetModel::rebuildColumns()
{
    m_columns.clear();
    if (!m_dataSet)
        return;
    // m_columns maps column to field index. For example, fields Id, Lines (Dataset), Name give
    // column 0 → field 0 and column 1 → field 2.
    for (int f = 0; f < m_dataSet->fieldCount(); ++f)
        if (m_dataSet->fieldDef(f).type != TFieldType::Dataset)
            m_columns << f;
}

void TClientDataSetModel::setSelectionModel(QItemSelectionModel *selection)
{
    if (m_selection)
        disconnect(m_selection, nullptr, this, nullptr);
    m_selection = selection;
    if (!selection)
        return;
    connect(selection, &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { followSelection(current); });
    // Matches the new selection to the current record at once. RecNo is 0 when the dataset is
    // empty, which gives -1 and clears the current index.
    if (m_dataSet && m_dataSet->Active())
        followDataSet(m_dataSet->RecNo() - 1);
}

int TClientDataSetModel::fieldOf(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns.at(column) : -1;
}

int TClientDataSetModel::columnOf(const QString &field) const
{
    // Gives -1 for an unknown name or a Dataset field, since indexOf finds no column for it.
    return m_dataSet ? int(m_columns.indexOf(m_dataSet->fieldIndex(field))) : -1;
}

int TClientDataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_dataSet || !m_dataSet->Active() ? 0 : m_dataSet->RecordCount();
}

int TClientDataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TClientDataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_dataSet || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_dataSet->valueAt(index.row(), fieldOf(index.column()));
}

bool TClientDataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !m_dataSet || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // A view's editor gets false for a value the field refuses; nothing is posted.
    try {
        // Model rows are 0-based and RecNo is 1-based. Moving the cursor also moves the selection
        // through currentChanged.
        m_dataSet->setRecNo(index.row() + 1);
        m_dataSet->Edit();
        m_dataSet->setValue(fieldOf(index.column()), value);
        m_dataSet->Post();
    } catch (const Exception &) {
        m_dataSet->Cancel();
        return false;
    }
    return true;
}

QVariant TClientDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !m_dataSet || fieldOf(section) < 0)
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_dataSet->fieldDef(fieldOf(section)).name;
}

Qt::ItemFlags TClientDataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !m_dataSet)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const int field = fieldOf(index.column());
    const TFieldDef &def = m_dataSet->fieldDef(field);
    // Calculated, read-only and auto-increment fields are shown but cannot be edited.
    if (!m_dataSet->isCalculated(field) && !def.readOnly && !def.autoIncrement)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TClientDataSetModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_resetting && m_dataSet && m_dataSet->hasMorePackets();
}

void TClientDataSetModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        m_dataSet->GetNextPacket();
}

void TClientDataSetModel::followDataSet(int row)
{
    if (!m_selection || m_syncing)
        return;
    m_syncing = true;
    const QModelIndex target = row >= 0 && !m_columns.isEmpty() ? index(row, 0) : QModelIndex();
    // The selection is reset only when it is on another row, or to clear it when there is no valid
    // target. This avoids selection signals that would change nothing.
    if (m_selection->currentIndex().row() != row || !target.isValid())
        m_selection->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_syncing = false;
}

void TClientDataSetModel::followSelection(const QModelIndex &current)
{
    if (m_syncing || !m_dataSet || !m_dataSet->Active() || !current.isValid())
        return;
    m_syncing = true;
    // setRecNo emits currentChanged. followDataSet then returns at once because m_syncing is still
    // set.
    m_dataSet->setRecNo(current.row() + 1);
    m_syncing = false;
}

} // namespace tw
