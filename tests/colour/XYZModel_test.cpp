/*
 * Checks TXYZModel: gamma application against TRGBModel's removal, including the flat bridge
 * between the curve's two segments, XYZ to RGB without clamping, and XYZ to Luv with its special
 * cases and its exceptions for negative, degenerate and non-finite input.
 */
#include "ColorManager.h"
#include "ColorManagerException.h"
#include "RGBModel.h"
#include "XYZModel.h"

#include "ColourTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The gamma functions work in place on three channels, so each helper fills all three with one
// value and reads back the first.
double applyGamma(double c)
{
    double a[3] = {c, c, c};
    TXYZModel::AddGammaToArray(a);
    return a[0];
}

double removeGamma(double c)
{
    double a[3] = {c, c, c};
    TRGBModel::RemoveGammaFromArray(a);
    return a[0];
}

TEST(XYZModel, GammaApplicationInvertsRemovalOnEveryChannelValue)
{
    for (int i = 0; i <= 255; ++i)
        EXPECT_NEAR(applyGamma(removeGamma(i / 255.0)) * 255.0, i, 1e-9) << i;
}

// Between removal's linear end (0.03928 / 12.92) and its power start the curve holds at
// 0.03928, so a dark channel nudged past 0.00304 by the matrices stays 10 of 255 instead
// of dropping to about 5.
TEST(XYZModel, GammaApplicationBridgesTheGapWithItsEdgeValue)
{
    const double linearEnd = 0.03928 / 12.92;
    const double powerStart = std::pow((0.03928 + 0.055) / 1.055, 2.2);
    EXPECT_DOUBLE_EQ(applyGamma(linearEnd), 0.03928);
    // 0.0030403 lies just past the linear end and still yields the edge value exactly.
    EXPECT_EQ(applyGamma(0.0030403), 0.03928);
    EXPECT_EQ(applyGamma(0.004), 0.03928);
    EXPECT_EQ(TColorManager::Round(255.0 * applyGamma(0.0030403)), 10);
    EXPECT_NEAR(applyGamma(powerStart), 0.03928, 1e-12);
    // Above the bridge the power segment applies; below the linear end, as on the next line, 0.001
    // × 12.92 = 0.01292.
    EXPECT_DOUBLE_EQ(applyGamma(0.5), 1.055 * std::pow(0.5, 1 / 2.2) - 0.055);
    EXPECT_DOUBLE_EQ(applyGamma(0.001), 0.01292);
}

TEST(XYZModel, GammaApplicationIsMonotone)
{
    // Sweeps from -0.00999 to 0.2 in steps of 1e-5, across the linear segment, the bridge and the
    // power segment; EXPECT_GE lets the bridge stay flat.
    double previous = applyGamma(-0.01);
    for (int i = -999; i <= 20000; ++i) {
        const double c = applyGamma(i * 1e-5);
        EXPECT_GE(c, previous) << i;
        previous = c;
    }
}

TEST(XYZModel, ToRGBDoesNotClamp)
{
    double R, G, B;
    // The XYZ that RGB white converts to comes back as 255 in each channel; the next case shows
    // results above 255 and below 0 are returned as they are.
    TXYZModel::ToRGB(95.0456, 100, 108.8754, R, G, B, true);
    EXPECT_NEAR(R, 255.0, 1e-3);
    EXPECT_NEAR(G, 255.0, 1e-3);
    EXPECT_NEAR(B, 255.0, 1e-3);
    // Pure spectral-ish green lies outside the screen's gamut.
    TXYZModel::ToRGB(20, 80, 5, R, G, B, true);
    EXPECT_LT(R, 0.0);
    EXPECT_GT(G, 255.0);
}

TEST(XYZModel, ToLuvOfBlackAndWhite)
{
    double L, u, v;
    // Black would give a zero chromaticity denominator, yet it returns zeros instead of raising.
    TXYZModel::ToLuv(0, 0, 0, L, u, v);
    EXPECT_EQ(L, 0.0);
    EXPECT_EQ(u, 0.0);
    EXPECT_EQ(v, 0.0);
    // The working white itself has no chroma.
    TXYZModel::ToLuv(94.8153581382067, 100, 107.300828576719, L, u, v);
    EXPECT_NEAR(L, 100.0, 1e-9);
    EXPECT_NEAR(u, 0.0, 1e-9);
    EXPECT_NEAR(v, 0.0, 1e-9);
    // Dark colours use the linear segment.
    TXYZModel::ToLuv(0.5, 0.5, 0.5, L, u, v);
    // Y over the white's Y is 0.5 / 100 = 0.005, below the cube-root threshold, so L = 903.3 ×
    // 0.005.
    EXPECT_NEAR(L, 903.3 * 0.005, 1e-9);
}

TEST(XYZModel, NegativeYFailsInTheCubeRoot)
{
    double L = 1, u = 1, v = 1;
    try {
        TXYZModel::ToLuv(10, -0.001, 10, L, u, v);
        FAIL() << "no exception";
    } catch (const EColorManagerException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid floating point operation"));
    }
}

TEST(XYZModel, ZeroChromaticityDenominatorRaises)
{
    double L, u, v;
    try {
        // The denominator X + 15Y + 3Z is -1500 + 1500 + 0 = 0.
        TXYZModel::ToLuv(-1500, 100, 0, L, u, v);
        FAIL() << "no exception";
    } catch (const EColorManagerException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Floating point division by zero"));
    }
}

TEST(XYZModel, NonNumbersRaise)
{
    double a, b, c;
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(TXYZModel::ToLuv(bad, 50, 50, a, b, c), EColorManagerException);
        EXPECT_THROW(TXYZModel::ToRGB(50, 50, bad, a, b, c, true), EColorManagerException);
    }
}

} // namespace
