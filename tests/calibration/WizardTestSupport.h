#pragma once

#include "CalibrationMessages.h"
#include "CalibrationTestSupport.h"
#include "CalibratorController.h"

#include <memory>
#include <vector>

// A wizard on the in-memory display (starting with sampleRamp()), its settings in the
// test's own home, its message boxes recorded.
class WizardTest : public CalibrationStoreTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the wizard (after the display's starting ramp is set).
    void makeWizard();
    // Triggers Next or Back, as the buttons do.
    void next();
    void back();
    void chooseHardware();
    // Makes the wizard and goes to the measuring page by the hardware method.
    void toProbePage();

    struct Message
    {
        QString text;
        QMessageBox::Icon icon;
    };
    std::vector<Message> m_messages;
    TMemoryDisplayGamma *m_display = nullptr;
    std::unique_ptr<TCalibratorController> m_wizard;

private:
    std::unique_ptr<TDisplayGamma> m_previousDisplay;
    TCalibrationMessageBox m_previousBox;
};
