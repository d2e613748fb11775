/*
 * Owns its items through unique_ptr, so inserting or deleting never moves an item. Each structural
 * change flags the captions for measuring again and calls Update, which reaches the owner's
 * ItemsChanged only when no BeginUpdate is open.
 */
#include "GraphicItems.h"

#include "GraphicView.h"

#include <algorithm>

TGraphicItems::TGraphicItems(TGraphicView *owner)
    : m_owner(owner)
{
}

TGraphicItems::~TGraphicItems() = default;

TGraphicItem &TGraphicItems::Add()
{
    return Insert(Count());
}

TGraphicItem &TGraphicItems::Insert(qsizetype index)
{
    // For example, index 10 among 3 items appends at 3, and -2 inserts at 0.
    index = std::clamp<qsizetype>(index, 0, Count());
    auto item = std::unique_ptr<TGraphicItem>(new TGraphicItem(this));
    TGraphicItem &ref = *item;
    m_items.insert(m_items.begin() + index, std::move(item));
    CaptionChanged();
    Update();
    return ref;
}

void TGraphicItems::SetItem(qsizetype index, const TGraphicItem &item)
{
    GetItem(index).Assign(item);
}

void TGraphicItems::Delete(qsizetype index)
{
    m_items.erase(m_items.begin() + index);
    CaptionChanged();
    Update();
}

void TGraphicItems::Clear()
{
    m_items.clear();
    CaptionChanged();
    Update();
}

qsizetype TGraphicItems::IndexOf(const TGraphicItem *item) const noexcept
{
    const auto it = std::find_if(m_items.begin(), m_items.end(), [item](const auto &p) { return p.get() == item; });
    return it == m_items.end() ? -1 : qsizetype(it - m_items.begin());
}

void TGraphicItems::Assign(const TGraphicItems &source)
{
    if (&source == this)
        return;
    // Adding each copied item would otherwise relayout the view once per item; here it relayouts
    // once, at EndUpdate.
    BeginUpdate();
    m_items.clear();
    for (const auto &item : source.m_items)
        Add().Assign(*item);
    EndUpdate();
}

void TGraphicItems::EndUpdate()
{
    // Never goes below zero. Update refreshes only when the count has reached zero.
    if (m_updateCount > 0)
        --m_updateCount;
    Update();
}

void TGraphicItems::Update()
{
    if (m_updateCount == 0 && m_owner)
        m_owner->ItemsChanged();
}
