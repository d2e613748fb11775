/*
 * Stores rectangles with exclusive right and bottom edges, as items in one vector held by shared
 * pointer, copied on write. Every changing method goes through writable(), which copies the vector
 * first while another collection or a block from sharedRects still holds it. Items are read and
 * written as 16-byte records of four 32-bit edges and normalised on reading. The collection turns
 * into a QRegion through the tw rectangle helpers, optionally clipped to a picture, and back from
 * a region or a list.
 */
#include "RectCollection.h"

#include <type_traits>

#include "ByteStream.h"

#include <QtEndian>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

// Clamps a 64-bit value into the 32-bit range instead of letting it wrap.
std::int32_t saturate(std::int64_t v) noexcept
{
    return std::int32_t(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

constexpr qsizetype kRectBytes = 16;

} // namespace

void TRectCollectionItem::SetWidth(std::int64_t width) noexcept
{
    // Example: left 10 with width 2^31 gives 10 + 2147483648, which saturates to INT32_MAX, so
    // GetWidth then reads 2147483637, not the width asked for.
    if (width != GetWidth())
        m_rect.right = saturate(std::int64_t(m_rect.left) + width);
}

void TRectCollectionItem::SetHeight(std::int64_t height) noexcept
{
    if (height != GetHeight())
        m_rect.bottom = saturate(std::int64_t(m_rect.top) + height);
}

void TRectCollectionItem::LoadFromStream(tw::document::TByteReader &stream)
{
    const QByteArrayView bytes = stream.readBytes(kRectBytes);
    using tw::document::int32At;
    // Normalised so that left <= right and top <= bottom; widths and heights read from a file are
    // never negative.
    m_rect = tw::normalized({int32At(bytes.data()), int32At(bytes.data() + 4), int32At(bytes.data() + 8),
                             int32At(bytes.data() + 12)});
}

void TRectCollectionItem::SaveToStream(tw::document::TByteWriter &stream) const
{
    stream.writeInt32(m_rect.left);
    stream.writeInt32(m_rect.top);
    stream.writeInt32(m_rect.right);
    stream.writeInt32(m_rect.bottom);
}

TRectCollection::Items &TRectCollection::writable()
{
    // Holding a block from sharedRects also raises the use count, so a held block forces a copy
    // before the first change.
    if (!m_items)
        m_items = std::make_shared<Items>();
    else if (m_items.use_count() > 1)
        m_items = std::make_shared<Items>(*m_items);
    return *m_items;
}

std::span<const TRectCollectionItem> TRectCollection::items() const noexcept
{
    if (!m_items)
        return {};
    return std::span<const TRectCollectionItem>(m_items->data(), m_items->size());
}

std::shared_ptr<const tw::ExclusiveRect[]> TRectCollection::sharedRects() const
{
    // Checked at compile time so the reinterpret_cast below is only built when an item and a
    // rectangle have the same layout.
    static_assert(std::is_standard_layout_v<TRectCollectionItem>
                  && sizeof(TRectCollectionItem) == sizeof(tw::ExclusiveRect));
    if (!m_items || m_items->empty())
        return nullptr;
    // An item is its rectangle (its only member, first in a standard-layout class).
    return std::shared_ptr<const tw::ExclusiveRect[]>(m_items,
                                                      reinterpret_cast<const tw::ExclusiveRect *>(m_items->data()));
}

bool operator==(const TRectCollection &a, const TRectCollection &b) noexcept
{
    const std::span<const TRectCollectionItem> x = a.items(), y = b.items();
    // Two collections sharing one vector, or both empty with null data, are equal by size alone;
    // otherwise items are compared one by one.
    return x.data() == y.data() ? x.size() == y.size() : std::equal(x.begin(), x.end(), y.begin(), y.end());
}

const TRectCollectionItem &TRectCollection::GetItem(qsizetype i) const
{
    // An empty collection has Count 0, so every index throws before m_items, possibly null, is
    // used.
    if (i < 0 || i >= Count())
        throw std::out_of_range("TRectCollection::GetItem");
    return (*m_items)[std::size_t(i)];
}

TRectCollectionItem &TRectCollection::Add()
{
    return writable().emplace_back();
}

qsizetype TRectCollection::IndexOf(const tw::ExclusiveRect &rect) const noexcept
{
    const std::span<const TRectCollectionItem> all = items();
    const auto it = std::find_if(all.begin(), all.end(), [&](const TRectCollectionItem &item) { return item.rect() == rect; });
    return it == all.end() ? -1 : qsizetype(it - all.begin());
}

const TRectCollectionItem *TRectCollection::Find(const tw::ExclusiveRect &rect) const noexcept
{
    const qsizetype i = IndexOf(rect);
    // The pointer is into the shared items and is valid only until the collection next changes.
    return i < 0 ? nullptr : &items()[std::size_t(i)];
}

void TRectCollection::LoadFromStream(tw::document::TByteReader &stream)
{
    // Rectangles are appended to those already present; the count is read with the record size of
    // 16 bytes per rectangle.
    const qsizetype count = stream.readCount(kRectBytes);
    // One block, read in one tight pass: a document may hold tens of millions of
    // rectangles, and a call or two per edge would cost more than reading the file.
    const char *bytes = stream.readBytes(count * kRectBytes).data();
    Items &all = writable();
    all.reserve(all.size() + std::size_t(count));
    // The edges are read in file order left, top, right, bottom, each as a little-endian 32-bit
    // integer.
    for (qsizetype i = 0; i < count; ++i, bytes += kRectBytes) {
        const tw::ExclusiveRect r{qFromLittleEndian<std::int32_t>(bytes), qFromLittleEndian<std::int32_t>(bytes + 4),
                                  qFromLittleEndian<std::int32_t>(bytes + 8),
                                  qFromLittleEndian<std::int32_t>(bytes + 12)};
        // Normalised as each item reads itself.
        all.emplace_back(tw::ExclusiveRect{std::min(r.left, r.right), std::min(r.top, r.bottom),
                                           std::max(r.left, r.right), std::max(r.top, r.bottom)});
    }
}

void TRectCollection::SaveToStream(tw::document::TByteWriter &stream) const
{
    const std::span<const TRectCollectionItem> all = items();
    // The count is written first, then each rectangle's 16 bytes, matching what LoadFromStream
    // reads.
    stream.writeInt32(std::int32_t(all.size()));
    for (const TRectCollectionItem &item : all)
        item.SaveToStream(stream);
}

std::int64_t TRectCollection::CalculateArea() const noexcept
{
    // One product of two 32-bit spans can exceed int64 on a hostile file; sum wider
    // and saturate instead of wrapping.
    __int128 sum = 0;
    for (const TRectCollectionItem &item : items())
        sum += __int128(item.GetWidth()) * item.GetHeight();
    // Normalised items give non-negative products, but SetLeft or setRect can leave a negative
    // width, so the sum is also clamped below.
    constexpr std::int64_t hi = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t lo = std::numeric_limits<std::int64_t>::min();
    return sum > hi ? hi : sum < lo ? lo : std::int64_t(sum);
}

std::vector<tw::ExclusiveRect> TRectCollection::rects() const
{
    std::vector<tw::ExclusiveRect> out;
    out.reserve(std::size_t(Count()));
    for (const TRectCollectionItem &item : items())
        out.push_back(item.rect());
    return out;
}

QRegion TRectCollection::toRegion() const
{
    std::vector<QRect, tw::TLargeAllocator<QRect>> all;
    all.reserve(std::size_t(Count()));
    for (const TRectCollectionItem &item : items())
        all.push_back(tw::toQRect(tw::normalized(item.rect())));
    return tw::regionFromRects(std::span<const QRect>(all.data(), all.size()));
}

QRegion TRectCollection::regionInside(const QSize &picture, bool *clipped) const
{
    if (clipped)
        *clipped = false;
    // An empty picture size means no clipping, and clipped stays false.
    if (picture.isEmpty())
        return toRegion();
    std::vector<QRect, tw::TLargeAllocator<QRect>> inside;
    inside.reserve(std::size_t(Count()));
    bool cut = false;
    for (const TRectCollectionItem &item : items()) {
        tw::ExclusiveRect r = tw::normalized(item.rect());
        // Only a rectangle of non-zero area reaching outside sets the flag; a zero-area one never
        // does.
        cut = cut || ((r.left < 0 || r.top < 0 || r.right > picture.width() || r.bottom > picture.height())
                      && r.right > r.left && r.bottom > r.top);
        r.left = std::max(r.left, 0);
        r.top = std::max(r.top, 0);
        // Example: picture 100x50 and rectangle (90, 40, 120, 60) become (90, 40, 100, 50) and set
        // the flag; (200, 0, 210, 10) ends with right 100 < left 200 and is dropped as empty.
        r.right = std::min(r.right, picture.width());
        r.bottom = std::min(r.bottom, picture.height());
        const QRect q = tw::toQRect(r);
        if (!q.isEmpty())
            inside.push_back(q);
    }
    if (clipped)
        *clipped = cut;
    return tw::regionFromRects(std::span<const QRect>(inside.data(), inside.size()));
}

void TRectCollection::appendRegion(const QRegion &region)
{
    Items &all = writable();
    all.reserve(all.size() + std::size_t(region.rectCount()));
    for (const QRect &r : region)
        all.emplace_back(tw::toExclusiveRect(r));
}

void TRectCollection::append(std::span<const tw::ExclusiveRect> rects)
{
    Items &all = writable();
    all.reserve(all.size() + rects.size());
    for (const tw::ExclusiveRect &r : rects)
        all.emplace_back(r);
}
