#pragma once

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QObject>
#include <QPointer>
#include <QString>

class TDBColorScheme;

// Ties a swatch grid to its records: an item model whose rows are the records and
// whose columns are the fields (named by their header text), and a selection model
// whose current row is the current record. Model signals reach the control as
// ActiveChanged, DataChanged and DataScrolled.
class TCSDataLink : public QObject
{
    Q_OBJECT

public:
    explicit TCSDataLink(TDBColorScheme *control);
    ~TCSDataLink() override;

    void SetDataSource(QAbstractItemModel *model, QItemSelectionModel *selection);
    QAbstractItemModel *Model() const { return m_model; }
    QItemSelectionModel *Selection() const { return m_selection; }
    bool Active() const { return m_model != nullptr; }

    int RecordCount() const;
    // The current record's row; 0 when none is current.
    int ActiveRecord() const;
    // Makes `row` (clamped to the records) the current record.
    void MoveTo(int row);
    // The column whose header text is `name`, in any case; -1 when none.
    int FieldIndex(const QString &name) const;
    QString FieldText(int row, int column) const;

private:
    void attach();

    TDBColorScheme *m_control;
    QPointer<QAbstractItemModel> m_model;
    QPointer<QItemSelectionModel> m_selection;
    QList<QMetaObject::Connection> m_connections;
};
