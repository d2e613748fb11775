/*
 * Owns the items through unique_ptr in list order, so item addresses stay fixed. Every add,
 * delete, move and rebind keeps each item's index and a multimap from area id to items up to date.
 * It also records whether all bound areas come from one TQORAreas collection; while they do,
 * FirstSelected asks that collection for its selected areas instead of walking every row. Each
 * change calls Update, which makes the owning list forget its rows and, outside a
 * BeginUpdate/EndUpdate bracket, repaint.
 */
#include "ZonepicItems.h"

#include "QORAreas.h"
#include "ZonepicAreaList.h"

#include <algorithm>
#include <stdexcept>

TZonepicItems::TZonepicItems(TZonepicAreaList *owner)
    : m_owner(owner)
{
}

TZonepicItems::~TZonepicItems() = default;

TZonepicItem &TZonepicItems::Add()
{
    m_items.push_back(std::unique_ptr<TZonepicItem>(new TZonepicItem(this)));
    TZonepicItem &item = *m_items.back();
    item.m_index = Count() - 1;
    Update();
    return item;
}

void TZonepicItems::rebind(TZonepicItem &item, TQORArea::Id from, TQORArea::Id to, TQORAreas *areas)
{
    // The first bound collection is remembered. Once a different one appears, m_severalCollections
    // stays set until Clear or Assign.
    if (areas) {
        if (!m_areas && !m_severalCollections)
            m_areas = areas;
        else if (m_areas != areas)
            m_severalCollections = true;
    }
    // Same id with possibly another collection: only the collection tracking above changes,
    // because the map entry is already right.
    if (from == to)
        return;
    forget(item);
    if (to != 0)
        m_byAreaId.emplace(to, &item);
}

TZonepicItem *TZonepicItems::FirstSelected() const noexcept
{
    if (!m_severalCollections) {
        if (!m_areas)
            return nullptr;
        // The selected areas are few: their rows are looked up, not every row walked.
        TZonepicItem *first = nullptr;
        for (const TQORArea *area : m_areas->SelectedAreas()) {
            TZonepicItem *item = FindByAreaId(area->id());
            // Comparing indexes picks the top-most row, the same one the row walk below would
            // find. For example, selected areas on rows 4 and 1 give row 1.
            if (item && (!first || item->m_index < first->m_index))
                first = item;
        }
        return first;
    }
    for (const auto &item : m_items) {
        if (const TQORArea *area = item->GetQORArea(); area && area->GetSelected())
            return item.get();
    }
    return nullptr;
}

void TZonepicItems::forget(TZonepicItem &item)
{
    if (item.m_areaId == 0)
        return;
    auto [first, last] = m_byAreaId.equal_range(item.m_areaId);
    for (auto it = first; it != last; ++it) {
        // Only this item's entry is removed; other rows bound to the same area keep theirs.
        if (it->second == &item) {
            m_byAreaId.erase(it);
            return;
        }
    }
}

void TZonepicItems::renumber(qsizetype from, qsizetype to) noexcept
{
    for (qsizetype i = from; i < to; ++i)
        m_items[std::size_t(i)]->m_index = i;
}

void TZonepicItems::SetItem(qsizetype index, const TZonepicItem &item)
{
    GetItem(index).SetQORArea(item.GetQORArea());
}

void TZonepicItems::Delete(qsizetype index)
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("TZonepicItems::Delete");
    forget(*m_items[std::size_t(index)]);
    m_items.erase(m_items.begin() + index);
    // Later items shift down by one. Deleting index 2 of 5 leaves 4 items, and indexes 2 and 3 are
    // renumbered.
    renumber(index, Count());
    Update();
}

void TZonepicItems::Clear()
{
    m_byAreaId.clear();
    m_areas.clear();
    m_severalCollections = false;
    m_items.clear();
    Update();
}

void TZonepicItems::Move(qsizetype from, qsizetype to)
{
    if (from < 0 || from >= Count() || to < 0 || to >= Count())
        throw std::out_of_range("TZonepicItems::Move");
    if (from == to)
        return;
    auto item = std::move(m_items[std::size_t(from)]);
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, std::move(item));
    // Only the span between the two positions changes place; moving 1 to 4 renumbers indexes 1
    // through 4.
    renumber(std::min(from, to), std::max(from, to) + 1);
    Update();
}

qsizetype TZonepicItems::IndexOf(const TZonepicItem *item) const noexcept
{
    // The stored index is trusted only for items of this collection.
    if (!item || item->m_collection != this)
        return -1;
    return item->m_index;
}

TZonepicItem *TZonepicItems::FindByAreaId(TQORArea::Id id) const noexcept
{
    if (id == 0)
        return nullptr;
    TZonepicItem *first = nullptr;
    auto [from, to] = m_byAreaId.equal_range(id);
    for (auto it = from; it != to; ++it) {
        TZonepicItem *item = it->second;
        // Entries whose area no longer resolves are skipped, so a stale binding never wins over a
        // live one.
        if (item->GetQORArea() && (!first || item->m_index < first->m_index))
            first = item;
    }
    return first;
}

void TZonepicItems::Assign(const TZonepicItems &source)
{
    if (&source == this)
        return;
    // The Add and SetQORArea calls below still forget the rows, but the owner repaints once, in
    // EndUpdate.
    BeginUpdate();
    m_byAreaId.clear();
    m_areas.clear();
    m_severalCollections = false;
    m_items.clear();
    for (const auto &item : source.m_items)
        Add().SetQORArea(item->GetQORArea());
    EndUpdate();
}

void TZonepicItems::EndUpdate()
{
    // Guarded so an unbalanced EndUpdate cannot go negative. Update still runs while nested,
    // though then it only forgets rows.
    if (m_updateCount > 0)
        --m_updateCount;
    Update();
}

void TZonepicItems::Update()
{
    // Rows are forgotten even during an update, so the list never hits a row of a changed
    // collection.
    if (m_owner)
        m_owner->forgetRows();
    if (m_updateCount == 0 && m_owner)
        m_owner->Repaint();
}
