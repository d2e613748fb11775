#include "MainWindowFixture.h"

#include "CrtcGamma.h"
#include "ModalCloser.h"
#include "Options.h"
#include "XvfbServer.h"
#include "frmImage.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QStandardPaths>

#include <cstdlib>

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

    {
        TModalCloser closer;
        window->ToolsCalibration1Execute();
        EXPECT_EQ(closer.lastTitle(), QStringLiteral("QOR Universal Color Calibrator"));
    }
    TGammaRamp linear;
    for (int n = 0; n < 768; ++n)
        linear.words[std::size_t(n)] = std::uint16_t((n % 256) * 255);
    EXPECT_EQ(readCrtcGamma(m_xvfb.displayName()), GetParam() == 1 ? stored : linear);
}

INSTANTIATE_TEST_SUITE_P(CalibratorOption, MainWindowCalibration, ::testing::Values(0, 1));

} // namespace
