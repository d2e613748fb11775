/*
 * Provides the shared fixture for the wizard tests. SetUp installs an in-memory display holding
 * the sample ramp and captures message boxes into `m_messages` instead of showing them; TearDown
 * undoes both in reverse order. Small helpers drive the wizard's actions and walk it to the probe
 * page.
 */
#include "WizardTestSupport.h"

#include "CalibratorFrames.h"
#include "DisplayGamma.h"
#include "MemoryDisplayGamma.h"

#include <QAction>
#include <QRadioButton>

void WizardTest::SetUp()
{
    CalibrationStoreTest::SetUp();
    auto display = std::make_unique<TMemoryDisplayGamma>(sampleRamp());
    m_display = display.get();
    // The displaced display and message box are kept so TearDown can put them back.
    m_previousDisplay = SetDisplayGamma(std::move(display));
    m_previousBox = SetCalibrationMessageBox(
        [this](const QString &text, QMessageBox::Icon icon) { m_messages.push_back({text, icon}); });
}

void WizardTest::TearDown()
{
    // The wizard is destroyed before the display and message box it uses are swapped back.
    m_wizard.reset();
    SetCalibrationMessageBox(std::move(m_previousBox));
    SetDisplayGamma(std::move(m_previousDisplay));
    CalibrationStoreTest::TearDown();
}

void WizardTest::makeWizard()
{
    m_wizard = std::make_unique<TCalibratorController>();
    m_wizard->show();
}

void WizardTest::next()
{
    // An ASSERT failure here returns only from this helper, so the calling test carries on.
    ASSERT_TRUE(m_wizard->ActionNext->isEnabled()) << "on page " << m_wizard->PageIndex();
    m_wizard->ActionNext->trigger();
}

void WizardTest::back()
{
    ASSERT_TRUE(m_wizard->ActionBack->isEnabled()) << "on page " << m_wizard->PageIndex();
    m_wizard->ActionBack->trigger();
}

void WizardTest::chooseHardware()
{
    m_wizard->frameChooseMethod->rBtnCaliHardware->click();
}

void WizardTest::toProbePage()
{
    makeWizard();
    next();
    chooseHardware();
    next();
    next();
    next();
    // Next from the first page, choose the hardware method, then three more Nexts reach the
    // calibrate page.
    ASSERT_EQ(m_wizard->PageIndex(), TCalibratorController::doCalibrateSheet);
}
