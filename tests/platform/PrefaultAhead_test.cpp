#include "PrefaultAhead.h"

#include "LargeBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

std::uint8_t patternAt(std::size_t i)
{
    return std::uint8_t((i * 2654435761u) >> 13);
}

} // namespace

// The helpers race the filling thread over the same pages: whatever either reaches
// first, every byte ends as the filler wrote it.
TEST(PrefaultAhead, ABufferFaultedInAheadHoldsExactlyWhatItsFillerWrote)
{
    constexpr std::size_t bytes = (std::size_t(48) << 20) + 12345;
    auto *const memory = static_cast<std::uint8_t *>(tw::allocateLarge(bytes));
    {
        const tw::TPrefaultAhead prefault(memory, bytes, 3);
        for (std::size_t i = 0; i < bytes; ++i)
            memory[i] = patternAt(i);
    }
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        wrong += memory[i] != patternAt(i);
    EXPECT_EQ(wrong, 0u);
    tw::freeLarge(memory);
}

// Ended before the filler wrote anything (a decoding that failed at once): the
// helpers stop, and the memory is freed after them.
TEST(PrefaultAhead, EndingAtOnceStopsTheHelpersAndLeavesTheMemoryUsable)
{
    for (const std::size_t bytes : {std::size_t(0), std::size_t(100), std::size_t(3) << 20, std::size_t(64) << 20}) {
        auto *const memory = static_cast<std::uint8_t *>(tw::allocateLarge(bytes));
        { const tw::TPrefaultAhead prefault(memory, bytes); }
        if (bytes > 0) {
            std::memset(memory, 0x5A, bytes);
            EXPECT_EQ(memory[bytes - 1], 0x5A) << bytes;
        }
        tw::freeLarge(memory);
    }
    const tw::TPrefaultAhead none(nullptr, std::size_t(64) << 20);
}
