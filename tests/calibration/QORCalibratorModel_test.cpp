/*
 * Tests the visual calibration model. Calibrate takes a preset name, the target white's xy, the
 * red, green and blue primaries' xy, and one slider position per channel. It derives white
 * balance, monitor gammas and a new ramp from them. The tests also cover refused positions and
 * singular primaries. They check that ramps reach the memory display only through the ramp check,
 * and that the factory hands out one shared model.
 */
#include "QORCalibratorModel.h"

#include "CalibrationError.h"
#include "CalibrationTestSupport.h"
#include "CalibratorModelFactory.h"
#include "DisplayGamma.h"
#include "MemoryDisplayGamma.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class VisualCalibration : public MemoryDisplayTest
{
protected:
    void calibrateSRGB(TQORCalibratorModel &model, float wx, float wy, double r, double g, double b)
    {
        // The primaries are passed as xy pairs in the order red, green, blue.
        model.Calibrate(QStringLiteral("preset"), wx, wy, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06, r, g, b);
    }
};

TEST_F(VisualCalibration, TheDefaultPositionOnAnSRGBMonitorAtD65)
{
    TQORCalibratorModel model;
    calibrateSRGB(model, 0.3127f, 0.3290f, 186, 186, 186);
    for (float b : model.Balance())
        EXPECT_NEAR(b, 1.0f, 1e-6f);
    for (float g : model.MonitorGammas())
        EXPECT_NEAR(g, 2.19686f, 1e-5f);
    // A position p means p/255 looks half-bright, so gamma = ln 0.5 / ln(p/255). For 186 that is ≈
    // 2.197, and the ramp follows 65025·(i/255)^(2.2/gamma) within 1.
    const double gamma = std::log(0.5) / std::log(186.0 / 255.0);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            EXPECT_NEAR(model.NewRamp().at(c, i), std::trunc(65025 * std::pow(i / 255.0, 2.2 / gamma)), 1)
                << c << "," << i;
    EXPECT_TRUE(IsRampValid(model.NewRamp()));
}

TEST_F(VisualCalibration, ACoolWhiteLowersBlue)
{
    TQORCalibratorModel model;
    calibrateSRGB(model, 0.2848f, 0.2932f, 186, 186, 186);
    EXPECT_EQ(model.Balance()[0], 1.0f);
    EXPECT_LT(model.Balance()[2], 1.0f);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(model.NewRamp().at(c, 0), 0);
        // Each channel runs from 0 at the bottom to its balance times full scale at the top,
        // truncated.
        EXPECT_EQ(model.NewRamp().at(c, 255), std::trunc(65025 * double(model.Balance()[std::size_t(c)])));
    }
}

TEST_F(VisualCalibration, SliderEndsGiveTheirGammas)
{
    TQORCalibratorModel model;
    calibrateSRGB(model, 0.3127f, 0.3290f, 128, 210, 186);
    // The same formula as above: position 128 gives ≈ 1.0057 and position 210 gives ≈ 3.570.
    EXPECT_NEAR(model.MonitorGammas()[0], 1.00568f, 1e-5f);
    EXPECT_NEAR(model.MonitorGammas()[1], 3.57005f, 1e-5f);
}

TEST_F(VisualCalibration, PositionsWithoutAGammaAreRefusedAndKeepTheRamp)
{
    TQORCalibratorModel model;
    calibrateSRGB(model, 0.3127f, 0.3290f, 186, 186, 186);
    const TGammaRamp before = model.NewRamp();
    // Positions 0 and 255 give no finite gamma; out-of-range and NaN positions are refused too.
    // Each throw must leave the earlier ramp in place.
    for (double position : {0.0, 255.0, 300.0, -5.0, double(NAN)}) {
        SCOPED_TRACE(position);
        EXPECT_THROW(calibrateSRGB(model, 0.3127f, 0.3290f, 186, position, 186), ECalibrationError);
        EXPECT_EQ(model.NewRamp(), before);
    }
}

TEST_F(VisualCalibration, IdenticalPrimariesRaiseTheSingularText)
{
    TQORCalibratorModel model;
    try {
        // Three equal primaries cannot be inverted. The exact text of the matrix error is checked.
        model.Calibrate(QString(), 0.3127f, 0.3290f, 0.3, 0.6, 0.3, 0.6, 0.3, 0.6, 186, 186, 186);
        FAIL() << "no error";
    } catch (const math::matrix_error &e) {
        EXPECT_STREQ(e.what(), "matrixT::operator!: Inversion of a singular matrix");
    }
}

TEST_F(VisualCalibration, RampsReachTheDisplayOnlyThroughTheCheck)
{
    TQORCalibratorModel model;
    EXPECT_EQ(model.SavedRamp(), sampleRamp());
    // Nothing calibrated yet: the all-zero new ramp fails the check.
    EXPECT_FALSE(model.ApplyNewRamp());
    // Since the check failed, nothing was written to the display.
    EXPECT_EQ(m_display->writeCount(), 0);

    calibrateSRGB(model, 0.3127f, 0.3290f, 186, 186, 186);
    EXPECT_TRUE(model.ApplyNewRamp());
    EXPECT_EQ(m_display->ramp(), model.NewRamp());
    EXPECT_TRUE(model.ApplyLinearRamp());
    EXPECT_EQ(m_display->ramp(), LinearRamp());
    EXPECT_TRUE(model.ApplyOriginalRamp());
    EXPECT_EQ(m_display->ramp(), sampleRamp());
}

TEST_F(VisualCalibration, TheFactoryKeepsOneModelAndItsFirstSavedRamp)
{
    TQORCalibratorModel &model = CalibratorModelFactory().GetVisualModel();
    // Changing the display does not change the shared model's saved ramp, which stays the one it
    // first read.
    ASSERT_TRUE(RestoreLinearRamp());
    EXPECT_EQ(&CalibratorModelFactory().GetVisualModel(), &model);
    EXPECT_EQ(model.SavedRamp(), sampleRamp());
}

} // namespace
