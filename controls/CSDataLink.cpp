/*
 * Adapts a Qt item model and selection model into the record interface the swatch grid uses: rows
 * are records, columns are fields found by their header text, and the selection's current row is
 * the current record. SetDataSource drops the old signal connections, stores the new pair, wires
 * fresh ones in attach, then tells the control its source changed. Model resets, row changes and
 * data changes reach the control as DataChanged, the model's destruction as ActiveChanged, and a
 * current-row change as DataScrolled. While no model is set, the queries answer 0, -1 or empty
 * text.
 */
#include "CSDataLink.h"

#include "DBColorScheme.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>

#include <algorithm>

// The control is the QObject parent, so the link is deleted with it.
TCSDataLink::TCSDataLink(TDBColorScheme *control)
    : QObject(control)
    , m_control(control)
{
}

TCSDataLink::~TCSDataLink() = default;

void TCSDataLink::SetDataSource(QAbstractItemModel *model, QItemSelectionModel *selection)
{
    // Setting the same pair again keeps the existing connections and sends no ActiveChanged.
    if (model == m_model && selection == m_selection)
        return;
    // Old connections go first; otherwise a previous model's signals would still reach the
    // control.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_model = model;
    // A selection model over a different model is dropped, so ActiveRecord and MoveTo then behave
    // as if there were no selection.
    m_selection = selection && selection->model() == model ? selection : nullptr;
    attach();
    m_control->ActiveChanged();
}

void TCSDataLink::attach()
{
    if (!m_model)
        return;
    auto changed = [this] { m_control->DataChanged(); };
    QAbstractItemModel *model = m_model;
    m_connections << connect(model, &QAbstractItemModel::modelReset, this, changed)
                  << connect(model, &QAbstractItemModel::rowsInserted, this, changed)
                  << connect(model, &QAbstractItemModel::rowsRemoved, this, changed)
                  << connect(model, &QAbstractItemModel::rowsMoved, this, changed)
                  << connect(model, &QAbstractItemModel::dataChanged, this, changed)
                  << connect(model, &QAbstractItemModel::headerDataChanged, this, changed)
                  << connect(model, &QAbstractItemModel::layoutChanged, this, changed)
                  << connect(model, &QObject::destroyed, this, [this] { m_control->ActiveChanged(); });
    // Only a matching selection model turns a current-row move into DataScrolled.
    if (m_selection)
        m_connections << connect(m_selection, &QItemSelectionModel::currentRowChanged, this,
                                 [this] { m_control->DataScrolled(); });
}

int TCSDataLink::RecordCount() const
{
    return m_model ? m_model->rowCount() : 0;
}

int TCSDataLink::ActiveRecord() const
{
    // With no valid current index, row 0 is reported, the same as when the first record is
    // current.
    if (!m_selection || !m_selection->currentIndex().isValid())
        return 0;
    return m_selection->currentIndex().row();
}

void TCSDataLink::MoveTo(int row)
{
    const int count = RecordCount();
    if (!m_selection || count == 0)
        return;
    // With 5 records, MoveTo(9) selects row 4 and MoveTo(-2) selects row 0, each as a whole row.
    row = std::clamp(row, 0, count - 1);
    m_selection->setCurrentIndex(m_model->index(row, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int TCSDataLink::FieldIndex(const QString &name) const
{
    if (!m_model || name.isEmpty())
        return -1;
    // Columns are searched left to right, so with duplicate headers the first match wins.
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (m_model->headerData(c, Qt::Horizontal).toString().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

QString TCSDataLink::FieldText(int row, int column) const
{
    return m_model ? m_model->index(row, column).data().toString() : QString();
}
