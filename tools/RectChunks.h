#pragma once

#include "RectCollection.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// An area's rectangle list kept for undo: immutable chunks that consecutive lists of
// the same area share where they agree, so that a thousand small edits of a large area
// cost what they change, not a thousand copies of the whole list.
class TRectChunks
{
public:
    // About 16 KB of rectangles per chunk.
    static constexpr std::size_t ChunkSize = 1000;

    TRectChunks() = default;
    // The list `rects`, reusing the chunks of `like` that hold exactly the same
    // rectangles at its head and at its tail. A collection's rectangles are shared with
    // it, not copied, where none of them is `like`'s.
    explicit TRectChunks(std::span<const tw::ExclusiveRect> rects, const TRectChunks *like = nullptr);
    explicit TRectChunks(const TRectCollection &rects, const TRectChunks *like = nullptr);

    std::size_t Count() const noexcept { return m_count; }
    std::vector<tw::ExclusiveRect> flatten() const;
    // The rectangles in place when the chunks lie one after another in one block (a
    // list taken whole from a collection, or with nothing shared); none otherwise.
    std::optional<std::span<const tw::ExclusiveRect>> contiguous() const noexcept;
    TRectCollection toCollection() const;
    bool operator==(const TRectCollection &rects) const;

    // Chunks held, and those this list shares with `other` (for tests and benchmarks).
    std::size_t chunkCount() const noexcept { return m_chunks.size(); }
    std::size_t sharedChunks(const TRectChunks &other) const;
    // Whether both lists are made of the very same chunks in the same order.
    bool sharesEveryChunk(const TRectChunks &other) const noexcept;

private:
    // A run of rectangles in a block that the chunks made together share, so that a
    // list of millions takes one allocation of large memory, not thousands.
    struct Chunk
    {
        std::shared_ptr<const tw::ExclusiveRect[]> rects;
        std::size_t size = 0;

        std::span<const tw::ExclusiveRect> span() const noexcept { return {rects.get(), size}; }
    };
    // `whole`, when given, holds the same rectangles as `rects`: a list that shares
    // nothing with `like` then takes its chunks from it instead of copying them.
    template <typename Rects>
    void build(const Rects &rects, const TRectChunks *like,
               const std::shared_ptr<const tw::ExclusiveRect[]> &whole = nullptr);

    std::vector<Chunk> m_chunks;
    std::size_t m_count = 0;
};
