/*
 * Serves a combo box a flat list of material items, replaced whole in one model reset, and finds a
 * row by (id, indent) through a hash rebuilt during that reset. Find, and the ids and captions
 * that data returns, reflect only the last SetItems.
 */
#include "MaterialListModel.h"

#include <QComboBox>
#include <QListView>

#include <algorithm>

namespace {

quint64 keyOf(int id, int indent)
{
    // Indent fills the high 32 bits and id the low, so id 5 at indent 1 gives 0x100000005; the
    // quint32 casts keep a negative id's sign bits out of the indent half.
    return (quint64(quint32(indent)) << 32) | quint32(id);
}

} // namespace

TMaterialListModel::TMaterialListModel(int indentWidth, QObject *parent)
    : QAbstractListModel(parent)
    , m_indentWidth(indentWidth)
{
}

void TMaterialListModel::Attach(QComboBox &combo)
{
    combo.setModel(this);
    if (auto *list = qobject_cast<QListView *>(combo.view()))
        list->setUniformItemSizes(true);
}

void TMaterialListModel::SetItems(QList<TMaterialItem> items)
{
    beginResetModel();
    m_items = std::move(items);
    m_firstRow.clear();
    m_firstRow.reserve(m_items.size());
    // From the last row up, so that the first of equal items stays.
    for (int row = int(m_items.size()) - 1; row >= 0; --row)
        m_firstRow.insert(keyOf(m_items[row].materialId, m_items[row].indent), row);
    endResetModel();
}

int TMaterialListModel::Find(int id, int indent) const
{
    if (indent >= 0)
        return m_firstRow.value(keyOf(id, indent), -1);
    const int industry = m_firstRow.value(keyOf(id, 0), -1);
    const int material = m_firstRow.value(keyOf(id, 1), -1);
    // If either lookup is missing, max returns the other or -1. If both exist, the earlier row
    // wins: industry at 3 and material at 7 gives 3.
    if (industry < 0 || material < 0)
        return std::max(industry, material);
    return std::min(industry, material);
}

int TMaterialListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant TMaterialListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const TMaterialItem &item = m_items[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        // At indent 1 with an indent width of 4, four spaces stand before the caption.
        return QString(item.indent * m_indentWidth, QLatin1Char(' ')) + item.caption;
    case Qt::DecorationRole:
        return item.image;
    case IdRole:
        return item.materialId;
    case IndentRole:
        return item.indent;
    case CaptionRole:
        return item.caption;
    default:
        return {};
    }
}
