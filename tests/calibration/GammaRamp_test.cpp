/*
 * Checks the ramp validity rule word by word against a table of bounds, the linear ramp, the ramp
 * routines on an in-memory display and on an X display that cannot be reached, and resampling of a
 * channel between sizes.
 */
#include "GammaRamp.h"

#include "CalibrationTestSupport.h"
#include "DisplayGamma.h"
#include "MemoryDisplayGamma.h"
#include "X11DisplayGamma.h"

#include <gtest/gtest.h>

namespace {

// Inclusive limits for the word at index; a limit outside 0 to 65535 means no limit applies inside
// the word range.
struct Bound
{
    int index;
    int lower;
    int upper;
};

// Failures then name the parameter by its index instead of its bytes.
void PrintTo(const Bound &r, std::ostream *os)
{
    *os << "index " << r.index;
}

class RampBounds : public ::testing::TestWithParam<Bound>
{
};

// A word exactly on a bound passes; one step beyond fails, in each channel.
TEST_P(RampBounds, WordsOnTheBoundPassAndBeyondFail)
{
    const Bound b = GetParam();
    for (int channel = 0; channel < 3; ++channel) {
        SCOPED_TRACE(channel);
        auto withWord = [&](int word) {
            // All other words stay linear, so only the word under test can make the ramp fail.
            TGammaRamp ramp = LinearRamp();
            ramp.at(channel, b.index) = static_cast<std::uint16_t>(word);
            return ramp;
        };
        if (b.upper <= 65535) {
            EXPECT_TRUE(IsRampValid(withWord(b.upper)));
        }
        if (b.upper < 65535) {
            EXPECT_FALSE(IsRampValid(withWord(b.upper + 1)));
        }
        if (b.lower >= 0) {
            EXPECT_TRUE(IsRampValid(withWord(b.lower)));
        }
        if (b.lower > 0) {
            EXPECT_FALSE(IsRampValid(withWord(b.lower - 1)));
        }
        // With no bound inside the word range every word passes.
        if (b.upper >= 65535) {
            EXPECT_TRUE(IsRampValid(withWord(65535)));
        }
        if (b.lower <= 0) {
            EXPECT_TRUE(IsRampValid(withWord(0)));
        }
    }
}

// Index 0 allows up to 32768, so 32769 fails as in the refused ramp below; index 128 needs at
// least 256, so 255 fails.
INSTANTIATE_TEST_SUITE_P(Table, RampBounds,
                         ::testing::Values(Bound{0, -32512, 32768}, Bound{1, -32256, 33024},
                                           Bound{64, -16128, 49152}, Bound{127, 0, 65280},
                                           Bound{128, 256, 65535}, Bound{200, 18688, 83966},
                                           Bound{255, 32767, 98046}),
                         [](const auto &info) { return "Index" + std::to_string(info.param.index); });

TEST(GammaRamp, LinearRampAndSaturatedUpperHalfPass)
{
    EXPECT_TRUE(IsRampValid(LinearRamp()));
    // Linear word i is i * 255, so the top word is 65025.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(LinearRamp().at(TGammaRamp::Blue, i), i * 255);

    TGammaRamp saturated = LinearRamp();
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 128; i < 256; ++i)
            saturated.at(channel, i) = 65025;
    EXPECT_TRUE(IsRampValid(saturated));
}

TEST(GammaRamp, AllZeroRampFails)
{
    EXPECT_FALSE(IsRampValid(TGammaRamp{}));
}

using RampRoutines = MemoryDisplayTest;

TEST_F(RampRoutines, ARefusedRampNeverReachesTheDisplay)
{
    TGammaRamp bad = LinearRamp();
    bad.at(TGammaRamp::Green, 0) = 32769;
    // A refused ramp makes no write, so the display keeps sampleRamp.
    EXPECT_FALSE(ApplyRamp(bad));
    EXPECT_EQ(m_display->writeCount(), 0);
    EXPECT_EQ(m_display->ramp(), sampleRamp());
}

TEST_F(RampRoutines, ApplyReadAndRestore)
{
    TGammaRamp read;
    ASSERT_TRUE(ReadDeviceRamp(read));
    EXPECT_EQ(read, sampleRamp());

    EXPECT_TRUE(RestoreLinearRamp());
    EXPECT_EQ(m_display->ramp(), LinearRamp());

    EXPECT_TRUE(ApplyRamp(sampleRamp()));
    EXPECT_EQ(m_display->ramp(), sampleRamp());
    // With the in-memory display, calibration counts as supported.
    EXPECT_TRUE(IsCalibrationOSSupported());
}

TEST_F(RampRoutines, NoDisplayFailsCleanly)
{
    // A display name that cannot exist: no connection, so nothing is supported.
    SetDisplayGamma(std::make_unique<TX11DisplayGamma>(":32767"));
    EXPECT_FALSE(IsCalibrationOSSupported());
    EXPECT_FALSE(RestoreLinearRamp());
    TGammaRamp read = sampleRamp();
    // On failure the read leaves the caller's ramp as it was.
    EXPECT_FALSE(ReadDeviceRamp(read));
    EXPECT_EQ(read, sampleRamp());
}

TEST(ResampleChannel, SameSizeIsCopiedAsItIs)
{
    const TGammaRamp ramp = sampleRamp();
    // Resampling to the same size gives the words unchanged.
    const auto copy = ResampleChannel(ramp.words.data(), 256, 256);
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), ramp.words.begin()));
}

TEST(ResampleChannel, OtherSizesKeepEndsAndComeBackWithinOneStep)
{
    const std::uint16_t *linear = LinearRamp().words.data();
    for (int size : {2, 17, 1024, 4096}) {
        SCOPED_TRACE(size);
        const auto wide = ResampleChannel(linear, 256, size);
        ASSERT_EQ(int(wide.size()), size);
        // Every size keeps the first word 0, the last 65025 and the order rising.
        EXPECT_EQ(wide.front(), 0);
        EXPECT_EQ(wide.back(), 65025);
        EXPECT_TRUE(std::is_sorted(wide.begin(), wide.end()));
        // Only sizes of at least 256 are taken back down and compared.
        if (size < 256)
            continue;
        const auto back = ResampleChannel(wide.data(), size, 256);
        for (int i = 0; i < 256; ++i)
            EXPECT_NEAR(back[std::size_t(i)], i * 255, 1) << i;
    }
}

} // namespace
