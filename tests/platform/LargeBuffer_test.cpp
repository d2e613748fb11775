/*
 * Checks that tw::allocateLarge returns non-null memory that can be written end to end for sizes
 * from zero to several mebibytes, and that tw::freeLarge releases it and accepts null.
 */
#include "LargeBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

TEST(LargeBuffer, SmallAndLargeBuffersHoldWhatIsWritten)
{
    // The sizes are 0, 1, 4096, 3 MiB (3145728) and one byte past 2 MiB (2097153).
    for (const std::size_t bytes : {std::size_t(0), std::size_t(1), std::size_t(4096), std::size_t(3) << 20,
                                    (std::size_t(2) << 20) + 1}) {
        auto *p = static_cast<std::uint8_t *>(tw::allocateLarge(bytes));
        ASSERT_NE(p, nullptr) << bytes;
        // A zero-byte block must still be non-null, but it is never touched.
        if (bytes > 0) {
            std::memset(p, 0xA5, bytes);
            EXPECT_EQ(p[0], 0xA5) << bytes;
            EXPECT_EQ(p[bytes - 1], 0xA5) << bytes;
        }
        tw::freeLarge(p);
    }
    tw::freeLarge(nullptr);
}
