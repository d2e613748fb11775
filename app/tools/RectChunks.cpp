/*
 * Holds a rectangle list as a sequence of shared, read-only chunks, so that successive undo states
 * can point at the same chunks instead of keeping copies. The constructor reuses a reference
 * list's chunks that match at the same place, first from the front and then from the back, and
 * copies only the middle into new chunks of at most ChunkSize rectangles. toCollection flattens
 * the chunks back into a list. operator== compares chunk by chunk, and sharedChunks counts chunks
 * held by both lists.
 */
#include "RectChunks.h"

#include <algorithm>
#include <unordered_set>

namespace {

using Chunk = std::vector<tw::ExclusiveRect>;

bool sameAt(const Chunk &chunk, const TRectCollection &rects, std::size_t at)
{
    // A chunk that would run past the end of rects never matches, which also keeps GetItem within
    // range.
    if (at + chunk.size() > std::size_t(rects.Count()))
        return false;
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        if (!(rects.GetItem(qsizetype(at + i)).rect() == chunk[i]))
            return false;
    }
    return true;
}

// Copies rects[from, to) into a new chunk; from == to gives an empty chunk.
std::shared_ptr<const Chunk> copyRange(const TRectCollection &rects, std::size_t from, std::size_t to)
{
    auto chunk = std::make_shared<Chunk>();
    chunk->reserve(to - from);
    for (std::size_t i = from; i < to; ++i)
        chunk->push_back(rects.GetItem(qsizetype(i)).rect());
    return chunk;
}

} // namespace

TRectChunks::TRectChunks(const TRectCollection &rects, const TRectChunks *like)
    : m_count(std::size_t(rects.Count()))
{
    std::size_t head = 0; // rectangles covered by shared chunks at the front
    std::size_t headChunks = 0;
    std::vector<std::shared_ptr<const Chunk>> tail; // shared chunks at the back, last first
    std::size_t tailStart = m_count;
    if (like) {
        for (; headChunks < like->m_chunks.size(); ++headChunks) {
            const auto &chunk = like->m_chunks[headChunks];
            if (!sameAt(*chunk, rects, head))
                break;
            head += chunk->size();
        }
        // Matches from the last chunk backwards, stopping at the chunks already used at the front.
        for (std::size_t j = like->m_chunks.size(); j > headChunks; --j) {
            const auto &chunk = like->m_chunks[j - 1];
            // The size test keeps the tail off the rectangles the head already covers: with 10
            // rectangles and a head of 4, a 7-rectangle chunk at the back fails because 7 > 10 -
            // 4.
            if (chunk->size() > tailStart - head || !sameAt(*chunk, rects, tailStart - chunk->size()))
                break;
            tailStart -= chunk->size();
            tail.push_back(chunk);
        }
        // The head chunks are the reference's own pointers, so they are shared, not copied.
        m_chunks.assign(like->m_chunks.begin(), like->m_chunks.begin() + std::ptrdiff_t(headChunks));
    }
    // Only [head, tailStart) is copied; when head reaches tailStart, no new chunk is made.
    for (std::size_t from = head; from < tailStart; from += ChunkSize)
        m_chunks.push_back(copyRange(rects, from, std::min(tailStart, from + ChunkSize)));
    // The tail was collected last first, so it is appended in reverse to restore the order.
    m_chunks.insert(m_chunks.end(), tail.rbegin(), tail.rend());
}

TRectCollection TRectChunks::toCollection() const
{
    TRectCollection rects;
    for (const auto &chunk : m_chunks) {
        for (const tw::ExclusiveRect &rect : *chunk)
            rects.Add().setRect(rect);
    }
    return rects;
}

bool TRectChunks::operator==(const TRectCollection &rects) const
{
    if (std::size_t(rects.Count()) != m_count)
        return false;
    std::size_t at = 0;
    for (const auto &chunk : m_chunks) {
        if (!sameAt(*chunk, rects, at))
            return false;
        at += chunk->size();
    }
    return true;
}

std::size_t TRectChunks::sharedChunks(const TRectChunks &other) const
{
    // Chunks are compared by address, so equal contents in separate chunks do not count as shared.
    std::unordered_set<const Chunk *> theirs;
    for (const auto &chunk : other.m_chunks)
        theirs.insert(chunk.get());
    return std::size_t(std::count_if(m_chunks.begin(), m_chunks.end(),
                                     [&](const auto &chunk) { return theirs.contains(chunk.get()); }));
}
