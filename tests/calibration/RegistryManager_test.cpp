/*
 * Tests the settings store for the calibration ramp and date, held in an INI file under the user's
 * settings path. The store keeps one key per ramp entry and writes only ramps that pass the ramp
 * check. Any damaged entry makes the whole ramp read as absent. A full disk or an unreadable file
 * leaves the stored data untouched. Also checks that dates are counted in days from the end of
 * 1899.
 */
#include "RegistryManager.h"

#include "CalibrationTestSupport.h"
#include "SettingsFile.h"
#include "SmallFileSystem.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QTimeZone>

namespace {

using RegistryManager = CalibrationStoreTest;

QSettings rawSettings()
{
    // Opens the same store directly, bypassing TRegistryManager, so tests can inspect or damage
    // its keys.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tintwise"),
                     QStringLiteral("QORColorCali"));
}

TEST_F(RegistryManager, RampRoundTripsUnderItsKeys)
{
    ASSERT_TRUE(TRegistryManager().WriteRampCurve(sampleRamp()));
    EXPECT_TRUE(QFile::exists(settingsFile()));
    {
        QSettings raw(settingsFile(), QSettings::IniFormat);
        // Keys are numbered channel·256 + entry: 256 is the first green entry and 767 the last
        // blue one.
        EXPECT_EQ(raw.value(QStringLiteral("Monitor/RampCurve/0")).toInt(), 0);
        EXPECT_EQ(raw.value(QStringLiteral("Monitor/RampCurve/256")).toInt(), 100);
        EXPECT_EQ(raw.value(QStringLiteral("Monitor/RampCurve/767")).toInt(), 255 * 250 + 200);
    }
    TGammaRamp read;
    ASSERT_TRUE(TRegistryManager().ReadRampCurve(read));
    EXPECT_EQ(read, sampleRamp());
}

TEST_F(RegistryManager, ARampThatFailsTheCheckIsNotWritten)
{
    TGammaRamp bad = sampleRamp();
    // Lowering red's top entry makes the ramp fail the check. The store then gets no keys at all.
    bad.at(TGammaRamp::Red, 255) = 100;
    EXPECT_FALSE(TRegistryManager().WriteRampCurve(bad));
    TGammaRamp read;
    EXPECT_FALSE(TRegistryManager().ReadRampCurve(read));
    EXPECT_TRUE(rawSettings().allKeys().isEmpty());
}

TEST_F(RegistryManager, NoStoreReadsAsNone)
{
    TGammaRamp read = sampleRamp();
    // A failed read leaves the caller's ramp unchanged, and a missing date reads as 0.
    EXPECT_FALSE(TRegistryManager().ReadRampCurve(read));
    EXPECT_EQ(read, sampleRamp());
    EXPECT_EQ(TRegistryManager().ReadCalibrationDate(), 0.0);
}

struct Damage
{
    const char *name;
    const char *key;
    const char *value; // nullptr removes the value
};

// Google Test prints the parameter by its name in failure output.
void PrintTo(const Damage &r, std::ostream *os)
{
    *os << r.name;
}

class DamagedRamp : public RegistryManager, public ::testing::WithParamInterface<Damage>
{
};

// Anything but 768 whole words 0..65535 counts as no stored ramp.
TEST_P(DamagedRamp, CountsAsNoStoredRamp)
{
    // A valid ramp is written first, so only the one damaged key can make the read fail.
    ASSERT_TRUE(TRegistryManager().WriteRampCurve(sampleRamp()));
    {
        QSettings raw = rawSettings();
        const QString key = QStringLiteral("Monitor/RampCurve/") + QLatin1String(GetParam().key);
        if (GetParam().value)
            raw.setValue(key, QString::fromLatin1(GetParam().value));
        else
            raw.remove(key);
    }
    TGammaRamp read = LinearRamp();
    EXPECT_FALSE(TRegistryManager().ReadRampCurve(read));
    EXPECT_EQ(read, LinearRamp());
}

// The rows cover: a missing first or last key, text, an empty value, a negative value, 65536 (just
// above 16 bits), 4294967296 (just above 32 bits), a fraction and a hexadecimal literal.
INSTANTIATE_TEST_SUITE_P(Table, DamagedRamp,
                         ::testing::Values(Damage{"FirstMissing", "0", nullptr},
                                           Damage{"LastMissing", "767", nullptr},
                                           Damage{"NotANumber", "300", "abc"}, Damage{"Empty", "300", ""},
                                           Damage{"Negative", "300", "-1"}, Damage{"AboveAWord", "300", "65536"},
                                           Damage{"AboveAnInt", "300", "4294967296"},
                                           Damage{"Fraction", "300", "12.5"}, Damage{"Hex", "300", "0x10"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RegistryManager, AListValueCountsAsNoStoredRamp)
{
    ASSERT_TRUE(TRegistryManager().WriteRampCurve(sampleRamp()));
    // A key holding a list instead of a single value also spoils the ramp.
    rawSettings().setValue(QStringLiteral("Monitor/RampCurve/5"), QStringList{"1", "2"});
    TGammaRamp read;
    EXPECT_FALSE(TRegistryManager().ReadRampCurve(read));
}

TEST_F(RegistryManager, DateRoundTripsAndUnreadableDateIsZero)
{
    ASSERT_TRUE(TRegistryManager().WriteCalibrationDate(45291.625));
    EXPECT_EQ(TRegistryManager().ReadCalibrationDate(), 45291.625);
    // The date is stored as its decimal text, with no loss.
    EXPECT_EQ(QSettings(settingsFile(), QSettings::IniFormat).value("Monitor/CalibrationDate/Date").toString(),
              QStringLiteral("45291.625"));

    rawSettings().setValue(QStringLiteral("Monitor/CalibrationDate/Date"), QStringLiteral("yesterday"));
    // Text that is not a number reads as date 0.
    EXPECT_EQ(TRegistryManager().ReadCalibrationDate(), 0.0);
}

TEST_F(RegistryManager, AFullDiskKeepsTheStoredRampAndDate)
{
    tw::test::TSmallFileSystem disk;
    // The test skips instead of failing where a small filesystem cannot be mounted.
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    const QString config = disk.filePath(QStringLiteral("config"));
    // Points the user-scope INI files at the small disk, so the store becomes
    // config/Tintwise/QORColorCali.ini there.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    ASSERT_TRUE(TRegistryManager().WriteRampCurve(sampleRamp()));
    ASSERT_TRUE(TRegistryManager().WriteCalibrationDate(4000.25));
    QFile file(config + QStringLiteral("/Tintwise/QORColorCali.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    ASSERT_TRUE(disk.fill(0));
    TGammaRamp other = sampleRamp();
    other.at(1, 100) += 1;
    // Both writes must report failure once the disk is full. The byte comparison below shows they
    // left the earlier file intact.
    EXPECT_FALSE(TRegistryManager().WriteRampCurve(other));
    EXPECT_FALSE(TRegistryManager().WriteCalibrationDate(5000.5));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    TGammaRamp read;
    EXPECT_TRUE(TRegistryManager().ReadRampCurve(read));
    EXPECT_EQ(read, sampleRamp());
    EXPECT_EQ(TRegistryManager().ReadCalibrationDate(), 4000.25);
}

TEST(DateTimeToFloat, CountsDaysSinceTheEndOf1899)
{
    const QTimeZone local = QTimeZone::systemTimeZone();
    EXPECT_EQ(DateTimeToFloat(QDateTime(QDate(1899, 12, 30), QTime(0, 0), local)), 0.0);
    // Days count from 1899-12-30 at midnight. 1 January 1900 at 18:00 is 2 days plus 0.75.
    EXPECT_EQ(DateTimeToFloat(QDateTime(QDate(1900, 1, 1), QTime(18, 0), local)), 2.75);
    EXPECT_EQ(DateTimeToFloat(QDateTime(QDate(2024, 1, 1), QTime(12, 0), local)), 45292.5);
}

// A store that cannot be read (here past the bound of a settings file) reads as no
// calibration, is said once, and a new calibration is not written over it.
TEST_F(RegistryManager, AStoreThatCannotBeReadIsToldAndLeftAsItIs)
{
    QStringList notices;
    // Captures notices so they can be counted; the previous handler is restored at the end.
    const tw::TNoticeHandler previous = tw::setNoticeHandler([&](const QString &text) { notices.append(text); });
    ASSERT_TRUE(TRegistryManager().WriteCalibration(sampleRamp(), 45291.625).isEmpty());
    {
        QFile file(settingsFile());
        ASSERT_TRUE(file.open(QIODevice::Append));
        // Appends a section larger than the settings file bound, so the whole file can no longer
        // be read.
        file.write("[Notes]\nText=" + QByteArray(tw::MaxSettingsFileBytes, 'n') + "\n");
    }
    QFile file(settingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    TGammaRamp read;
    EXPECT_FALSE(TRegistryManager().ReadRampCurve(read));
    EXPECT_EQ(TRegistryManager().ReadCalibrationDate(), 0.0);
    TGammaRamp other = sampleRamp();
    other.at(1, 100) += 1;
    // WriteCalibration returns an empty text on success and the reason on refusal.
    const QString refused = TRegistryManager().WriteCalibration(other, 46000.5);
    EXPECT_TRUE(refused.contains(QStringLiteral("It could not be read"))) << refused.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    // Two reads and a refused write produce exactly one notice, and it names the file.
    ASSERT_EQ(notices.size(), 1) << notices.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(notices.front().contains(settingsFile())) << notices.front().toStdString();
    tw::setNoticeHandler(previous);
}

} // namespace
