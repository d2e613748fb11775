#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QIcon>
#include <QList>

class QComboBox;

// One entry of a material list: an industry (indent 0) or one of its materials (indent 1).
struct TMaterialItem
{
    QString caption;
    int indent = 0;
    QIcon image;
    int materialId = -1;
};

// The items of a material combo box. A materials cache may list hundreds of thousands of
// industries; a combo filled item by item pays an insertion, its signals and its size
// bookkeeping for each, seconds on the GUI thread. This model takes the whole list in one
// reset and finds an item by id through an index instead of a walk over the items.
class TMaterialListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    // Qt::UserRole, the combo's item data, is the id.
    static constexpr int IdRole = Qt::UserRole;
    static constexpr int IndentRole = Qt::UserRole + 1;
    static constexpr int CaptionRole = Qt::UserRole + 2;

    // `indentWidth`: the spaces that stand before a caption per level of indent.
    explicit TMaterialListModel(int indentWidth, QObject *parent = nullptr);

    // Makes this the model of `combo`, whose popup then lays its rows out without
    // measuring each of them.
    void Attach(QComboBox &combo);

    void SetItems(QList<TMaterialItem> items);
    const QList<TMaterialItem> &Items() const noexcept { return m_items; }
    const TMaterialItem &Item(int row) const { return m_items.at(row); }

    // The first row, in list order, of the item with this id and indent (any indent when
    // `indent` is negative); -1 when there is none.
    int Find(int id, int indent = -1) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    int m_indentWidth;
    QList<TMaterialItem> m_items;
    // The first row of each (id, indent).
    QHash<quint64, int> m_firstRow;
};
