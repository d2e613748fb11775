/*
 * Pins the TColor layout: red in the low byte, green in the next and blue in the third. Conversion
 * to and from QRgb keeps channels in place, drops alpha on the way in and sets 0xFF on the way
 * out. System colours carry the high bit plus an index.
 */
#include "Color.h"

#include <gtest/gtest.h>

namespace {

TEST(Color, HoldsRedInTheLowByte)
{
    const TColor c = TColor::fromRgb(0x12, 0x34, 0x56);
    EXPECT_EQ(c.value(), 0x00563412);
    EXPECT_EQ(c.red(), 0x12);
    EXPECT_EQ(c.green(), 0x34);
    EXPECT_EQ(c.blue(), 0x56);
}

TEST(Color, ConvertsToAndFromQRgbWithoutSwappingChannels)
{
    // QRgb is 0xAARRGGBB, so red 0x12 goes to the low byte of the TColor. The alpha 0x80 is
    // dropped and becomes 0xFF on the way back.
    const TColor c = TColor::fromQRgb(0x80123456u);
    EXPECT_EQ(c, TColor(0x00563412));
    EXPECT_EQ(c.toQRgb(), 0xFF123456u);
}

TEST(Color, NoneAndSystemColours)
{
    // clNone lacks the high bit, so it is not a system colour even though its value is large.
    EXPECT_EQ(clNone.value(), 0x1FFFFFFF);
    EXPECT_FALSE(clNone.isSystemColor());
    const TColor buttonFace(static_cast<std::int32_t>(0x8000000Fu));
    EXPECT_TRUE(buttonFace.isSystemColor());
    EXPECT_EQ(buttonFace.systemColorIndex(), 15);
    EXPECT_EQ(TColor::systemColor(15), buttonFace);
}

} // namespace
