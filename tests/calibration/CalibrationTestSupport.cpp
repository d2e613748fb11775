#include "CalibrationTestSupport.h"

#include <QDir>
#include <QSettings>

void CalibrationStoreTest::SetUp()
{
    TempHomeTest::SetUp();
    // Qt keeps the user settings folder it found first; point it at this test's folder.
    QDir().mkpath(tempPath(QStringLiteral("config")));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, tempPath(QStringLiteral("config")));
}

QString CalibrationStoreTest::settingsFile() const
{
    return tempPath(QStringLiteral("config/Tintwise/QORColorCali.ini"));
}

TGammaRamp sampleRamp()
{
    TGammaRamp ramp;
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 0; i < 256; ++i)
            ramp.at(channel, i) = static_cast<std::uint16_t>(i * 250 + channel * 100);
    return ramp;
}
