#pragma once

#include "LargeBuffer.h"
#include "Regions.h"

#include <QRegion>
#include <QSize>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tw::document {
class TByteReader;
class TByteWriter;
} // namespace tw::document

// One rectangle of an area in picture pixels, right and bottom exclusive.
class TRectCollectionItem
{
public:
    TRectCollectionItem() = default;
    explicit TRectCollectionItem(const tw::ExclusiveRect &rect) noexcept : m_rect(rect) {}

    std::int32_t GetLeft() const noexcept { return m_rect.left; }
    std::int32_t GetTop() const noexcept { return m_rect.top; }
    // 64-bit: a file may hold edges at both ends of the 32-bit range.
    std::int64_t GetWidth() const noexcept { return std::int64_t(m_rect.right) - m_rect.left; }
    std::int64_t GetHeight() const noexcept { return std::int64_t(m_rect.bottom) - m_rect.top; }
    // The opposite edge stays put.
    void SetLeft(std::int32_t value) noexcept { m_rect.left = value; }
    void SetTop(std::int32_t value) noexcept { m_rect.top = value; }
    // Move the right or bottom edge; a result outside the 32-bit range saturates.
    void SetWidth(std::int64_t width) noexcept;
    void SetHeight(std::int64_t height) noexcept;

    const tw::ExclusiveRect &rect() const noexcept { return m_rect; }
    void setRect(const tw::ExclusiveRect &rect) noexcept { m_rect = rect; }

    // 16 bytes: Left, Top, Right, Bottom. Read rectangles are normalised.
    void LoadFromStream(tw::document::TByteReader &stream);
    void SaveToStream(tw::document::TByteWriter &stream) const;

    friend bool operator==(const TRectCollectionItem &, const TRectCollectionItem &) = default;

private:
    tw::ExclusiveRect m_rect;
};

// An area's rectangles in insertion order. Items are values; copies share them until
// one is changed, so that an undo step or a change record taking the rectangles of a
// large area costs nothing. The reference that Add() and GetItem() return is valid until
// the collection next grows or is copied.
class TRectCollection
{
public:
    TRectCollectionItem &Add();
    TRectCollectionItem &GetItem(qsizetype i) { return writable().at(std::size_t(i)); }
    const TRectCollectionItem &GetItem(qsizetype i) const;
    void SetItem(qsizetype i, const TRectCollectionItem &item) { writable().at(std::size_t(i)) = item; }
    qsizetype Count() const noexcept { return m_items ? qsizetype(m_items->size()) : 0; }
    void Clear() noexcept { m_items.reset(); }
    // Room for `count` items without reallocating.
    void Reserve(qsizetype count) { writable().reserve(std::size_t(std::max<qsizetype>(count, 0))); }

    // Index of the first item with all four edges equal, -1 when none.
    qsizetype IndexOf(const tw::ExclusiveRect &rect) const noexcept;
    const TRectCollectionItem *Find(const tw::ExclusiveRect &rect) const noexcept;

    // A count, then that many rectangles, appended (the collection is not cleared).
    void LoadFromStream(tw::document::TByteReader &stream);
    void SaveToStream(tw::document::TByteWriter &stream) const;

    // Sum of Width x Height in square pixels; overlapping rectangles count twice.
    std::int64_t CalculateArea() const noexcept;

    // The union of the rectangles.
    QRegion toRegion() const;
    // The union of the parts of the rectangles inside (0, 0, picture); every rectangle
    // when the size is empty. `clipped`, when given, tells whether some rectangle
    // reached outside.
    QRegion regionInside(const QSize &picture, bool *clipped = nullptr) const;
    // Appending the rectangles of a region, or of a list.
    void appendRegion(const QRegion &region);
    void append(std::span<const tw::ExclusiveRect> rects);

    std::vector<tw::ExclusiveRect> rects() const;
    // The items in order, without copying them.
    std::span<const TRectCollectionItem> items() const noexcept;
    // The rectangles in order as a block shared with the collection, without copying
    // them: the collection copies its items before it next changes while the block is
    // held. Null when empty.
    std::shared_ptr<const tw::ExclusiveRect[]> sharedRects() const;

    friend bool operator==(const TRectCollection &a, const TRectCollection &b) noexcept;

private:
    // Large memory: a speckled area has millions of rectangles.
    using Items = std::vector<TRectCollectionItem, tw::TLargeAllocator<TRectCollectionItem>>;
    // The items, copied first when shared.
    Items &writable();

    std::shared_ptr<Items> m_items; // null when empty
};
