#pragma once

#include "GraphicItem.h"

#include <memory>
#include <vector>

class TGraphicView;

// The items of a graphic view, in display order. Items keep their address for their
// whole life.
class TGraphicItems
{
public:
    explicit TGraphicItems(TGraphicView *owner = nullptr);
    ~TGraphicItems();
    TGraphicItems(const TGraphicItems &) = delete;
    TGraphicItems &operator=(const TGraphicItems &) = delete;

    TGraphicItem &Add();
    // Adds an item at `index` (clamped to the end).
    TGraphicItem &Insert(qsizetype index);
    TGraphicItem &GetItem(qsizetype index) const { return *m_items.at(std::size_t(index)); }
    // Item `index` takes caption and picture of `item`.
    void SetItem(qsizetype index, const TGraphicItem &item);
    qsizetype Count() const noexcept { return qsizetype(m_items.size()); }
    void Delete(qsizetype index);
    void Clear();
    qsizetype IndexOf(const TGraphicItem *item) const noexcept;
    // Takes over the other collection's captions and pictures.
    void Assign(const TGraphicItems &source);

    // Changes between BeginUpdate and EndUpdate refresh the view once, at the end.
    void BeginUpdate() noexcept { ++m_updateCount; }
    void EndUpdate();
    int UpdateCount() const noexcept { return m_updateCount; }

    // The widest caption is measured again only after a caption changed.
    bool CaptionsChanged() const noexcept { return m_captionsChanged; }
    void CaptionsMeasured() noexcept { m_captionsChanged = false; }

    TGraphicView *Owner() const noexcept { return m_owner; }

private:
    friend class TGraphicItem;
    void Update();
    void CaptionChanged() noexcept { m_captionsChanged = true; }

    TGraphicView *m_owner;
    std::vector<std::unique_ptr<TGraphicItem>> m_items;
    int m_updateCount = 0;
    bool m_captionsChanged = true;
};
