/*
 * Tests parsing and formatting of wall-clock times that carry no zone. parseWallClock accepts a
 * date alone, a date and time joined by a space, or one joined by T with milliseconds, and rejects
 * every listed malformed text. The formatters and toWallClock keep the fields of a local time
 * exactly as they stand.
 */
#include "WallClock.h"

#include <gtest/gtest.h>

namespace {

using tw::parseWallClock;
using tw::wallClock;

TEST(WallClock, ReadsTheStoredAndTheWireForms)
{
    const struct
    {
        const char *text;
        QDateTime expected;
    } cases[] = {
        {"2024-02-29", wallClock(QDate(2024, 2, 29), QTime(0, 0))},
        {"2024-02-29 23:59:58", wallClock(QDate(2024, 2, 29), QTime(23, 59, 58))},
        {"2024-02-29T23:59:58.125", wallClock(QDate(2024, 2, 29), QTime(23, 59, 58, 125))},
        {"0001-01-01 00:00:00", wallClock(QDate(1, 1, 1), QTime(0, 0))},
    };
    for (const auto &c : cases) {
        const auto value = parseWallClock(QString::fromLatin1(c.text));
        ASSERT_TRUE(value.has_value()) << c.text;
        EXPECT_EQ(*value, c.expected) << c.text;
    }
    // Rejected: an empty text, a day that does not exist, out-of-range month, hour or minute, a
    // wrong separator, a one-digit fraction, an unpadded month, a sign in the year, and a time
    // without seconds.
    for (const char *bad : {"", "2023-02-29", "2024-13-01", "2024-02-29 24:00:00", "2024-02-29 12:60:00",
                            "2024-02-29x12:00:00", "2024-02-29 12:00:00.5", "2024-2-29", "+024-02-29", "2024-02-29 12:00"})
        EXPECT_FALSE(parseWallClock(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(WallClock, FormatsWithoutApplyingAZone)
{
    // The input is in local time, and the outputs must show 09:05:03.007 unchanged.
    const QDateTime local(QDate(2025, 7, 1), QTime(9, 5, 3, 7), Qt::LocalTime);
    EXPECT_EQ(tw::formatWallClock(local), QStringLiteral("2025-07-01T09:05:03.007"));
    EXPECT_EQ(tw::formatStoredWallClock(local), QStringLiteral("2025-07-01 09:05:03"));
    EXPECT_EQ(tw::toWallClock(local), wallClock(QDate(2025, 7, 1), QTime(9, 5, 3, 7)));
}

} // namespace
