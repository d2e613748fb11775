/*
 * Checks tw::checkedTrunc and checkedRound, which convert a double to an integer type and return
 * no value when the result would not fit or the input is NaN or infinite.
 */
#include "CheckedNumeric.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// An input with its expected truncated and rounded results, nullopt meaning the conversion is
// refused.
struct Case
{
    double value;
    std::optional<int> trunc;
    std::optional<int> round;
};

TEST(CheckedNumeric, Int32Table)
{
    // Near the int range the two diverge: 2147483647.6 truncates to 2147483647 but rounds to
    // 2147483648, which is out of range, and -2147483648.7 likewise rounds to -2147483649. Halves
    // round away from zero, as 2.5 to 3 and -2.5 to -3 show.
    const Case cases[] = {
        {0.0, 0, 0},
        {2.5, 2, 3},
        {-2.5, -2, -3},
        {-0.4, 0, 0},
        {2147483647.0, 2147483647, 2147483647},
        {2147483647.4, 2147483647, 2147483647},
        {2147483647.6, 2147483647, std::nullopt},
        {2147483648.0, std::nullopt, std::nullopt},
        {-2147483648.0, -2147483647 - 1, -2147483647 - 1},
        {-2147483648.7, -2147483647 - 1, std::nullopt},
        {-2147483649.0, std::nullopt, std::nullopt},
        {nan, std::nullopt, std::nullopt},
        {inf, std::nullopt, std::nullopt},
        {-inf, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(tw::checkedTrunc<int>(c.value), c.trunc);
        EXPECT_EQ(tw::checkedRound<int>(c.value), c.round);
    }
}

TEST(CheckedNumeric, OtherWidths)
{
    EXPECT_EQ(tw::checkedTrunc<std::uint8_t>(255.9), std::uint8_t{255});
    EXPECT_EQ(tw::checkedTrunc<std::uint8_t>(256.0), std::nullopt);
    // Truncation toward zero makes -0.9 a valid 0 for an unsigned type, while -1.0 is refused.
    EXPECT_EQ(tw::checkedTrunc<std::uint8_t>(-0.9), std::uint8_t{0});
    EXPECT_EQ(tw::checkedTrunc<std::uint8_t>(-1.0), std::nullopt);
    // 9.2e18 lies below the int64 maximum of about 9.22e18 and 9.3e18 above it.
    EXPECT_EQ(tw::checkedTrunc<std::int64_t>(9.2e18), std::int64_t{9'200'000'000'000'000'000LL});
    EXPECT_EQ(tw::checkedTrunc<std::int64_t>(9.3e18), std::nullopt);
    EXPECT_EQ(tw::checkedTrunc<std::int64_t>(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(tw::checkedTrunc<std::uint16_t>(65535.0), std::uint16_t{65535});
    EXPECT_EQ(tw::checkedTrunc<std::uint16_t>(65536.0), std::nullopt);
}

} // namespace
