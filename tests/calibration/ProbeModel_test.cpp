/*
 * Runs the probe model from CalibratorModelFactory end to end over the in-memory display. A
 * scripted probe sits behind ScopedProbeDriver, and a panel records each patch and hands its
 * colour to the probe. The checks cover the patch sequence, progress and begin/end events, the
 * probe's call log and the ramp fitted from the four series. On failure they cover the message,
 * whether the probe was closed, and that the display ramp and the model's new ramp are unchanged.
 */
#include "CalibrationTestSupport.h"
#include "CalibratorModelFactory.h"
#include "DisplayGamma.h"
#include "GammaRamp.h"
#include "ICMManager.h"
#include "MemoryDisplayGamma.h"
#include "ProbeErrors.h"
#include "ProbeTestSupport.h"
#include "VnxProbeModel.h"

#include <gtest/gtest.h>

namespace {

// Shows patches by telling the scripted probe what it faces; records what it was asked.
class TRecordingPanel : public TProbePanel
{
public:
    explicit TRecordingPanel(TScriptedProbe &probe)
        : m_probe(probe)
    {
    }
    void ShowPatch(QColor colour) override
    {
        patches.push_back(colour.rgb());
        // Telling the probe the patch lets its scripted answer depend on what is shown.
        m_probe.patch = colour.rgb();
    }
    void SetWaitCursor(bool wait) override { waitCursor = wait; }
    // Runs the call at once and counts it, so the whole run stays on the test's thread.
    void Deliver(std::function<void()> call) override
    {
        ++delivered;
        call();
    }

    std::vector<QRgb> patches;
    bool waitCursor = false;
    int delivered = 0;

private:
    TScriptedProbe &m_probe;
};

class ProbeRun : public MemoryDisplayTest
{
protected:
    void SetUp() override
    {
        MemoryDisplayTest::SetUp();
        // The driver takes ownership of the probe; the raw pointer stays valid while the driver
        // lives. The panel holds a reference to the probe, so it is made after the driver and
        // reset before it.
        auto probe = std::make_unique<TScriptedProbe>();
        m_probe = probe.get();
        m_driver = std::make_unique<ScopedProbeDriver>(std::move(probe));
        m_panel = std::make_unique<TRecordingPanel>(*m_probe);
        // The model is shared through the factory and these callbacks capture the fixture, so
        // TearDown clears them.
        model().OnCalibrationProgress = [this](TAbstractProbeModel *, int percent) { m_progress.push_back(percent); };
        model().OnCalibrateBegin = [this](TAbstractProbeModel *) { m_events.push_back("begin"); };
        model().OnCalibrateEnd = [this](TAbstractProbeModel *) { m_events.push_back("end"); };
    }
    void TearDown() override
    {
        model().OnCalibrationProgress = {};
        model().OnCalibrateBegin = {};
        model().OnCalibrateEnd = {};
        m_panel.reset();
        m_driver.reset();
        MemoryDisplayTest::TearDown();
    }
    static TVnxProbeModel &model() { return CalibratorModelFactory().GetProbeModel(); }

    // The run's error message, empty when it raised none.
    QString run()
    {
        try {
            model().Start(m_panel.get());
        } catch (const Exception &e) {
            return e.message();
        }
        return {};
    }

    TScriptedProbe *m_probe = nullptr;
    std::unique_ptr<ScopedProbeDriver> m_driver;
    std::unique_ptr<TRecordingPanel> m_panel;
    std::vector<int> m_progress;
    std::vector<std::string> m_events;
};

TEST_F(ProbeRun, MeasuresFortyFourPatchesInOrderAndFitsTheRamp)
{
    const TGammaRamp before = model().NewRamp();
    ASSERT_EQ(run(), QString());

    // One full-white patch comes first. Then, for each level a = 25 i, come the grey, red, green
    // and blue patches: 45 patches, 44 of them in the series.
    std::vector<QRgb> expected{qRgb(255, 255, 255)};
    for (int i = 0; i <= 10; ++i) {
        const int a = 25 * i;
        expected.insert(expected.end(), {qRgb(a, a, a), qRgb(a, 0, 0), qRgb(0, a, 0), qRgb(0, 0, a)});
    }
    EXPECT_EQ(m_panel->patches, expected);
    // Progress starts at 0, rises by 9 per level and ends at 100.
    EXPECT_EQ(m_progress, (std::vector<int>{0, 9, 18, 27, 36, 45, 54, 63, 72, 81, 90, 100}));
    EXPECT_EQ(m_events, (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(m_driver->pauses, std::vector<int>(44, 250));
    // Open, set frequency 128, 44 measurements and close make 47 calls.
    ASSERT_EQ(m_probe->calls.size(), 47u);
    EXPECT_EQ(m_probe->calls.front(), "open");
    EXPECT_EQ(m_probe->calls[1], "frequency 128");
    EXPECT_EQ(m_probe->calls[2], "measure 1");
    EXPECT_EQ(m_probe->calls.back(), "close");
    EXPECT_FALSE(m_panel->waitCursor);

    // The fit of exactly what was measured, towards the 9300 K white.
    EXPECT_EQ(model().GreySeries()[4].Y, DisplayReading(qRgb(100, 100, 100), LinearRamp()).Y);
    TICMManager fit;
    const TGammaRamp expectedRamp = fit.ProbeFit(model().GreySeries(), model().RedSeries(), model().GreenSeries(),
                                                 model().BlueSeries(), WhiteXYZ(0.2848, 0.2932));
    EXPECT_EQ(model().NewRamp(), expectedRamp);
    EXPECT_NE(model().NewRamp(), before);
    std::vector<std::uint16_t> words(768);
    // 768 words, three channels of 256, matching the fitted ramp.
    model().GetProcessedRamp(words.data());
    EXPECT_TRUE(std::equal(words.begin(), words.end(), expectedRamp.words.begin()));
    // The run measured on the linear ramp and leaves it there; the wizard applies the result.
    EXPECT_EQ(m_display->ramp(), LinearRamp());
}

TEST_F(ProbeRun, APerfectBlackAtLevelZeroIsAReading)
{
    // n counts the 44 series patches, so n < 4 are the four level-0 patches; the black code with a
    // zero reading is accepted as Y = 0.
    m_probe->measure = [](int n, QRgb patch) {
        if (n < 4)
            return TScriptedProbe::Answer{VNX_ERR_BLACK, {0, 0, 0, 0}};
        return TScriptedProbe::Answer{0, DisplayReading(patch, LinearRamp())};
    };
    EXPECT_EQ(run(), QString());
    EXPECT_EQ(model().GreySeries()[0].Y, 0.0);
    EXPECT_EQ(m_events, (std::vector<std::string>{"begin", "end"}));
}

struct FailureCase
{
    const char *name;
    std::function<void(TScriptedProbe &)> script;
    QString message;
    bool closed;
};

class ProbeRunFailure : public ProbeRun, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(ProbeRunFailure, ReportsTheFirstFailureClosesAndLeavesTheDisplay)
{
    const TGammaRamp newRamp = model().NewRamp();
    GetParam().script(*m_probe);
    EXPECT_EQ(run(), GetParam().message);
    // The probe is closed once, unless opening it failed.
    EXPECT_EQ(std::count(m_probe->calls.begin(), m_probe->calls.end(), "close"), GetParam().closed ? 1 : 0);
    EXPECT_EQ(m_display->ramp(), sampleRamp());
    EXPECT_EQ(model().NewRamp(), newRamp);
    EXPECT_TRUE(std::find(m_events.begin(), m_events.end(), "end") == m_events.end());
    EXPECT_FALSE(m_panel->waitCursor);
}

// Builds a script that answers all four patches of one level with the given code and Y, and true
// readings everywhere else.
const auto atLevel = [](int failingLevel, int code, double Y) {
    return [=](TScriptedProbe &probe) {
        probe.measure = [=](int n, QRgb patch) {
            if (n / 4 == failingLevel)
                return TScriptedProbe::Answer{code, {Y, 0, 0, 0}};
            return TScriptedProbe::Answer{0, DisplayReading(patch, LinearRamp())};
        };
    };
};

// A failed open reports without a close, while later failures close the probe. The black code
// fails above level 0, and at level 0 when the reading has light. A close failure after an earlier
// failure leaves the first message in place.
INSTANTIATE_TEST_SUITE_P(
    Table, ProbeRunFailure,
    ::testing::Values(
        FailureCase{"NoProbe", [](TScriptedProbe &p) { p.openCode = -1; },
                    QStringLiteral("Cannot open the probe for communication, code: -1"), false},
        FailureCase{"NoRefresh", [](TScriptedProbe &p) { p.frequencyCode = -200; },
                    QStringLiteral("Cannot set integration time, code: -200"), true},
        FailureCase{"ShortReply", atLevel(2, -112, 0), QStringLiteral("Could not take color measurement, code: -112"),
                    true},
        FailureCase{"BlackAtLevelThree", atLevel(3, -501, 0),
                    QStringLiteral("Could not take color measurement, code: -501"), true},
        FailureCase{"BlackAtLevelZeroWithLight", atLevel(0, -501, 0.5),
                    QStringLiteral("Could not take color measurement, code: -501"), true},
        FailureCase{"CloseFails", [](TScriptedProbe &p) { p.closeCode = -509; },
                    QStringLiteral("Unable to close probe, code:-509"), true},
        FailureCase{"CloseFailsAfterAnEarlierFailure",
                    [](TScriptedProbe &p) {
                        p.frequencyCode = -200;
                        p.closeCode = -509;
                    },
                    QStringLiteral("Cannot set integration time, code: -200"), true}),
    [](const auto &info) { return std::string(info.param.name); });

class TUnsupportedDisplay : public TDisplayGamma
{
public:
    bool isSupported() override { return false; }
    bool readRamp(TGammaRamp &) override { return false; }
    bool writeRamp(const TGammaRamp &) override { return false; }
};

TEST_F(ProbeRun, AnUnsupportedDisplayOpensNothing)
{
    // SetDisplayGamma returns the display it replaces, which is put back before the checks.
    auto memory = SetDisplayGamma(std::make_unique<TUnsupportedDisplay>());
    const QString message = run();
    SetDisplayGamma(std::move(memory));
    EXPECT_EQ(message, QStringLiteral("Cannot calibrate on current OS."));
    // The platform check comes before the probe is opened, so no probe call is made.
    EXPECT_TRUE(m_probe->calls.empty());
}

TEST_F(ProbeRun, AStoppedRunClosesTheProbeAndMakesNoRamp)
{
    const TGammaRamp newRamp = model().NewRamp();
    m_probe->measure = [](int n, QRgb patch) {
        // Stopping during the sixth measurement lets that measurement finish; the run then closes
        // the probe without fitting or signalling its end.
        if (n == 5)
            model().Stop();
        return TScriptedProbe::Answer{0, DisplayReading(patch, LinearRamp())};
    };
    EXPECT_EQ(run(), QString());
    EXPECT_EQ(m_probe->measurements, 6);
    EXPECT_EQ(m_probe->calls.back(), "close");
    EXPECT_EQ(model().NewRamp(), newRamp);
    EXPECT_EQ(m_display->ramp(), sampleRamp());
    EXPECT_EQ(m_events, std::vector<std::string>{"begin"});
    // A new run is not stopped by the old request.
    m_probe->measure = {};
    m_probe->measurements = 0;
    // Start clears the earlier stop request, so all 44 patches are measured.
    EXPECT_EQ(run(), QString());
    EXPECT_EQ(m_probe->measurements, 44);
}

} // namespace
