#pragma once

#include <cstdint>
#include <optional>

class QTreeWidgetItem;

// A node of the three-level tree of the colour-library windows (category, company,
// product), by the ids of the node, its parent and its grandparent.
class TProductID
{
public:
    // The id a tree node's data carries, none for a node without data
    // (TQORTreeView::NodeRecordId for the program's trees).
    using NodeIdReader = std::optional<std::uint32_t> (*)(const QTreeWidgetItem *node);

    TProductID(std::int32_t leafId, std::int32_t parentId, std::int32_t grandparentId) noexcept;
    // Takes the ids of `node`, its parent and its grandparent. Raises Exception naming
    // what is missing ("aNode", "aParent", "aParent->Parent", "aNode->Data", ...).
    TProductID(const QTreeWidgetItem *node, NodeIdReader idOf);

    std::int32_t LeafID() const noexcept { return m_leafId; }
    std::int32_t ParentID() const noexcept { return m_parentId; }
    std::int32_t GrandparentID() const noexcept { return m_grandparentId; }

    friend bool operator==(const TProductID &, const TProductID &) = default;

private:
    std::int32_t m_leafId = 0;
    std::int32_t m_parentId = 0;
    std::int32_t m_grandparentId = 0;
};
