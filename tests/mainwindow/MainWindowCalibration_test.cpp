#include "MainWindowFixture.h"

#include "CrtcGamma.h"
#include "ModalCloser.h"
#include "Options.h"
#include "XvfbServer.h"
#include "frmImage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QSettings>
#include <QStandardPaths>

#include <cstdlib>
#include <optional>

namespace {

// The Calibration command with the real calibration library, its ramps on an Xvfb's CRTC.
class MainWindowCalibration : public MainWindowFixture, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        if (!m_xvfb.isRunning())
            GTEST_SKIP() << m_xvfb.error().toStdString();
        ::unsetenv("LUMETRA_DISPLAY_GAMMA");
        ::setenv("DISPLAY", m_xvfb.displayName().constData(), 1);
    }
    void TearDown() override
    {
        window.reset();
        ::unsetenv("DISPLAY");
        MainWindowFixture::TearDown();
    }

    XvfbServer m_xvfb;
};

TEST_P(MainWindowCalibration, OpensTheWizardThenReloadsTheStoredRampWhenAsked)
{
    // A stored ramp, valid and not the linear one.
    TGammaRamp stored;
    {
        QSettings ini(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                          + QStringLiteral("/Tintwise/QORColorCali.ini"),
                      QSettings::IniFormat);
        for (int n = 0; n < 768; ++n) {
            stored.words[std::size_t(n)] = std::uint16_t((n % 256) * 250 + (n / 256) * 100);
            ini.setValue(QStringLiteral("Monitor/RampCurve/%1").arg(n), stored.words[std::size_t(n)]);
        }
    }
    Options->Calibrator = GetParam();
    window = std::make_unique<TfrmImage>(nullptr, QStringLiteral(LUMETRA_PATH));
    const std::optional<TGammaRamp> found = readCrtcGamma(m_xvfb.displayName());
    ASSERT_TRUE(found);

    {
        TModalCloser closer;
        window->ToolsCalibration1Execute();
        EXPECT_EQ(closer.lastTitle(), QStringLiteral("QOR Universal Color Calibrator"));
    }
    // Closed without saving: the display's own ramp is back, or the stored one when the
    // program is to show it.
    EXPECT_EQ(readCrtcGamma(m_xvfb.displayName()), GetParam() == 1 ? stored : *found);
}

INSTANTIATE_TEST_SUITE_P(CalibratorOption, MainWindowCalibration, ::testing::Values(0, 1));

class MainWindowCalibrationCancel : public MainWindowCalibration
{
};

// The command makes the display linear for the wizard; closing the wizard without
// saving gives the user's ramp back, and exiting the program leaves it there.
TEST_F(MainWindowCalibrationCancel, PutsBackTheRampTheUserHadAndExitKeepsIt)
{
    ASSERT_TRUE(writeCrtcGamma(m_xvfb.displayName(), nightLightRamp()));
    Options->Calibrator = 0;
    window = std::make_unique<TfrmImage>(nullptr, QStringLiteral(LUMETRA_PATH));
    for (int round = 0; round < 2; ++round) {
        std::optional<TGammaRamp> inWizard;
        {
            TModalCloser closer([&] { inWizard = readCrtcGamma(m_xvfb.displayName()); });
            window->ToolsCalibration1Execute();
            EXPECT_EQ(closer.lastTitle(), QStringLiteral("QOR Universal Color Calibrator"));
        }
        TGammaRamp linear;
        for (int n = 0; n < 768; ++n)
            linear.words[std::size_t(n)] = std::uint16_t((n % 256) * 255);
        EXPECT_EQ(inWizard, linear) << round;
        EXPECT_EQ(readCrtcGamma(m_xvfb.displayName()), nightLightRamp()) << round;
    }
    window.reset();
    EXPECT_EQ(readCrtcGamma(m_xvfb.displayName()), nightLightRamp());
}

// A calibration saved with OK stays on the display for the rest of the run (the option
// does not ask for the stored ramp to be reloaded), and exiting takes it off again: the
// program put it there, unlike the ramp the user had.
TEST_F(MainWindowCalibrationCancel, ARampSavedInTheWizardIsTakenOffAtExit)
{
    ASSERT_TRUE(writeCrtcGamma(m_xvfb.displayName(), nightLightRamp()));
    Options->Calibrator = 0;
    window = std::make_unique<TfrmImage>(nullptr, QStringLiteral(LUMETRA_PATH));
    bool saved = false;
    {
        // The visual run on its defaults, to the success page, then OK.
        TModalCloser closer([&] {
            QWidget *wizard = QApplication::activeModalWidget();
            auto *next = wizard->findChild<QAction *>(QStringLiteral("ActionNext"));
            auto *ok = wizard->findChild<QAction *>(QStringLiteral("ActionOK"));
            if (!next || !ok || saved)
                return;
            for (int page = 0; page < 6; ++page)
                next->trigger();
            saved = ok->isEnabled();
            ok->trigger();
        });
        window->ToolsCalibration1Execute();
        EXPECT_EQ(closer.lastTitle(), QStringLiteral("QOR Universal Color Calibrator"));
    }
    ASSERT_TRUE(saved);
    TGammaRamp linear;
    for (int n = 0; n < 768; ++n)
        linear.words[std::size_t(n)] = std::uint16_t((n % 256) * 255);
    const std::optional<TGammaRamp> calibrated = readCrtcGamma(m_xvfb.displayName());
    ASSERT_TRUE(calibrated);
    EXPECT_NE(*calibrated, linear);
    EXPECT_NE(*calibrated, nightLightRamp());
    window.reset();
    EXPECT_EQ(readCrtcGamma(m_xvfb.displayName()), linear);
}

} // namespace
