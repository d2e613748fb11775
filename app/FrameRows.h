#pragma once

#include <QRgb>

#include <cstddef>
#include <cstdint>
#include <span>

// One row of an area's frame to write into a picture: the row's edge pixels as sorted
// 64-pixel words (`index`, `bits`, `count` of them), `line` and `pattern` the picture's
// and the brush's pixels from the first word of the window being written.
struct TFrameRow
{
    QRgb *line;
    const QRgb *pattern;
    const std::uint32_t *index;
    const std::uint64_t *bits;
    std::size_t count;
};

// Rows inside one window of whole words, set from their patterns: pixel p of a row's
// window (p = 64 * (word - firstWord) + bit) gets pattern[p] of the row when its bit is
// set. `head` and `tail` keep the window's first and last words to its pixels; a row's
// words start at or after `firstWord`.
struct TFrameRows
{
    const TFrameRow *rows;
    std::size_t rowCount;
    std::uint32_t firstWord, lastWord;
    std::uint64_t head, tail;

    // Word `i` of `row`: its 64 pixels of the line and of the pattern, and the bits of
    // those to set.
    struct TWord
    {
        QRgb *line;
        const QRgb *pattern;
        std::uint64_t bits;
    };
    TWord word(const TFrameRow &row, std::size_t i) const
    {
        std::uint64_t b = row.bits[i];
        if (row.index[i] == firstWord)
            b &= head;
        if (row.index[i] == lastWord)
            b &= tail;
        const std::size_t p = std::size_t(row.index[i] - firstWord) * 64;
        return {row.line + p, row.pattern + p, b};
    }
};

using TFrameRowsWriter = void (*)(const TFrameRows &);

// The fastest writer this processor runs.
extern const TFrameRowsWriter WriteFrameRows;
// Every writer this processor runs, the plain one first; all write the same pixels.
std::span<const TFrameRowsWriter> FrameRowsWriters();
