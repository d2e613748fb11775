/*
 * Runs the calibration wizard's probe page end to end against a colorimeter simulator served on a
 * local socket. The socket path reaches the code through an environment variable. Each patch the
 * probe UI shows is converted to XYZ through the in-memory display's current ramp and handed to
 * the simulator. The tests check the order of the 45 patches, the progress reports, the fitted
 * ramp and where it is stored. They also cover failure messages, cancelling and program exit
 * during a run, and buttons locked during a run. The scripted probe covers failures the simulator
 * cannot produce: a failing close, an unsupported display and a fitted ramp the ramp check
 * refuses.
 */
#include "CalibratorFrames.h"
#include "CalibratorModelFactory.h"
#include "DisplayGamma.h"
#include "GammaRamp.h"
#include "ICMManager.h"
#include "MemoryDisplayGamma.h"
#include "ProbeTestSupport.h"
#include "ProbeUI.h"
#include "RegistryManager.h"
#include "SimulatorHosts.h"
#include "VnxProbeModel.h"
#include "WizardTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

using Page = TCalibratorController::Page;

// XYZ of the tests' display for a patch, through the display's current ramp.
std::array<double, 3> displayXYZ(QRgb patch, const TGammaRamp &ramp)
{
    // Yxy is converted back to XYZ as X = Y·x/y and Z = Y·z/y. A black reading has y = 0, so it
    // maps to zero instead of dividing by zero.
    const ChromaYxyResult r = DisplayReading(patch, ramp);
    if (r.y == 0)
        return {0, 0, 0};
    return {r.Y * r.x / r.y, r.Y, r.Y * r.z / r.y};
}

// The wizard's probe page with the simulated colorimeter on the local socket, the
// pauses skipped.
class ProbeWizard : public WizardTest
{
protected:
    void SetUp() override
    {
        WizardTest::SetUp();
        // The socket file lives inside the temporary directory, so the directory must exist.
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("usb0")).toStdString();
        ::setenv("VNXCAL_USB_SOCKET", m_path.c_str(), 1);
        auto &model = CalibratorModelFactory().GetProbeModel();
        // A no-op sleeper skips the probe model's pauses. The previous sleeper is kept so TearDown
        // can put it back.
        m_previousSleeper = model.SetSleeper([](int) {});
    }
    void TearDown() override
    {
        // The wizard goes first, then the host, so neither is still running when the sleeper and
        // socket setting are restored below.
        m_wizard.reset();
        m_host.reset();
        CalibratorModelFactory().GetProbeModel().SetSleeper(std::move(m_previousSleeper));
        ::unsetenv("VNXCAL_USB_SOCKET");
        WizardTest::TearDown();
    }

    // Tests call this themselves rather than SetUp doing it. That lets the NoSocket case run with
    // nothing listening.
    void startHost() { m_host = std::make_unique<sim::SocketHost>(m_device, m_path); }

    // To the measuring page; every shown patch reaches the simulator's sensor.
    void toMeasuringPage()
    {
        toProbePage();
        TProbeUI *probe = m_wizard->frameDoCalibrate->probe;
        // The probe itself is the connection's context, so the handler is dropped along with it.
        // Hooks run before the simulator's display is updated, so a fault injected at patch n
        // affects the reading of that patch.
        QObject::connect(probe, &TProbeUI::PatchShown, probe, [this](const QColor &colour) {
            m_patches.push_back(colour.rgb());
            if (m_onPatch)
                m_onPatch(int(m_patches.size()) - 1, colour.rgb());
            // The ramp is read at the time each patch is shown, so readings follow whatever ramp
            // the wizard has written.
            const auto xyz = displayXYZ(colour.rgb(), m_display->ramp());
            m_device.setDisplay(xyz[0], xyz[1], xyz[2]);
        });
        m_wizard->frameDoCalibrate->probe->SetOnCalibrationProgress(
            [this, previous = probe->OnCalibrationProgress()](TAbstractProbeModel *sender, int percent) {
                // The wizard's own handler runs first so that the label recorded below already
                // shows this percentage.
                previous(sender, percent);
                m_progress.push_back(percent);
                m_labels.push_back(m_wizard->frameDoCalibrate->lblProgress->text());
            });
    }

    // The click returns only when the run is over. The tests inspect the results right after it.
    void calibrate() { m_wizard->frameDoCalibrate->btnCalibrate->click(); }

    sim::DeviceSimulator m_device{sim::model410(sim::Link::Usb), sim::Link::Usb};
    std::unique_ptr<sim::SocketHost> m_host;
    std::vector<QRgb> m_patches;
    std::vector<int> m_progress;
    std::vector<QString> m_labels;
    std::function<void(int, QRgb)> m_onPatch;

private:
    QTemporaryDir m_dir;
    std::string m_path;
    std::function<void(int)> m_previousSleeper;
};

TEST_F(ProbeWizard, MeasuresTheDisplayAndStoresTheFittedRampOnOk)
{
    startHost();
    toMeasuringPage();
    int ticks = 0;
    QTimer timer;
    // A zero-interval timer fires on each event-loop pass. A nonzero count shows the blocking
    // click kept the loop running.
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(0);
    calibrate();
    timer.stop();

    // The streamed message is evaluated only when the assertion fails, which is only when a
    // message exists.
    ASSERT_TRUE(m_messages.empty()) << m_messages[0].text.toStdString();
    EXPECT_GT(ticks, 0) << "the event loop ran during the measurement";
    // Patch 0 is the first patch shown. Then each of 11 levels (0, 25, … 250) shows grey, red,
    // green and blue in turn. For example, level 10 fills indices 41 to 44 with value 250.
    ASSERT_EQ(m_patches.size(), 45u);
    for (int i = 0; i <= 10; ++i) {
        const int a = 25 * i;
        EXPECT_EQ(m_patches[std::size_t(1 + 4 * i)], qRgb(a, a, a));
        EXPECT_EQ(m_patches[std::size_t(2 + 4 * i)], qRgb(a, 0, 0));
        EXPECT_EQ(m_patches[std::size_t(3 + 4 * i)], qRgb(0, a, 0));
        EXPECT_EQ(m_patches[std::size_t(4 + 4 * i)], qRgb(0, 0, a));
    }
    // Twelve reports, rising by 9 from 0 and ending at 100.
    EXPECT_EQ(m_progress, (std::vector<int>{0, 9, 18, 27, 36, 45, 54, 63, 72, 81, 90, 100}));
    EXPECT_EQ(m_labels.back(), QStringLiteral("Calibrating, please wait...100%"));
    EXPECT_EQ(m_wizard->frameDoCalibrate->lblProgress->text(), QStringLiteral("Calibration is successful."));
    EXPECT_EQ(m_wizard->frameDoCalibrate->progressBar->value(), 100);
    EXPECT_TRUE(m_wizard->ActionNext->isEnabled());
    EXPECT_TRUE(m_wizard->ActionBack->isEnabled());
    EXPECT_TRUE(m_wizard->frameDoCalibrate->btnCalibrate->isEnabled());

    const TVnxProbeModel &model = CalibratorModelFactory().GetProbeModel();
    TICMManager fit;
    // The fit is recomputed from the model's four recorded series and the target white (x 0.2848,
    // y 0.2932). This checks that the wizard kept exactly that fit.
    const TGammaRamp expected = fit.ProbeFit(model.GreySeries(), model.RedSeries(), model.GreenSeries(),
                                             model.BlueSeries(), WhiteXYZ(0.2848, 0.2932));
    ASSERT_EQ(model.NewRamp(), expected);
    // A white bluer than D65 leaves blue near full scale and lowers red and green. The tolerance
    // is 30 ramp units.
    EXPECT_NEAR(expected.at(0, 255), 53799, 30);
    EXPECT_NEAR(expected.at(1, 255), 56423, 30);
    EXPECT_NEAR(expected.at(2, 255), 65024, 30);
    // The new ramp is already on the display before leaving the page.
    EXPECT_EQ(m_display->ramp(), expected);

    next();
    ASSERT_EQ(m_wizard->PageIndex(), Page::successCalibrationSheet);
    m_wizard->ActionOK->trigger();
    EXPECT_EQ(m_wizard->result(), QDialog::Accepted);
    EXPECT_EQ(m_display->ramp(), expected);
    TGammaRamp stored;
    // OK writes both the ramp and a positive calibration date to the store.
    ASSERT_TRUE(TRegistryManager().ReadRampCurve(stored));
    EXPECT_EQ(stored, expected);
    EXPECT_GT(TRegistryManager().ReadCalibrationDate(), 0);
}

// One failure case: `name` becomes the test's name, `arrange` prepares the host before the run,
// and `message` is the warning text expected.
struct ProbeFailure
{
    const char *name;
    std::function<void(ProbeWizard &)> arrange;
    QString message;
};

// Exposes protected fixture members so the table's lambdas, which take a ProbeWizard&, can reach
// them.
class ProbeWizardFailure : public ProbeWizard, public ::testing::WithParamInterface<ProbeFailure>
{
public:
    // Accessors for the table.
    sim::DeviceSimulator &device() { return m_device; }
    void start() { startHost(); }
    void onPatch(std::function<void(int, QRgb)> f) { m_onPatch = std::move(f); }
};

TEST_P(ProbeWizardFailure, ShowsTheMessageAndLeavesDisplayAndStore)
{
    // Arranging happens before the page is reached. For NoSocket no host is ever started.
    GetParam().arrange(*this);
    toMeasuringPage();
    calibrate();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, GetParam().message);
    EXPECT_EQ(m_messages[0].icon, QMessageBox::Warning);
    EXPECT_EQ(m_wizard->PageIndex(), Page::calibrationErrSheet);
    // A failed run leaves the sample ramp on the display and writes no settings file. It also
    // clears any busy cursor.
    EXPECT_EQ(m_display->ramp(), sampleRamp());
    EXPECT_FALSE(QFile::exists(settingsFile()));
    EXPECT_TRUE(m_wizard->frameDoCalibrate->btnCalibrate->isEnabled());
    EXPECT_FALSE(QApplication::overrideCursor());
    // The probe was closed: a new run can open it.
    if (m_host) {
        char version[16] = {};
        EXPECT_EQ(vnxOpenUSBChroma(version, 0), 0);
        EXPECT_EQ(vnxCloseCalibrator(), 0);
    }
    back();
    EXPECT_EQ(m_wizard->PageIndex(), Page::chooseMethodSheet);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProbeWizardFailure,
    ::testing::Values(
        ProbeFailure{"NoSocket", [](ProbeWizard &) {},
                     QStringLiteral("Cannot open the probe for communication, code: -1")},
        ProbeFailure{"NoRefresh",
                     [](ProbeWizard &t) {
                         // The cast is valid because this suite always passes a
                         // ProbeWizardFailure.
                         auto &f = static_cast<ProbeWizardFailure &>(t);
                         // A refresh of 0 makes the frequency measurement fail, giving code -200.
                         f.device().setRefreshHz(0);
                         f.start();
                     },
                     QStringLiteral("Cannot set integration time, code: -200")},
        ProbeFailure{"ShortReply",
                     [](ProbeWizard &t) {
                         auto &f = static_cast<ProbeWizardFailure &>(t);
                         f.start();
                         // The index counts from the run's first patch, so 10 is a patch from
                         // level 2.
                         f.onPatch([&f](int n, QRgb) {
                             if (n == 10)
                                 f.device().injectFault(sim::Fault::ShortReply);
                         });
                     },
                     QStringLiteral("Could not take color measurement, code: -112")},
        ProbeFailure{"BlackAtLevelThree",
                     [](ProbeWizard &t) {
                         auto &f = static_cast<ProbeWizardFailure &>(t);
                         f.start();
                         f.onPatch([&f](int n, QRgb) {
                             // The sensor sees nothing from level 3 on.
                             if (n >= 13)
                                 f.device().setRawCounts(std::array<uint32_t, 3>{0, 0, 0});
                         });
                     },
                     QStringLiteral("Could not take color measurement, code: -501")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ProbeWizard, QuitDuringARunStopsClosesAndQuits)
{
    startHost();
    toMeasuringPage();
    m_onPatch = [this](int n, QRgb) {
        if (n == 10)
            QTimer::singleShot(0, m_wizard.get(), [this] { m_wizard->reject(); });
    };
    calibrate();
    EXPECT_EQ(m_wizard->result(), QDialog::Rejected);
    EXPECT_FALSE(m_wizard->isVisible());
    // Fewer than 45 patches shows the run stopped early rather than finishing.
    EXPECT_LT(m_patches.size(), 45u);
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(m_display->ramp(), sampleRamp());
    EXPECT_FALSE(QFile::exists(settingsFile()));
    char version[16] = {};
    EXPECT_EQ(vnxOpenUSBChroma(version, 0), 0);
    EXPECT_EQ(vnxCloseCalibrator(), 0);
}

// The program's end tells every event loop of the thread to exit, the run's own too: the
// run stops instead of waiting for patches nobody paints, the wizard quits, the display
// gets back its ramp and the probe is closed.
TEST_F(ProbeWizard, TheProgramsEndDuringARunStopsItAndLeavesTheDisplay)
{
    startHost();
    toMeasuringPage();
    // exit() asks every running event loop of this thread to quit, including the run's own.
    m_onPatch = [](int n, QRgb) {
        if (n == 10)
            QCoreApplication::exit(0);
    };
    // A run left waiting is freed after a bound, so that the test reports it instead of
    // hanging.
    std::mutex mutex;
    std::condition_variable ended;
    bool returned = false;
    std::atomic<bool> freed{false};
    TProbeUI *probe = m_wizard->frameDoCalibrate->probe;
    // If calibrate() has not returned within 30 seconds, this thread marks the run as freed and
    // stops the probe from outside.
    std::thread rescue([&] {
        std::unique_lock lock(mutex);
        if (!ended.wait_for(lock, std::chrono::seconds(30), [&] { return returned; })) {
            freed.store(true);
            probe->Stop();
        }
    });
    // The flag is set under the mutex before notifying, so the rescue thread's predicate cannot
    // miss it.
    calibrate();
    {
        std::lock_guard lock(mutex);
        returned = true;
    }
    ended.notify_all();
    rescue.join();
    // The thread's loops start afresh for the tests that follow.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();

    // A true flag means calibrate() returned only because the rescue thread stopped it.
    EXPECT_FALSE(freed.load()) << "the run waited for a patch to be painted";
    EXPECT_LT(m_patches.size(), 45u);
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(m_wizard->result(), QDialog::Rejected);
    EXPECT_FALSE(m_wizard->isVisible());
    EXPECT_NE(m_wizard->frameDoCalibrate->lblProgress->text().toStdString(), "Calibration is successful.");
    EXPECT_EQ(m_display->ramp(), sampleRamp());
    EXPECT_FALSE(QFile::exists(settingsFile()));
    char version[16] = {};
    EXPECT_EQ(vnxOpenUSBChroma(version, 0), 0);
    EXPECT_EQ(vnxCloseCalibrator(), 0);
}

TEST_F(ProbeWizard, ButtonsAreDisabledDuringARun)
{
    startHost();
    toMeasuringPage();
    bool checked = false;
    // The check runs once, at patch 20, while the run is certainly in progress.
    m_onPatch = [this, &checked](int n, QRgb) {
        if (n != 20)
            return;
        checked = true;
        EXPECT_TRUE(m_wizard->ProbeRunning());
        EXPECT_FALSE(m_wizard->ActionBack->isEnabled());
        EXPECT_FALSE(m_wizard->ActionNext->isEnabled());
        EXPECT_FALSE(m_wizard->ActionOK->isEnabled());
        EXPECT_FALSE(m_wizard->ActionResetRamp->isEnabled());
        EXPECT_FALSE(m_wizard->frameDoCalibrate->btnCalibrate->isEnabled());
        // Navigation asked for anyway does nothing.
        m_wizard->GoToPreviousPage();
        m_wizard->accept();
        EXPECT_EQ(m_wizard->PageIndex(), Page::doCalibrateSheet);
        EXPECT_TRUE(m_wizard->isVisible());
    };
    calibrate();
    EXPECT_TRUE(checked);
    EXPECT_TRUE(m_messages.empty());
}

// Failures the simulator cannot produce, with the scripted probe.
class ScriptedProbeWizard : public WizardTest, public ::testing::WithParamInterface<int>
{
};

// A display that reports no gamma support and fails every ramp read and write.
class TUnsupportedDisplay : public TDisplayGamma
{
public:
    bool isSupported() override { return false; }
    bool readRamp(TGammaRamp &) override { return false; }
    bool writeRamp(const TGammaRamp &) override { return false; }
};

TEST_P(ScriptedProbeWizard, CloseFailuresAndUnsupportedDisplay)
{
    auto probe = std::make_unique<TScriptedProbe>();
    // The raw pointer stays valid after ownership moves, as long as `driver` lives. That is for
    // the rest of the test.
    TScriptedProbe *p = probe.get();
    ScopedProbeDriver driver(std::move(probe));
    QString expected;
    // Case 0: only close fails. Case 1: the frequency step fails and close fails as well, but only
    // the frequency message appears. Case 2: the display is unsupported.
    switch (GetParam()) {
    case 0:
        p->closeCode = -509;
        expected = QStringLiteral("Unable to close probe, code:-509");
        break;
    case 1:
        p->closeCode = -509;
        p->frequencyCode = -200;
        expected = QStringLiteral("Cannot set integration time, code: -200");
        break;
    case 2:
        expected = QStringLiteral("Cannot calibrate on current OS.");
        break;
    }
    toProbePage();
    // The scripted probe's default reading depends on the last patch shown, so it has to be told
    // each one.
    QObject::connect(m_wizard->frameDoCalibrate->probe, &TProbeUI::PatchShown,
                     [p](const QColor &c) { p->patch = c.rgb(); });
    std::unique_ptr<TDisplayGamma> memory;
    // The unsupported display is in place only for the click. SetDisplayGamma hands back the
    // memory display, which is reinstalled so `m_display` is valid again for the checks.
    if (GetParam() == 2)
        memory = SetDisplayGamma(std::make_unique<TUnsupportedDisplay>());
    m_wizard->frameDoCalibrate->btnCalibrate->click();
    if (memory)
        SetDisplayGamma(std::move(memory));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, expected);
    EXPECT_EQ(m_wizard->PageIndex(), Page::calibrationErrSheet);
    // With an unsupported display the wizard never touches the probe. Otherwise the probe is
    // always closed last.
    if (GetParam() == 2)
        EXPECT_TRUE(p->calls.empty());
    else
        EXPECT_EQ(p->calls.back(), "close");
    EXPECT_EQ(m_display->ramp(), sampleRamp());
    EXPECT_FALSE(QFile::exists(settingsFile()));
}

INSTANTIATE_TEST_SUITE_P(Close, ScriptedProbeWizard, ::testing::Values(0, 1, 2));

// A display far bluer than the target white: the fit turns blue down further than the
// ramp check lets through.
TEST_F(WizardTest, OkWithARampTheCheckRefusesSaysSoAndStoresNothing)
{
    auto probe = std::make_unique<TScriptedProbe>();
    TScriptedProbe *p = probe.get();
    // A blue gain of 12 makes every reading far bluer than the target white.
    p->measure = [](int, QRgb patch) { return TScriptedProbe::Answer{0, DisplayReading(patch, LinearRamp(), 12)}; };
    ScopedProbeDriver driver(std::move(probe));
    toProbePage();
    QObject::connect(m_wizard->frameDoCalibrate->probe, &TProbeUI::PatchShown,
                     [p](const QColor &c) { p->patch = c.rgb(); });
    m_wizard->frameDoCalibrate->btnCalibrate->click();
    ASSERT_TRUE(m_messages.empty()) << m_messages[0].text.toStdString();
    // The run itself succeeds without a message. Only the fitted ramp fails the check.
    const TGammaRamp ramp = m_wizard->CurrentModel().NewRamp();
    ASSERT_FALSE(IsRampValid(ramp));
    next();
    ASSERT_EQ(m_wizard->PageIndex(), Page::successCalibrationSheet);
    // OK still accepts the dialog, but it warns and keeps the sample ramp and the store untouched.
    m_wizard->ActionOK->trigger();
    EXPECT_EQ(m_wizard->result(), QDialog::Accepted);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, QStringLiteral("The calibration result failed the ramp check and was not saved."));
    EXPECT_EQ(m_messages[0].icon, QMessageBox::Warning);
    EXPECT_EQ(m_display->ramp(), sampleRamp());
    EXPECT_FALSE(QFile::exists(settingsFile()));
}

} // namespace
