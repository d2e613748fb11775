/*
 * Checks the probe fit against a synthetic display whose readings are computed exactly, so each
 * expected gamma, balance and ramp entry can be worked out by hand. SyntheticMonitor::measure
 * turns an input triple into a reading through a matrix with sRGB primaries and a power curve per
 * channel. run() collects eleven grey, red, green and blue levels. Each test hands the four series
 * and a target white to TICMManager::ProbeFit, then inspects the returned ramp and the manager's
 * gamma and Balance fields; a table of damaged runs expects fixed error texts.
 */
#include "ICMManager.h"

#include "AbstractCalibratorModel.h"
#include "CalibrationError.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A display modelled as three primaries with sRGB chromaticities, each following a pure
// power curve of its own gamma, plus a black level that is a fraction of the white.
struct SyntheticMonitor
{
    TXYZ white = WhiteXYZ(0.3127, 0.3290);
    std::array<double, 3> gammas{2.2, 2.2, 2.2};
    double blackLevel = 0; // black's luminance as a fraction of the white's
    double primaries[3][2] = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}};

    // Colour of the patch (r, g, b) with each input 0..1.
    TYxyRecord measure(double r, double g, double b) const
    {
        // The matrix is rebuilt for every reading; false keeps BuildRGBToXYZ from nudging equal
        // primaries, so it inverts them as given.
        TICMMatrixData data;
        data.BuildRGBToXYZ(white, primaries[0][0], primaries[0][1], primaries[1][0], primaries[1][1],
                           primaries[2][0], primaries[2][1], false);
        const double in[3] = {r, g, b};
        TXYZ xyz{};
        for (std::size_t row = 0; row < 3; ++row) {
            // Black adds a fixed share of the white to every patch, even (0, 0, 0): with
            // blackLevel 0.01 the full white reads Y = 101 instead of 100.
            xyz[row] = blackLevel * white[row];
            for (std::size_t c = 0; c < 3; ++c)
                xyz[row] += data.RGBToXYZ()(row, c) * std::pow(in[c], gammas[c]);
        }
        const double sum = xyz[0] + xyz[1] + xyz[2];
        return {xyz[1] * 100, xyz[0] / sum, xyz[1] / sum};
    }

    struct Run
    {
        TProbeSeries grey, red, green, blue;
    };
    Run run() const
    {
        Run r;
        // Input a = i / 10, so index 5 is half drive and index 10 is full drive in every series.
        for (std::size_t i = 0; i <= 10; ++i) {
            const double a = (25.0 * double(i)) / 250.0;
            r.grey[i] = measure(a, a, a);
            r.red[i] = measure(a, 0, 0);
            r.green[i] = measure(0, a, 0);
            r.blue[i] = measure(0, 0, a);
        }
        return r;
    }
};

const TXYZ target9300K = WhiteXYZ(TAbstractCalibratorModel::White9300K.x, TAbstractCalibratorModel::White9300K.y);

TEST(ProbeFit, GammasOfAPowerCurveWithABlackLevel)
{
    SyntheticMonitor monitor;
    monitor.gammas = {1.8, 2.2, 2.6};
    monitor.blackLevel = 0.01;
    const auto run = monitor.run();
    TICMManager manager;
    manager.ProbeFit(run.grey, run.red, run.green, run.blue, target9300K);

    // The black level lifts every level: N5 - N0 = Yc 0.5^g / (Yc + black), so the fit
    // sees gamma + log2(1 + black / Yc).
    TICMMatrixData data;
    data.BuildRGBToXYZ(monitor.white, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06, false);
    const float fitted[3] = {manager.GammaRed, manager.GammaGreen, manager.GammaBlue};
    for (std::size_t c = 0; c < 3; ++c) {
        // Worked for red: Yc = 0.2126 and black 0.01 give log2(1.047) ≈ 0.066, so a 1.8 curve
        // should fit as about 1.866.
        const double expected = monitor.gammas[c] + std::log2(1 + monitor.blackLevel / data.RGBToXYZ()(1, c));
        EXPECT_NEAR(fitted[c], expected, 1e-5) << c;
    }
}

TEST(ProbeFit, AGamma22DisplayAlreadyAtTheTargetWhite)
{
    SyntheticMonitor monitor;
    // The display's white already equals the target, so no channel is held back and every Balance
    // factor stays 1.
    monitor.white = target9300K;
    const auto run = monitor.run();
    TICMManager manager;
    const TGammaRamp ramp = manager.ProbeFit(run.grey, run.red, run.green, run.blue, target9300K);

    EXPECT_NEAR(manager.GammaGrey, 2.2, 1e-6);
    for (double b : manager.Balance)
        EXPECT_NEAR(b, 1.0, 1e-9);
    // Gamma 2.2 measured, 2.2 wanted: the curve is the encoding curve of the linear levels.
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(ramp.at(c, 0), 0);
        for (int i = 1; i <= 10; ++i) {
            // Level i sits at entry 25.5 i, truncated to the sampled entry. At i = 1 (entry 25)
            // the expected word is trunc(65025 × 0.0505) = 3283, and at i = 10 (entry 255) it is
            // 65025.
            const int entry = int(25.5 * i);
            EXPECT_NEAR(ramp.at(c, entry), std::trunc(65025 * (1.055 * i / 10.0 - 0.055)), 2) << c << "," << i;
        }
        // Between levels: straight lines with the slope over 25.5 entries.
        EXPECT_NEAR(ramp.at(c, 12), 12 * ramp.at(c, 25) / 25.5, 1);
        EXPECT_NEAR(ramp.at(c, 26), ramp.at(c, 25) + (ramp.at(c, 51) - ramp.at(c, 25)) / 25.5, 1);
    }
    EXPECT_TRUE(IsRampValid(ramp));
}

TEST(ProbeFit, AD65DisplayIsPulledTowardsBlue)
{
    // The default display has the D65 white; reaching the bluer target keeps blue's balance at
    // exactly 1 while red drops below 0.95 and green below 1.
    const auto run = SyntheticMonitor().run();
    TICMManager manager;
    const TGammaRamp ramp = manager.ProbeFit(run.grey, run.red, run.green, run.blue, target9300K);
    EXPECT_EQ(manager.Balance[2], 1.0);
    EXPECT_LT(manager.Balance[0], 0.95);
    EXPECT_LT(manager.Balance[1], 1.0);
    EXPECT_LT(ramp.at(TGammaRamp::Red, 255), ramp.at(TGammaRamp::Blue, 255));
}

TEST(ProbeFit, ATargetOutsideTheGamutLeavesTheGreyCurve)
{
    const auto run = SyntheticMonitor().run();
    TICMManager manager;
    // No mix of the three primaries reaches this chromaticity, so balance stays at 1 and all three
    // channels carry the same grey curve.
    const TGammaRamp ramp = manager.ProbeFit(run.grey, run.red, run.green, run.blue, WhiteXYZ(0.1, 0.8));
    EXPECT_EQ(manager.Balance, (std::array<double, 3>{1, 1, 1}));
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(ramp.at(TGammaRamp::Red, i), ramp.at(TGammaRamp::Green, i));
        EXPECT_EQ(ramp.at(TGammaRamp::Red, i), ramp.at(TGammaRamp::Blue, i));
    }
}

// One row of the error table: the case's name, a function that damages a clean run, and the exact
// text ProbeFit must throw.
struct BrokenRun
{
    const char *name;
    void (*breakIt)(SyntheticMonitor::Run &);
    const char *message;
};

// Lets googletest print a case by its name instead of its raw bytes.
void PrintTo(const BrokenRun &r, std::ostream *os)
{
    *os << r.name;
}

class ProbeFitErrors : public ::testing::TestWithParam<BrokenRun>
{
};

TEST_P(ProbeFitErrors, RaiseInsteadOfConvertingNonsense)
{
    auto run = SyntheticMonitor().run();
    // Each case damages only one series of an otherwise clean run before fitting.
    GetParam().breakIt(run);
    TICMManager manager;
    try {
        manager.ProbeFit(run.grey, run.red, run.green, run.blue, target9300K);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), GetParam().message);
    }
}

// Every blue Y at 0 leaves a series with no light, and a constant red Y gives no change. A
// constant grey Y, or green level 0 raised above level 5, leaves no gamma. A NaN grey reading ends
// as a non-finite result. Giving green's full-drive chromaticity red's values makes the primary
// matrix singular. A zero y at grey level 10 is refused with that level's chromaticity.
INSTANTIATE_TEST_SUITE_P(
    Table, ProbeFitErrors,
    ::testing::Values(
        BrokenRun{"Dark", [](SyntheticMonitor::Run &r) { for (auto &m : r.blue) m.Y = 0; },
                  "Cannot fit the probe measurements: the blue series has no light."},
        BrokenRun{"FlatColour", [](SyntheticMonitor::Run &r) { for (auto &m : r.red) m.Y = 5; },
                  "Cannot fit the probe measurements: the red series does not change."},
        BrokenRun{"FlatGrey", [](SyntheticMonitor::Run &r) { for (auto &m : r.grey) m.Y = 5; },
                  "Cannot fit the probe measurements: the grey series gives no gamma."},
        BrokenRun{"Falling", [](SyntheticMonitor::Run &r) { r.green[0].Y = r.green[5].Y + 1; },
                  "Cannot fit the probe measurements: the green series gives no gamma."},
        BrokenRun{"NotANumber", [](SyntheticMonitor::Run &r) { r.grey[3].Y = NAN; },
                  "Cannot compute the probe fit: the result is not a finite number."},
        BrokenRun{"EqualPrimaries", [](SyntheticMonitor::Run &r) { r.green[10].x = r.red[10].x; r.green[10].y = r.red[10].y; },
                  "matrixT::operator!: Inversion of a singular matrix"},
        BrokenRun{"GreyWithoutY", [](SyntheticMonitor::Run &r) { r.grey[10].y = 0; },
                  "Cannot use the chromaticity x = 0.3127, y = 0."}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
