#include "ZonepicItems.h"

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
    Update();
    return item;
}

void TZonepicItems::SetItem(qsizetype index, const TZonepicItem &item)
{
    GetItem(index).SetQORArea(item.GetQORArea());
}

void TZonepicItems::Delete(qsizetype index)
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("TZonepicItems::Delete");
    m_items.erase(m_items.begin() + index);
    Update();
}

void TZonepicItems::Clear()
{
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
    Update();
}

qsizetype TZonepicItems::IndexOf(const TZonepicItem *item) const noexcept
{
    const auto it = std::find_if(m_items.begin(), m_items.end(), [item](const auto &p) { return p.get() == item; });
    return it == m_items.end() ? -1 : qsizetype(it - m_items.begin());
}

TZonepicItem *TZonepicItems::FindByAreaId(TQORArea::Id id) const noexcept
{
    if (id == 0)
        return nullptr;
    for (const auto &item : m_items) {
        if (item->areaId() == id && item->GetQORArea())
            return item.get();
    }
    return nullptr;
}

void TZonepicItems::Assign(const TZonepicItems &source)
{
    if (&source == this)
        return;
    BeginUpdate();
    m_items.clear();
    for (const auto &item : source.m_items)
        Add().SetQORArea(item->GetQORArea());
    EndUpdate();
}

void TZonepicItems::EndUpdate()
{
    if (m_updateCount > 0)
        --m_updateCount;
    Update();
}

void TZonepicItems::Update()
{
    if (m_updateCount == 0 && m_owner)
        m_owner->Repaint();
}
