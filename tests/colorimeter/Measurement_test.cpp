/*
 * Drives the measurement functions against simulated devices and checks results against the
 * displayed XYZ, the request frames the simulator logged and the library's header. Tests that
 * cover several models call vnx::resetLibrary before each open so each starts closed. In every
 * logged frame the tests expect, the first byte counts the bytes after it and the second is the
 * command code: {4, 13, 3, 4, 5} is command 13 with three argument bytes.
 */
#include "DriverFixture.h"

#include "Measurement.h"

#include <cmath>

using sim::Fault;
using sim::Link;

namespace {

class ColorimeterMeasurementTest : public DriverTest
{
protected:
    // Y is checked relative to its size, x, y and z absolutely against their shares of X+Y+Z: for
    // 40, 42, 45 the sum is 127, so x is about 0.3150, y 0.3307 and z 0.3543.
    void expectYxyOf(const ChromaYxyResult &r, double X, double Y, double Z, double tolerance)
    {
        const double s = X + Y + Z;
        EXPECT_NEAR(r.Y, Y, Y * tolerance);
        EXPECT_NEAR(r.x, X / s, tolerance);
        EXPECT_NEAR(r.y, Y / s, tolerance);
        EXPECT_NEAR(r.z, Z / s, tolerance);
        // Whatever the tolerance, the three chromaticities must sum to 1 almost exactly.
        EXPECT_NEAR(r.x + r.y + r.z, 1.0, 1e-12);
    }
};

TEST_F(ColorimeterMeasurementTest, yxyOfTheDisplayedColour)
{
    for (const auto &d : {sim::model199(), sim::model300(), sim::model410()}) {
        vnx::resetLibrary();
        ASSERT_EQ(openSerial(d), 0);
        device().setDisplay(40, 42, 45);
        ChromaYxyResult r{};
        ASSERT_EQ(vnxMeasureYxy(0, &r), 0) << d.version;
        expectYxyOf(r, 40, 42, 45, 1e-3);
        ASSERT_EQ(vnxMeasureYxy(1, &r), 0);
        // Unit 1 gives Y times 3.425014379251237; the chromaticities are not checked in that unit.
        EXPECT_NEAR(r.Y, 42 * 3.425014379251237, 42 * 3.425014379251237 * 1e-3);
    }
}

TEST_F(ColorimeterMeasurementTest, blackGivesZeroChromaticitiesAndAnError)
{
    ASSERT_EQ(openSerial(sim::model410()), 0);
    device().setDisplay(0, 0, 0);
    // The fields start at 5, so the zeros below show that a black reading writes them even while
    // it returns an error.
    ChromaYxyResult r{5, 5, 5, 5};
    EXPECT_EQ(vnxMeasureYxy(0, &r), VNX_ERR_BLACK);
    EXPECT_EQ(r.Y, 0);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.z, 0);
}

TEST_F(ColorimeterMeasurementTest, zeroIntegrationCountIsRefused)
{
    ASSERT_EQ(openSerial(sim::model410()), 0);
    // A count of 0 is accepted when set, but every measurement then refuses and zeroes its
    // outputs.
    ASSERT_EQ(ChromaSetIntegrationTime(0), 0);
    double rgb[3] = {1, 1, 1};
    EXPECT_EQ(ChromaMeasureRGBScaled(rgb), VNX_ERR_INTEGRATION_ZERO);
    EXPECT_EQ(rgb[0], 0);
    ChromaYxyResult r{};
    EXPECT_EQ(vnxMeasureYxy(0, &r), VNX_ERR_INTEGRATION_ZERO);
}

TEST_F(ColorimeterMeasurementTest, unitsRoundTripThroughEquivalentRgb)
{
    ASSERT_EQ(openSerial(sim::model410()), 0);
    device().setDisplay(30, 35, 20);
    ChromaYxyResult r{};
    ASSERT_EQ(vnxMeasureYxy(1, &r), 0);
    double rgb[3];
    ASSERT_EQ(vnxGetRGBvaluesFromYxy(1, r.Y, r.x, r.y, 123.0, rgb), 0);
    const double *m = header().activeMatrix;
    const double X = m[0] * rgb[0] + m[1] * rgb[1] + m[2] * rgb[2];
    const double Y = m[3] * rgb[0] + m[4] * rgb[1] + m[5] * rgb[2];
    // The factor here is about the reciprocal of the unit-1 factor 3.425014379251237, so
    // equivalent RGB undoes the conversion back to unit-0 luminance.
    EXPECT_NEAR(Y, r.Y * 0.2919695771375465, 1e-9);
    EXPECT_NEAR(X / (X + Y + m[6] * rgb[0] + m[7] * rgb[1] + m[8] * rgb[2]), r.x, 1e-12);
    const double *s = header().lastScaled;
    // The equivalent RGB equals the scaled values the header kept from the last measurement.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(rgb[c], s[c], 1e-9 * s[c]);
}

TEST_F(ColorimeterMeasurementTest, refreshFrequencyFromTenPeriodReadings)
{
    struct Case
    {
        sim::Device device;
        uint8_t command;
    };
    // Model 300 reads periods with command 4 and the later types with command 9, and the driver
    // sends exactly ten such frames.
    for (const Case &c : {Case{sim::model300(), 4}, Case{sim::model410(), 9}, Case{sim::wrLum(), 9}}) {
        vnx::resetLibrary();
        ASSERT_EQ(openSerial(c.device), 0);
        device().setRefreshHz(75);
        device().clearRequests();
        double hz = 0;
        ASSERT_EQ(vnxMeasureMonitorFrequency(&hz), 0);
        EXPECT_NEAR(hz, 75, 0.01);
        EXPECT_EQ(device().requests(), std::vector<Bytes>(10, Bytes{1, c.command}));
        device().setRefreshHz(0);
        // With no refresh the error is returned and the frequency zeroed; model 199 refuses the
        // measurement outright.
        EXPECT_EQ(vnxMeasureMonitorFrequency(&hz), VNX_ERR_NO_REFRESH);
        EXPECT_EQ(hz, 0);
    }
    vnx::resetLibrary();
    ASSERT_EQ(openSerial(sim::model199()), 0);
    double hz = 0;
    EXPECT_EQ(vnxMeasureMonitorFrequency(&hz), VNX_ERR_NOT_FOR_TYPE);
}

TEST_F(ColorimeterMeasurementTest, frequencySetsAnIntegrationOverWholePeriods)
{
    ASSERT_EQ(openSerial(sim::model410()), 0);
    device().setRefreshHz(60);
    double hz = 0;
    ASSERT_EQ(vnxMeasMonFreqAndSetIntTime(0, &hz), 0);
    // 60 Hz at 0.25 us per tick reads 66667; 100 periods at 250 ns per count.
    const double period = 0.25e-6 * 666670 * 0.1;
    // 666670 is the sum of ten readings of 66667 ticks, so the period is about 0.0166667 s; at 250
    // ns per count that is 66667 counts per period, or 6666700 for 100 periods.
    EXPECT_DOUBLE_EQ(hz, 1 / period);
    EXPECT_EQ(device().integrationCount(), uint32_t(period / 250e-9 * 100 + 0.5));
    EXPECT_EQ(header().integrationCount, device().integrationCount());
    short periods = 0;
    ASSERT_EQ(vnxGetNumPeriodsToMeasure(&periods), 0);
    EXPECT_EQ(periods, 100);
    EXPECT_EQ(header().measurementFlags, 3);

    // The signal goes: the last frequency stands in for it.
    device().setRefreshHz(0);
    ASSERT_EQ(vnxMeasMonFreqAndSetIntTime(10, &hz), VNX_ERR_NO_REFRESH);
    EXPECT_EQ(hz, 0);
    // 66667 counts times 10 periods gives 666670, and the flags drop from 3 to 1.
    EXPECT_EQ(device().integrationCount(), uint32_t(period / 250e-9 * 10 + 0.5));
    EXPECT_EQ(header().measurementFlags, 1);
}

TEST_F(ColorimeterMeasurementTest, withoutAnySignalTheIntegrationCoversPeriodsOfSixtyHertz)
{
    ASSERT_EQ(openSerial(sim::model410()), 0);
    device().setRefreshHz(0);
    double hz = 1;
    EXPECT_EQ(vnxMeasMonFreqAndSetIntTime(10, &hz), VNX_ERR_NO_REFRESH);
    EXPECT_EQ(hz, 0);
    // 1/60 s is 66666.67 counts; ten periods give 666666.67, which rounds to 666667.
    EXPECT_EQ(device().integrationCount(), uint32_t(1.0 / 60 / 250e-9 * 10 + 0.5));
}

TEST_F(ColorimeterMeasurementTest, dimChannelsAreMeasuredAgainOverMorePeriods)
{
    ASSERT_EQ(openSerial(sim::model410()), 0);
    device().setRefreshHz(60);
    ASSERT_EQ(vnxSetNumPeriodsToMeasure(128), 0);
    struct Case
    {
        std::array<uint32_t, 3> raw;
        std::vector<Bytes> remeasured;
    };
    const Case cases[] = {
        {{0, 48, 72}, {{2, 10, 1}, {2, 11, 5}, {2, 12, 13}}},
        {{96, 97, 200}, {{2, 10, 30}}},
    };
    for (const Case &c : cases) {
        // Fixed counts for commands 1 to 3, independent of the display; only frames with commands
        // 10 to 12, the re-measurements, are compared.
        device().setRawCounts(c.raw);
        device().clearRequests();
        ChromaYxyResult r{};
        // The result code is ignored; only which channels were measured again matters.
        vnxAutoMeasureYxy(0, &r);
        std::vector<Bytes> periodFrames;
        for (const Bytes &f : device().requests())
            if (f[1] >= 10 && f[1] <= 12)
                periodFrames.push_back(f);
        EXPECT_EQ(periodFrames, c.remeasured);
    }
}

TEST_F(ColorimeterMeasurementTest, autoMeasureFollowsTheRefreshAndMatchesTheDisplay)
{
    ASSERT_EQ(openSerial(sim::model410()), 0);
    device().setRefreshHz(60);
    device().setDisplay(40, 42, 45);
    ChromaYxyResult r{};
    ASSERT_EQ(vnxAutoMeasureYxy(0, &r), 0);
    expectYxyOf(r, 40, 42, 45, 2e-3);
    // A dim colour goes through the period-synchronised counts.
    device().setDisplay(0.02, 0.021, 0.022);
    ASSERT_EQ(vnxAutoMeasureYxy(0, &r), 0);
    expectYxyOf(r, 0.02, 0.021, 0.022, 2e-3);

    // A type without refresh measurement integrates for one second.
    vnx::resetLibrary();
    ASSERT_EQ(openSerial(sim::model199()), 0);
    device().setDisplay(40, 42, 45);
    ASSERT_EQ(vnxAutoMeasureYxy(0, &r), 0);
    // Model 199 integrates 4000000 counts, one second at 250 ns per count.
    EXPECT_EQ(device().integrationCount(), 4000000u);
    expectYxyOf(r, 40, 42, 45, 1e-3);
}

TEST_F(ColorimeterMeasurementTest, darkMeasurementOverPeriods)
{
    ASSERT_EQ(openSerial(sim::model410()), 0);
    device().setDisplay(4, 4.2, 4.5);
    ChromaYxyResult r{};
    ASSERT_EQ(vnxDarkMeasureYxy(0, 20, 20, 20, 0, &r), 0);
    expectYxyOf(r, 4, 4.2, 4.5, 1e-3);
    device().clearRequests();
    // The three values and the flag 1 send command 13 with the values as its argument bytes,
    // followed by commands 2 and 3.
    ASSERT_EQ(vnxDarkMeasureYxy(0, 3, 4, 5, 1, &r), 0);
    const auto frames = device().requests();
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames[0], (Bytes{4, 13, 3, 4, 5}));
    EXPECT_EQ(frames[1], (Bytes{1, 2}));
    EXPECT_EQ(frames[2], (Bytes{1, 3}));

    vnx::resetLibrary();
    ASSERT_EQ(openSerial(sim::model300()), 0);
    // Model 300 refuses the dark measurement.
    EXPECT_EQ(vnxDarkMeasureYxy(0, 3, 4, 5, 1, &r), VNX_ERR_NOT_FOR_TYPE);
}

TEST_F(ColorimeterMeasurementTest, luminanceOfEachDeviceFamily)
{
    double lum = 0;
    ASSERT_EQ(openSerial(sim::model410()), 0);
    device().setDisplay(40, 42, 45);
    ASSERT_EQ(vnxMeasureLuminance(0, &lum), 0);
    EXPECT_NEAR(lum, 42, 42e-3);
    ASSERT_EQ(vnxCloseCalibrator(), 0);

    // After a close, attach can replace the simulator without resetting the library.
    attach(sim::gammaProbe(true), Link::Serial);
    ASSERT_EQ(vnxOpenSerialGamma(1, version, 0), 0);
    device().setDisplay(0, 42, 0);
    ASSERT_EQ(vnxMeasureLuminance(1, &lum), 0);
    // The gamma probe with memory gives Y directly in unit 0 and times the same unit-1 factor
    // here.
    EXPECT_NEAR(lum, 42 * 3.425014379251237, 1e-9);
    ASSERT_EQ(vnxCloseGamma(), 0);

    attach(sim::gammaProbe(false), Link::Serial);
    ASSERT_EQ(vnxOpenSerialGamma(1, version, 0), 0);
    // Without memory the gamma probe refuses luminance, though the raw scaled reading below still
    // works.
    EXPECT_EQ(vnxMeasureLuminance(0, &lum), VNX_ERR_NOT_FOR_TYPE);
    ASSERT_EQ(vnxCloseGamma(), 0);

    ASSERT_EQ(openSerial(sim::wrLum()), 0);
    device().setDisplay(0, 42, 0);
    ASSERT_EQ(vnxMeasureLuminance(0, &lum), 0);
    EXPECT_NEAR(lum, 42, 1e-9);
    // The luminance meter reports range 0 for this reading, and its scaled raw data equals the
    // luminance.
    EXPECT_EQ(header().lastRange, 0);
    double scaled = 0;
    ASSERT_EQ(vnxMeasureRawDataScaled(&scaled), 0);
    EXPECT_NEAR(scaled, 42, 1e-9);
}

TEST_F(ColorimeterMeasurementTest, gammaProbeWithoutMemoryScalesByTheUnitOfItsLink)
{
    // 32 us per count over serial, 1 us over USB: both read the displayed luminance.
    for (const Link link : {Link::Serial, Link::Usb}) {
        vnx::resetLibrary();
        attach(sim::gammaProbe(false, link), link);
        // Each link has its own open function, and both must report the memoryless gamma type.
        const int r = link == Link::Serial ? vnxOpenSerialGamma(1, version, 0) : vnxOpenUSBGamma(version, 0);
        ASSERT_EQ(r, 0) << int(link);
        ASSERT_EQ(vnxGetCalibratorType(), VNX_TYPE_GAMMA_NO_MEMORY);
        device().setDisplay(0, 42, 0);
        double scaled = 0;
        ASSERT_EQ(vnxMeasureRawDataScaled(&scaled), 0) << int(link);
        EXPECT_NEAR(scaled, 42, 1e-9) << int(link);
    }
}

TEST_F(ColorimeterMeasurementTest, luminanceMeterPicksItsRange)
{
    ASSERT_EQ(openSerial(sim::wrLum()), 0);
    // Range factors 1, 10 and 100; the counts over 4 000 000 x 3.75 us = 15 s give
    // scaled values R, G, B of a fifteenth of them.
    struct Case
    {
        std::array<uint32_t, 3> raw;
        double luminance;
        int range;
    };
    const Case cases[] = {
        {{150, 15, 15}, 100, 2},  // C = 100 >= A - f0 = 9
        {{1500, 30, 0}, 100, 0},  // C = 0 < 99; A = 100 >= B' - f1 = 10
        {{150, 300, 0}, 200, 1},  // C = 0 < 9; A = 10 < B' - f1 = 190
        {{150, 30, 0}, 10, 0},    // A = 10 = B' - f1: the lower range wins a tie
    };
    // Each case is measured in unit 0, where value and chosen range are checked, and again in unit
    // 1, which must be the same value times the unit-1 factor.
    for (const Case &c : cases) {
        device().setRawCounts(c.raw);
        double lum = 0;
        ASSERT_EQ(vnxMeasureLuminance(0, &lum), 0);
        EXPECT_NEAR(lum, c.luminance, 1e-9) << c.raw[0] << " " << c.raw[1];
        EXPECT_EQ(header().lastRange, c.range) << c.raw[0] << " " << c.raw[1];
        ASSERT_EQ(vnxMeasureLuminance(1, &lum), 0);
        EXPECT_NEAR(lum, c.luminance * 3.425014379251237, 1e-9);
    }
}

TEST_F(ColorimeterMeasurementTest, integrationTimeInSeconds)
{
    ASSERT_EQ(openSerial(sim::model410()), 0);
    // Flags start at 3 so the check below shows that setting a time in seconds leaves them at 2.
    header().measurementFlags = 3;
    ASSERT_EQ(vnxSetIntegrationTime(0.5), 0);
    // 0.5 s at 250 ns per count is 2000000 counts.
    EXPECT_EQ(device().integrationCount(), 2000000u);
    EXPECT_EQ(header().measurementFlags, 2);
    double seconds = 0;
    ASSERT_EQ(vnxGetIntegrationTime(&seconds), 0);
    EXPECT_DOUBLE_EQ(seconds, 0.5);
    // A time that no 32-bit count holds is refused, not wrapped.
    EXPECT_EQ(vnxSetIntegrationTime(1e6), VNX_ERR_INTEGRATION_ZERO);
    EXPECT_EQ(vnxSetIntegrationTime(std::nan("")), VNX_ERR_INTEGRATION_ZERO);
    // Refused times leave the device's count as it was.
    EXPECT_EQ(device().integrationCount(), 2000000u);
    int raw = 0;
    device().setRawCounts(std::array<uint32_t, 3>{1, 777, 3});
    ASSERT_EQ(vnxMeasureRawData(&raw), 0);
    // Raw data returns the second channel's count, 777, not the first or third.
    EXPECT_EQ(raw, 777);
}

TEST_F(ColorimeterMeasurementTest, matrixHelpers)
{
    const double a[6] = {1, 2, 3, 4, 5, 6}; // 2 x 3
    double t[6];
    // Row-major transpose: the 2 x 3 matrix becomes 3 x 2, row 1 of the result being column 1 of
    // the input.
    vnx::matrixTranspose(a, 2, 3, t);
    EXPECT_EQ(std::vector<double>(t, t + 6), (std::vector<double>{1, 4, 2, 5, 3, 6}));
    double p[4];
    ASSERT_EQ(vnx::matrixProduct(a, 2, 3, t, 3, 2, p), 0);
    // Rows of a dotted together: 1+4+9 = 14, 4+10+18 = 32, 16+25+36 = 77.
    EXPECT_EQ(std::vector<double>(p, p + 4), (std::vector<double>{14, 32, 32, 77}));
    // Inner dimensions 3 and 2 do not match, so the product returns -1.
    EXPECT_EQ(vnx::matrixProduct(a, 2, 3, a, 2, 3, p), -1);
    double m[9] = {4, 7, 2, 3, 6, 1, 2, 5, 3};
    const double original[9] = {4, 7, 2, 3, 6, 1, 2, 5, 3};
    vnx::matrixInvertInPlace(m, 3);
    double identity[9];
    vnx::matrixProduct(original, 3, 3, m, 3, 3, identity);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(identity[i], i % 4 == 0 ? 1.0 : 0.0, 1e-12) << i;
}

} // namespace
