#include "RectChunks.h"

#include <algorithm>
#include <unordered_set>

namespace {

using Chunk = std::vector<tw::ExclusiveRect>;

bool sameAt(const Chunk &chunk, std::span<const tw::ExclusiveRect> rects, std::size_t at)
{
    return at + chunk.size() <= rects.size() && std::equal(chunk.begin(), chunk.end(), rects.begin() + std::ptrdiff_t(at));
}

} // namespace

TRectChunks::TRectChunks(const TRectCollection &rects, const TRectChunks *like)
    : TRectChunks(std::span<const tw::ExclusiveRect>(rects.rects()), like)
{
}

TRectChunks::TRectChunks(std::span<const tw::ExclusiveRect> rects, const TRectChunks *like)
    : m_count(rects.size())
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
        for (std::size_t j = like->m_chunks.size(); j > headChunks; --j) {
            const auto &chunk = like->m_chunks[j - 1];
            if (chunk->size() > tailStart - head || !sameAt(*chunk, rects, tailStart - chunk->size()))
                break;
            tailStart -= chunk->size();
            tail.push_back(chunk);
        }
        m_chunks.assign(like->m_chunks.begin(), like->m_chunks.begin() + std::ptrdiff_t(headChunks));
    }
    for (std::size_t from = head; from < tailStart; from += ChunkSize) {
        const std::size_t to = std::min(tailStart, from + ChunkSize);
        m_chunks.push_back(std::make_shared<const Chunk>(rects.begin() + std::ptrdiff_t(from),
                                                         rects.begin() + std::ptrdiff_t(to)));
    }
    m_chunks.insert(m_chunks.end(), tail.rbegin(), tail.rend());
}

std::vector<tw::ExclusiveRect> TRectChunks::flatten() const
{
    std::vector<tw::ExclusiveRect> rects;
    rects.reserve(m_count);
    for (const auto &chunk : m_chunks)
        rects.insert(rects.end(), chunk->begin(), chunk->end());
    return rects;
}

TRectCollection TRectChunks::toCollection() const
{
    TRectCollection rects;
    rects.Reserve(qsizetype(m_count));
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
    const std::vector<tw::ExclusiveRect> theirs = rects.rects();
    std::size_t at = 0;
    for (const auto &chunk : m_chunks) {
        if (!sameAt(*chunk, theirs, at))
            return false;
        at += chunk->size();
    }
    return true;
}

std::size_t TRectChunks::sharedChunks(const TRectChunks &other) const
{
    std::unordered_set<const Chunk *> theirs;
    for (const auto &chunk : other.m_chunks)
        theirs.insert(chunk.get());
    return std::size_t(std::count_if(m_chunks.begin(), m_chunks.end(),
                                     [&](const auto &chunk) { return theirs.contains(chunk.get()); }));
}
