/*
 * Checks the static conversions of TRGBModel: RGB to XYZ with and without gamma removal, the
 * two-part gamma curve, the gamut test with and without rounding, clamping into a TColor, and the
 * exceptions for NaN and infinities. Each test calls the static functions directly, so no state
 * carries from one to the next.
 */
#include "ColorManager.h"
#include "ColorManagerException.h"
#include "RGBModel.h"

#include "ColourTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(RGBModel, BlackAndWhiteToXYZ)
{
    double X, Y, Z;
    TRGBModel::ToXYZ(0, 0, 0, X, Y, Z, true);
    EXPECT_EQ(X, 0.0);
    EXPECT_EQ(Y, 0.0);
    EXPECT_EQ(Z, 0.0);
    // White lands on Y = 100, so this XYZ scale runs to 100, not to 1.
    TRGBModel::ToXYZ(255, 255, 255, X, Y, Z, true);
    EXPECT_NEAR(X, 95.0456, 1e-9);
    EXPECT_NEAR(Y, 100.0, 1e-9);
    EXPECT_NEAR(Z, 108.8754, 1e-9);
}

TEST(RGBModel, GammaRemovalSegments)
{
    // 10/255 lies below 0.03928 (linear), 11/255 above (power, exponent 2.2).
    double c[3] = {10.0 / 255.0, 11.0 / 255.0, 0.03928};
    TRGBModel::RemoveGammaFromArray(c);
    EXPECT_DOUBLE_EQ(c[0], 10.0 / 255.0 / 12.92);
    EXPECT_DOUBLE_EQ(c[1], std::pow((11.0 / 255.0 + 0.055) / 1.055, 2.2));
    // 0.03928 itself takes the linear branch, so the boundary belongs to the linear segment.
    EXPECT_DOUBLE_EQ(c[2], 0.03928 / 12.92);
}

TEST(RGBModel, ToXYZWithoutGammaIsLinear)
{
    double X, Y, Z;
    // With false no gamma is removed, so 510, twice full scale, gives exactly twice the XYZ that
    // full red gives.
    TRGBModel::ToXYZ(510, 0, 0, X, Y, Z, false);
    EXPECT_NEAR(X, 2 * 41.2453, 1e-9);
    EXPECT_NEAR(Y, 2 * 21.2671, 1e-9);
    EXPECT_NEAR(Z, 2 * 1.9334, 1e-9);
}

TEST(RGBModel, GamutTest)
{
    struct Row
    {
        double r, g, b;
        bool roundFirst, out;
    };
    // With rounding first, 255.4 rounds to 255 and passes while 255.5 rounds to 256; -0.4 rounds
    // to 0 while -0.5 rounds away from zero to -1. Without rounding, any value outside 0..255,
    // even by 0.4, is out.
    const Row rows[] = {
        {255.4, 0, 0, true, false}, {255.5, 0, 0, true, true},  {-0.4, 0, 0, true, false},
        {-0.5, 0, 0, true, true},   {255.4, 0, 0, false, true}, {-0.4, 0, 0, false, true},
        {0, 0, 256, true, true},    {0, -1, 0, true, true},     {0, 255, 0, false, false},
        {1e300, 0, 0, false, true},
    };
    for (const Row &row : rows)
        EXPECT_EQ(TRGBModel::IsRGBOutOfGamut(row.r, row.g, row.b, row.roundFirst), row.out)
            << row.r << "," << row.g << "," << row.b << " " << row.roundFirst;
}

// NaN and infinities cannot be rounded or clamped into a channel.
TEST(RGBModel, GamutTestAndClampRaiseForNonNumbers)
{
    for (const double bad : {nan, inf, -inf}) {
        EXPECT_THROW(TRGBModel::IsRGBOutOfGamut(0, bad, 0, true), EColorManagerException);
        EXPECT_THROW(TRGBModel::IsRGBOutOfGamut(0, 0, bad, false), EColorManagerException);
        EXPECT_THROW(TRGBModel::FindInGamutRGB(bad, 0, 0), EColorManagerException);
        EXPECT_THROW(TRGBModel::ToTColor(0.0, 0.0, bad), EColorManagerException);
        double X, Y, Z;
        EXPECT_THROW(TRGBModel::ToXYZ(bad, 0, 0, X, Y, Z, true), EColorManagerException);
    }
    try {
        TRGBModel::FindInGamutRGB(0, nan, 0);
        FAIL() << "no exception";
    } catch (const EColorManagerException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("nan is not a valid colour value"));
    }
    // Huge but finite values clamp.
    EXPECT_EQ(TRGBModel::FindInGamutRGB(1e300, -1e300, 0), TColor::fromRgb(255, 0, 0));
}

TEST(RGBModel, FindInGamutRGBClampsThenRounds)
{
    // Clamping comes before rounding: 300 becomes 255, -5 becomes 0, and 127.5 rounds half up to
    // 128.
    EXPECT_EQ(TRGBModel::FindInGamutRGB(300, -5, 127.5), TColor::fromRgb(255, 0, 128));
    std::uint8_t r, g, b;
    TRGBModel::FindInGamutRGB(300, -5, 127.5, r, g, b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 128);
    TRGBModel::FindInGamutRGB(255.4, -0.4, 10.5, r, g, b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 11);
}

TEST(RGBModel, CalculateInGamutRGBClampsInPlace)
{
    double r = 300, g = -5, b = 100.25;
    // The clamp is written back into the arguments but keeps fractions: b stays 100.25 while the
    // returned colour rounds it to 100.
    EXPECT_EQ(TRGBModel::CalculateInGamutRGB(r, g, b), TColor::fromRgb(255, 0, 100));
    EXPECT_EQ(r, 255.0);
    EXPECT_EQ(g, 0.0);
    EXPECT_EQ(b, 100.25);
}

TEST(RGBModel, ToTColorPacksRedInTheLowByte)
{
    // Red sits in the low byte: r = 1, g = 2, b = 3 packs to 0x030201.
    EXPECT_EQ(TRGBModel::ToTColor(1.0, 2.0, 3.0).value(), 0x030201);
    EXPECT_EQ(TRGBModel::ToTColor(300, -1, 128), TColor::fromRgb(255, 0, 128));
    // 254.5 rounds up to 255, 0.49 rounds down to 0, and -3 clamps to 0.
    EXPECT_EQ(TColorManager::RGBtoTColor(254.5, 0.49, -3), TColor::fromRgb(255, 0, 0));
}

} // namespace
