#include "FrameRows.h"

#include <gtest/gtest.h>

#include <QRgb>

#include <array>
#include <cstdint>
#include <vector>

namespace {

constexpr QRgb kUntouched = 0xFF123456;

// Words of every kind the writers tell apart: empty, a pixel or two, just at and past
// each writer's pixel-by-pixel limit (3 and 6), half full, full, and bits at the ends.
constexpr std::array<std::uint64_t, 12> kWordKinds = {
    0,
    std::uint64_t(1) << 63,
    0x8000000000000001,
    0x0000000100010001,
    0x0000100000100101,
    0x0101010000010101,
    0x0101010100010101,
    0x00FF00FF00FF00FF,
    0xF0F0F0F0F0F0F0F0,
    0xAAAAAAAAAAAAAAAA,
    ~std::uint64_t(0),
    0x7FFFFFFFFFFFFFFE,
};

struct Row
{
    std::vector<std::uint32_t> index;
    std::vector<std::uint64_t> bits;
};

} // namespace

// Every writer the processor runs (the plain one, and those with wide stores) sets a
// pixel of the window from the pattern exactly when its bit is set, and leaves every
// other pixel alone: words before the window's first pixel and after its last, words
// after the window, rows that start inside it, and a window of one word.
TEST(FrameRows, EveryWriterSetsThePatternOnTheSetBitsInsideTheWindowOnly)
{
    struct Window
    {
        const char *name;
        std::uint32_t firstWord, lastWord;
        int firstPixel, lastPixel; // of the first and the last word
    };
    const Window windows[] = {
        {"whole words", 4, 9, 0, 63},
        {"cut at both ends", 4, 9, 13, 40},
        {"one word, cut", 6, 6, 5, 58},
    };
    // Rows of the frame: every kind of word at several places, some past the window.
    std::vector<Row> rows;
    for (std::size_t shift = 0; shift < kWordKinds.size(); ++shift) {
        Row row;
        for (std::uint32_t word = 4 + std::uint32_t(shift % 3); word < 14; word += 1 + std::uint32_t(shift % 2)) {
            row.index.push_back(word);
            row.bits.push_back(kWordKinds[(shift + word) % kWordKinds.size()]);
        }
        rows.push_back(row);
    }
    const std::span<const TFrameRowsWriter> writers = FrameRowsWriters();
    ASSERT_FALSE(writers.empty());
    EXPECT_EQ(writers.back(), WriteFrameRows);
    for (const Window &window : windows) {
        SCOPED_TRACE(window.name);
        const int width = int(window.lastWord - window.firstWord + 1) * 64;
        std::vector<QRgb> pattern(std::size_t(width) * rows.size());
        for (std::size_t p = 0; p < pattern.size(); ++p)
            pattern[p] = qRgb(int(p * 7 % 256), int(p * 13 % 256), int(p % 251));
        // What must come out, pixel by pixel.
        std::vector<QRgb> expected(pattern.size(), kUntouched);
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t i = 0; i < rows[r].index.size(); ++i) {
                const std::uint32_t word = rows[r].index[i];
                if (word < window.firstWord || word > window.lastWord)
                    continue;
                for (int bit = 0; bit < 64; ++bit) {
                    const int x = int(word - window.firstWord) * 64 + bit;
                    const bool inside = x >= window.firstPixel && x <= width - 64 + window.lastPixel;
                    if (inside && (rows[r].bits[i] >> bit & 1))
                        expected[r * std::size_t(width) + std::size_t(x)] = pattern[r * std::size_t(width) + std::size_t(x)];
                }
            }
        for (std::size_t n = 0; n < writers.size(); ++n) {
            SCOPED_TRACE(testing::Message() << "writer " << n << " of " << writers.size());
            std::vector<QRgb> picture(pattern.size(), kUntouched);
            std::vector<TFrameRow> frameRows;
            for (std::size_t r = 0; r < rows.size(); ++r) {
                // A row's words start at the window's first word or later, as the painter hands them.
                std::size_t from = 0;
                while (from < rows[r].index.size() && rows[r].index[from] < window.firstWord)
                    ++from;
                frameRows.push_back({picture.data() + r * std::size_t(width), pattern.data() + r * std::size_t(width),
                                     rows[r].index.data() + from, rows[r].bits.data() + from,
                                     rows[r].index.size() - from});
            }
            TFrameRows w{};
            w.rows = frameRows.data();
            w.rowCount = frameRows.size();
            w.firstWord = window.firstWord;
            w.lastWord = window.lastWord;
            w.head = ~std::uint64_t(0) << window.firstPixel;
            w.tail = ~std::uint64_t(0) >> (63 - window.lastPixel);
            writers[n](w);
            for (std::size_t p = 0; p < picture.size(); ++p)
                ASSERT_EQ(picture[p], expected[p]) << "row " << p / std::size_t(width) << ", pixel "
                                                   << p % std::size_t(width);
        }
    }
}
