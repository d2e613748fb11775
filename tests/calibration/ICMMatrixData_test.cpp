/*
 * Checks that TICMMatrixData builds the RGB-to-XYZ matrix from a white and three primary
 * chromaticities, nudges equal primaries only by default and refuses a zero y. It also tests two
 * helpers from the calibration maths.
 */
#include "ICMMatrixData.h"

#include "CalibrationError.h"
#include "CalibrationMath.h"

#include <gtest/gtest.h>

namespace {

TEST(ICMMatrixData, SRGBMatrixFromItsChromaticities)
{
    TICMMatrixData data;
    data.BuildRGBToXYZ(WhiteXYZ(0.3127, 0.3290), 0.64, 0.33, 0.30, 0.60, 0.15, 0.06);
    // The sRGB matrix rounded to four decimals, hence the 2e-4 tolerance.
    const double expected[3][3] = {{0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}};
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(data.RGBToXYZ()(r, c), expected[r][c], 2e-4) << r << "," << c;
    // The columns add up to the white.
    for (std::size_t r = 0; r < 3; ++r)
        EXPECT_NEAR(data.RGBToXYZ()(r, 0) + data.RGBToXYZ()(r, 1) + data.RGBToXYZ()(r, 2),
                    WhiteXYZ(0.3127, 0.3290)[r], 1e-9);
}

TEST(ICMMatrixData, EqualPrimariesAreNudgedOnlyWhenAsked)
{
    const TXYZ white = WhiteXYZ(0.3127, 0.3290);
    TICMMatrixData data;
    // With the default last argument, equal red and green primaries are nudged and the build
    // succeeds; passing false inverts them as given and throws.
    EXPECT_NO_THROW(data.BuildRGBToXYZ(white, 0.64, 0.33, 0.64, 0.33, 0.15, 0.06));
    try {
        data.BuildRGBToXYZ(white, 0.64, 0.33, 0.64, 0.33, 0.15, 0.06, false);
        FAIL() << "no error";
    } catch (const math::matrix_error &e) {
        EXPECT_STREQ(e.what(), "matrixT::operator!: Inversion of a singular matrix");
    }
}

TEST(ICMMatrixData, AZeroYIsRefused)
{
    TICMMatrixData data;
    // A y of 0 leaves X = x / y undefined, so both a primary and a white with y = 0 throw.
    EXPECT_THROW(data.BuildRGBToXYZ(WhiteXYZ(0.3127, 0.3290), 0.64, 0.0, 0.30, 0.60, 0.15, 0.06), ECalibrationError);
    EXPECT_THROW(WhiteXYZ(0.3, 0.0), ECalibrationError);
}

TEST(CalibrationMath, EncodingCurve)
{
    // 0.00304 lies on the straight segment, which scales by 12.92; a gamma of 0 gives the same
    // result as exponent 1.
    EXPECT_DOUBLE_EQ(EncodeCurve(0.00304, 2.2), 12.92 * 0.00304);
    EXPECT_DOUBLE_EQ(EncodeCurve(0.5, 2.0), 1.055 * std::sqrt(0.5) - 0.055);
    EXPECT_DOUBLE_EQ(EncodeCurve(0.5, 0.0), 1.055 * 0.5 - 0.055);
    EXPECT_NEAR(EncodeCurve(1.0, 2.4), 1.0, 1e-15);
}

TEST(CalibrationMath, ClampTo255)
{
    EXPECT_EQ(ClampTo255({-1.0f, 128.5f, 300.0f}), (std::array<float, 3>{0.0f, 128.5f, 255.0f}));
}

} // namespace
