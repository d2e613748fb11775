/*
 * Splits a rectangle list into chunks of at most ChunkSize whose storage is shared through
 * aliasing shared_ptrs. build reuses the chunks of a previous list that match at its head and
 * tail, by address or rectangle by rectangle, copies the differing middle into one large block and
 * slices that into chunks. A list built from a collection with nothing matched aliases the
 * collection's own block instead. The other members read the chunks back: copying them out,
 * comparing them with a collection, counting shared blocks, or giving one span when they are
 * contiguous.
 */
#include "RectChunks.h"

#include "LargeBuffer.h"

#include <algorithm>
#include <unordered_set>

namespace {

// The rectangles of a collection, read in place.
struct TItemRects
{
    std::span<const TRectCollectionItem> items;

    std::size_t size() const noexcept { return items.size(); }
    const tw::ExclusiveRect &operator[](std::size_t i) const noexcept { return items[i].rect(); }
};

template <typename Rects>
bool sameAt(std::span<const tw::ExclusiveRect> chunk, const Rects &rects, std::size_t at)
{
    // A chunk reaching past the list's end cannot match.
    if (at + chunk.size() > rects.size())
        return false;
    // A chunk that shares the list's own rectangles there holds them.
    if (chunk.empty() || chunk.data() == &rects[at])
        return true;
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        if (!(chunk[i] == rects[at + i]))
            return false;
    }
    return true;
}

} // namespace

TRectChunks::TRectChunks(const TRectCollection &rects, const TRectChunks *like)
{
    build(TItemRects{rects.items()}, like, rects.sharedRects());
}

TRectChunks::TRectChunks(std::span<const tw::ExclusiveRect> rects, const TRectChunks *like)
{
    build(rects, like);
}

template <typename Rects>
void TRectChunks::build(const Rects &rects, const TRectChunks *like,
                        const std::shared_ptr<const tw::ExclusiveRect[]> &whole)
{
    m_count = rects.size();
    m_chunks.clear();
    std::size_t head = 0; // rectangles covered by shared chunks at the front
    std::size_t headChunks = 0;
    std::vector<Chunk> tail; // shared chunks at the back, last first
    std::size_t tailStart = m_count;
    if (like) {
        // Head: like's chunks are taken from its front while each matches at the running offset.
        // E.g. with chunks of 1000, 1000 and 500 and a list first differing at index 1200, one
        // chunk is kept and head is 1000.
        for (; headChunks < like->m_chunks.size(); ++headChunks) {
            const Chunk &chunk = like->m_chunks[headChunks];
            if (!sameAt(chunk.span(), rects, head))
                break;
            head += chunk.size;
        }
        // Tail: like's chunks are matched from its back against the list's end; the size test
        // keeps the tail from reaching into the head, so no rectangle is covered twice.
        for (std::size_t j = like->m_chunks.size(); j > headChunks; --j) {
            const Chunk &chunk = like->m_chunks[j - 1];
            if (chunk.size > tailStart - head || !sameAt(chunk.span(), rects, tailStart - chunk.size))
                break;
            tailStart -= chunk.size;
            tail.push_back(chunk);
        }
        m_chunks.assign(like->m_chunks.begin(), like->m_chunks.begin() + std::ptrdiff_t(headChunks));
    }
    // The aliasing pointers keep the collection's block alive while each points at its own chunk's
    // first rectangle.
    if (whole && head == 0 && tailStart == m_count) {
        // Nothing in common: the chunks are the collection's own block, held as it is.
        for (std::size_t from = 0; from < m_count; from += ChunkSize)
            m_chunks.push_back({std::shared_ptr<const tw::ExclusiveRect[]>(whole, whole.get() + from),
                                std::min(m_count - from, ChunkSize)});
        return;
    }
    if (tailStart > head) {
        const std::size_t fresh = tailStart - head;
        // One large allocation holds the whole middle; every chunk holds a share of it, so the
        // block is freed with the last chunk.
        std::shared_ptr<tw::ExclusiveRect[]> block(
            static_cast<tw::ExclusiveRect *>(tw::allocateLarge(fresh * sizeof(tw::ExclusiveRect))),
            [](tw::ExclusiveRect *p) { tw::freeLarge(p); });
        for (std::size_t i = 0; i < fresh; ++i)
            new (block.get() + i) tw::ExclusiveRect(rects[head + i]);
        for (std::size_t from = 0; from < fresh; from += ChunkSize) {
            const std::size_t size = std::min(fresh - from, ChunkSize);
            m_chunks.push_back({std::shared_ptr<const tw::ExclusiveRect[]>(block, block.get() + from), size});
        }
    }
    // The tail was gathered back to front, so it is appended reversed.
    m_chunks.insert(m_chunks.end(), tail.rbegin(), tail.rend());
}

std::vector<tw::ExclusiveRect> TRectChunks::flatten() const
{
    std::vector<tw::ExclusiveRect> rects;
    rects.reserve(m_count);
    for (const Chunk &chunk : m_chunks)
        rects.insert(rects.end(), chunk.span().begin(), chunk.span().end());
    return rects;
}

TRectCollection TRectChunks::toCollection() const
{
    TRectCollection rects;
    rects.Reserve(qsizetype(m_count));
    for (const Chunk &chunk : m_chunks)
        rects.append(chunk.span());
    return rects;
}

bool TRectChunks::operator==(const TRectCollection &rects) const
{
    // A different length fails at once; otherwise each chunk is checked at its running offset.
    if (std::size_t(rects.Count()) != m_count)
        return false;
    const TItemRects theirs{rects.items()};
    std::size_t at = 0;
    for (const Chunk &chunk : m_chunks) {
        if (!sameAt(chunk.span(), theirs, at))
            return false;
        at += chunk.size;
    }
    return true;
}

std::size_t TRectChunks::sharedChunks(const TRectChunks &other) const
{
    // Chunks are matched by the address of their first rectangle, so equal rectangles in different
    // blocks do not count as shared.
    std::unordered_set<const tw::ExclusiveRect *> theirs;
    for (const Chunk &chunk : other.m_chunks)
        theirs.insert(chunk.rects.get());
    return std::size_t(std::count_if(m_chunks.begin(), m_chunks.end(),
                                     [&](const Chunk &chunk) { return theirs.contains(chunk.rects.get()); }));
}

bool TRectChunks::sharesEveryChunk(const TRectChunks &other) const noexcept
{
    return m_count == other.m_count
        && std::equal(m_chunks.begin(), m_chunks.end(), other.m_chunks.begin(), other.m_chunks.end(),
                      [](const Chunk &a, const Chunk &b) { return a.rects == b.rects && a.size == b.size; });
}

std::optional<std::span<const tw::ExclusiveRect>> TRectChunks::contiguous() const noexcept
{
    // An empty list counts as contiguous: an empty span.
    if (m_chunks.empty())
        return std::span<const tw::ExclusiveRect>();
    for (std::size_t i = 1; i < m_chunks.size(); ++i) {
        const Chunk &a = m_chunks[i - 1], &b = m_chunks[i];
        // False owner_before both ways means both pointers share ownership of one block; each
        // chunk must also start where the previous one ends.
        const bool sameBlock = !a.rects.owner_before(b.rects) && !b.rects.owner_before(a.rects);
        if (!sameBlock || b.rects.get() != a.rects.get() + a.size)
            return std::nullopt;
    }
    return std::span<const tw::ExclusiveRect>(m_chunks.front().rects.get(), m_count);
}
