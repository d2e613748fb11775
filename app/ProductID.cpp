#include "ProductID.h"

#include "Exception.h"

#include <QTreeWidgetItem>

namespace {

void require(bool condition, const char *what)
{
    if (!condition)
        throw Exception(QString::fromLatin1(what));
}

std::int32_t idOf(const QTreeWidgetItem *node, const char *what)
{
    const QVariant data = node->data(0, TProductID::kIdRole);
    bool ok = false;
    const int id = data.toInt(&ok);
    require(data.isValid() && ok, what);
    return id;
}

} // namespace

TProductID::TProductID(std::int32_t leafId, std::int32_t parentId, std::int32_t grandparentId) noexcept
    : m_leafId(leafId)
    , m_parentId(parentId)
    , m_grandparentId(grandparentId)
{
}

TProductID::TProductID(const QTreeWidgetItem *node)
{
    require(node != nullptr, "aNode");
    const QTreeWidgetItem *parent = node->parent();
    require(parent != nullptr, "aParent");
    const QTreeWidgetItem *grandparent = parent->parent();
    require(grandparent != nullptr, "aParent->Parent");
    m_leafId = idOf(node, "aNode->Data");
    m_parentId = idOf(parent, "aParent->Data");
    m_grandparentId = idOf(grandparent, "aParent->Parent->Data");
}
