/*
 * Loads the shared library with QLibrary and calls its exported entry points, after using nm to
 * check that it exports only those four names. The fixture points the library at the in-memory
 * display through LUMETRA_DISPLAY_GAMMA, or, in LumetraWithoutDisplay, at no display at all. Both
 * use the settings store from CalibrationStoreTest, which tests fill through TRegistryManager or
 * damage one value at a time.
 */
#include "CalibrationTestSupport.h"
#include "ModalCloser.h"
#include "RegistryManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include <cstdlib>

namespace {

TEST(LumetraLibrary, ExportsOnlyItsFourEntryPoints)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), QStringLiteral(LUMETRA_PATH)});
    ASSERT_TRUE(nm.waitForFinished(30000));
    ASSERT_EQ(nm.exitCode(), 0);
    QStringList names;
    // The symbol name is the last field; blank lines have fewer than two fields and are skipped.
    for (const QByteArray &line : nm.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 2)
            names << QString::fromLatin1(fields.last());
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{"_GetLastCalibratedDateTime", "_LoadLastKnownRamp", "_RestoreRamp",
                                  "_ShowCalibratorModal"}));
}

// The exports on the in-memory display.
class Lumetra : public CalibrationStoreTest
{
protected:
    void SetUp() override
    {
        CalibrationStoreTest::SetUp();
        // The variables are set before the library is loaded; clearing DISPLAY as well leaves no X
        // display to fall back on.
        if (m_memoryDisplay) {
            ::setenv("LUMETRA_DISPLAY_GAMMA", "memory", 1);
        } else {
            ::unsetenv("LUMETRA_DISPLAY_GAMMA");
            ::unsetenv("DISPLAY");
        }
        m_library.setFileName(QStringLiteral(LUMETRA_PATH));
        ASSERT_TRUE(m_library.load()) << m_library.errorString().toStdString();
        showCalibratorModal = reinterpret_cast<void (*)()>(m_library.resolve("_ShowCalibratorModal"));
        restoreRamp = reinterpret_cast<int (*)()>(m_library.resolve("_RestoreRamp"));
        loadLastKnownRamp = reinterpret_cast<int (*)()>(m_library.resolve("_LoadLastKnownRamp"));
        lastCalibrated = reinterpret_cast<double (*)()>(m_library.resolve("_GetLastCalibratedDateTime"));
        ASSERT_TRUE(showCalibratorModal && restoreRamp && loadLastKnownRamp && lastCalibrated);
    }
    void TearDown() override
    {
        // The variable is cleared so that it does not reach the next test.
        m_library.unload();
        ::unsetenv("LUMETRA_DISPLAY_GAMMA");
        CalibrationStoreTest::TearDown();
    }

    // Overwrites a single ramp word in the INI file, to damage a ramp written through
    // TRegistryManager.
    void storeRampWord(int n, const QString &value)
    {
        QSettings(settingsFile(), QSettings::IniFormat).setValue(QStringLiteral("Monitor/RampCurve/%1").arg(n), value);
    }

    bool m_memoryDisplay = true;
    QLibrary m_library;
    void (*showCalibratorModal)() = nullptr;
    int (*restoreRamp)() = nullptr;
    int (*loadLastKnownRamp)() = nullptr;
    double (*lastCalibrated)() = nullptr;
};

TEST_F(Lumetra, WithoutAStoreThereIsNothingToLoad)
{
    // With no store, restoring still reports success, while loading and the date report nothing.
    EXPECT_EQ(restoreRamp(), 1);
    EXPECT_EQ(loadLastKnownRamp(), 0);
    EXPECT_EQ(lastCalibrated(), 0.0);
}

TEST_F(Lumetra, ShowsTheWizardModallyAndQuitsWithoutWriting)
{
    TModalCloser closer;
    // TModalCloser closes the wizard, so the modal call returns; afterwards no top-level widget is
    // left and no settings file was written.
    showCalibratorModal();
    EXPECT_EQ(closer.lastTitle(), QStringLiteral("QOR Universal Color Calibrator"));
    EXPECT_EQ(QApplication::topLevelWidgets().size(), 0);
    EXPECT_FALSE(QFile::exists(settingsFile()));
}

TEST_F(Lumetra, AStoredRampIsLoadedEvenWhenTheCheckRefusesIt)
{
    ASSERT_TRUE(TRegistryManager().WriteRampCurve(sampleRamp()));
    EXPECT_EQ(loadLastKnownRamp(), 1);
    // Word 0 set to 40000 still loads and still counts as loaded.
    storeRampWord(0, QStringLiteral("40000"));
    EXPECT_EQ(loadLastKnownRamp(), 1);
}

TEST_F(Lumetra, ADamagedStoreCountsAsNone)
{
    ASSERT_TRUE(TRegistryManager().WriteRampCurve(sampleRamp()));
    // A word that is not a number makes the whole store count as missing.
    storeRampWord(400, QStringLiteral("lots"));
    EXPECT_EQ(loadLastKnownRamp(), 0);
}

TEST_F(Lumetra, LastCalibratedDateComesFromTheStore)
{
    ASSERT_TRUE(TRegistryManager().WriteCalibrationDate(45000.25));
    EXPECT_EQ(lastCalibrated(), 45000.25);
}

// A machine without an X display (a console, CI): the ramp calls fail, the store still reads.
class LumetraWithoutDisplay : public Lumetra
{
protected:
    // Set in the constructor because googletest builds the fixture before SetUp, so SetUp then
    // takes the no-display branch.
    LumetraWithoutDisplay() { m_memoryDisplay = false; }
};

TEST_F(LumetraWithoutDisplay, RampCallsFailCleanly)
{
    // Restoring fails without a display, yet a stored ramp still loads.
    EXPECT_EQ(restoreRamp(), 0);
    ASSERT_TRUE(TRegistryManager().WriteRampCurve(sampleRamp()));
    EXPECT_EQ(loadLastKnownRamp(), 1);
}

} // namespace
