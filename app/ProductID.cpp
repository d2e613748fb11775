/*
 * Identifies a node of a three-level tree by its own id and those of its parent and grandparent,
 * each read through the caller's reader. Whatever is missing raises Exception with a short name of
 * it.
 */
#include "ProductID.h"

#include "Exception.h"

#include <QTreeWidgetItem>

namespace {

void require(bool condition, const char *what)
{
    if (!condition)
        throw Exception(QString::fromLatin1(what));
}

std::int32_t idOf(const QTreeWidgetItem *node, TProductID::NodeIdReader reader, const char *what)
{
    const std::optional<std::uint32_t> id = reader(node);
    // A node whose reader gives no id fails here with the label passed in, such as
    // "aParent->Data".
    require(id.has_value(), what);
    // The record ids are 32-bit values; the same bits as a signed id.
    return static_cast<std::int32_t>(*id);
}

} // namespace

TProductID::TProductID(std::int32_t leafId, std::int32_t parentId, std::int32_t grandparentId) noexcept
    : m_leafId(leafId)
    , m_parentId(parentId)
    , m_grandparentId(grandparentId)
{
}

TProductID::TProductID(const QTreeWidgetItem *node, NodeIdReader reader)
{
    // Both ancestors are checked before any id is read, so a node on the top two levels fails on
    // the tree's shape, never on its data.
    require(node != nullptr, "aNode");
    const QTreeWidgetItem *parent = node->parent();
    require(parent != nullptr, "aParent");
    const QTreeWidgetItem *grandparent = parent->parent();
    require(grandparent != nullptr, "aParent->Parent");
    m_leafId = idOf(node, reader, "aNode->Data");
    m_parentId = idOf(parent, reader, "aParent->Data");
    m_grandparentId = idOf(grandparent, reader, "aParent->Parent->Data");
}
