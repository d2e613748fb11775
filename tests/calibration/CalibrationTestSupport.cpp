/*
 * Shared calibration test fixtures: a settings-file path under the generic config location, a
 * fixture that swaps an in-memory display in for the current one and restores it afterwards, and a
 * fixed sample ramp.
 */
#include "CalibrationTestSupport.h"

#include "DisplayGamma.h"
#include "MemoryDisplayGamma.h"

#include <QStandardPaths>

QString CalibrationStoreTest::settingsFile() const
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Tintwise/QORColorCali.ini");
}

MemoryDisplayTest::MemoryDisplayTest() = default;
MemoryDisplayTest::~MemoryDisplayTest() = default;

void MemoryDisplayTest::SetUp()
{
    auto display = std::make_unique<TMemoryDisplayGamma>(sampleRamp());
    // The raw pointer stays for checks; ownership moves into SetDisplayGamma, which hands back the
    // display it replaces.
    m_display = display.get();
    m_previous = SetDisplayGamma(std::move(display));
}

void MemoryDisplayTest::TearDown()
{
    SetDisplayGamma(std::move(m_previous));
}

TGammaRamp sampleRamp()
{
    TGammaRamp ramp;
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 0; i < 256; ++i)
            ramp.at(channel, i) = static_cast<std::uint16_t>(i * 250 + channel * 100);
    return ramp;
}
