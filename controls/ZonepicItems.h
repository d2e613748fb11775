#pragma once

#include "ZonepicItem.h"

#include <memory>
#include <unordered_map>
#include <vector>

class TZonepicAreaList;

// The rows of an area list, in list order. Items keep their address for their whole
// life, so a pointer handed out in a signal stays valid until the item is deleted. An
// item is found by its area's id, and its place is known, without a walk over the rows.
class TZonepicItems
{
public:
    explicit TZonepicItems(TZonepicAreaList *owner = nullptr);
    ~TZonepicItems();
    TZonepicItems(const TZonepicItems &) = delete;
    TZonepicItems &operator=(const TZonepicItems &) = delete;

    TZonepicItem &Add();
    TZonepicItem &GetItem(qsizetype index) const { return *m_items.at(std::size_t(index)); }
    // Binds item `index` to the area of `item`.
    void SetItem(qsizetype index, const TZonepicItem &item);
    qsizetype Count() const noexcept { return qsizetype(m_items.size()); }
    void Delete(qsizetype index);
    void Clear();
    // Moves the item at `from` to `to`, the others shifting up or down.
    void Move(qsizetype from, qsizetype to);
    qsizetype IndexOf(const TZonepicItem *item) const noexcept;
    // The first item bound to the area with this id, or none.
    TZonepicItem *FindByAreaId(TQORArea::Id id) const noexcept;
    // The first item whose area is selected, or none.
    TZonepicItem *FirstSelected() const noexcept;
    // Takes over the other collection's area bindings.
    void Assign(const TZonepicItems &source);

    // Changes between BeginUpdate and EndUpdate refresh the owner once, at the end.
    void BeginUpdate() noexcept { ++m_updateCount; }
    void EndUpdate();
    int UpdateCount() const noexcept { return m_updateCount; }

    TZonepicAreaList *Owner() const noexcept { return m_owner; }

private:
    friend class TZonepicItem;
    // An item or the collection changed: refreshes the owner unless an update is pending.
    void Update();
    // The item is bound from area `from` to area `to` (0 = none).
    void rebind(TZonepicItem &item, TQORArea::Id from, TQORArea::Id to, TQORAreas *areas);
    void forget(TZonepicItem &item);
    void renumber(qsizetype from, qsizetype to) noexcept;

    TZonepicAreaList *m_owner;
    std::vector<std::unique_ptr<TZonepicItem>> m_items;
    // Items by area id; an area has one row, seldom more.
    std::unordered_multimap<TQORArea::Id, TZonepicItem *> m_byAreaId;
    // The collection every bound item's area belongs to, while there is one.
    QPointer<TQORAreas> m_areas;
    bool m_severalCollections = false;
    int m_updateCount = 0;
};
