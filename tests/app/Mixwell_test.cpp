/*
 * Tests for launching the formulation program. GetMixwellPath takes the MixwellPath setting and
 * otherwise a fixed default. IsMixwellInstalled also needs that file to exist and be executable.
 * RunMixwell checks the QOR code first and then starts the program through the user-interface
 * recorder, which captures launches and can be made to fail.
 */
#include "ColorManager.h"
#include "ColorManagerException.h"
#include "Mixwell.h"
#include "Options.h"
#include "Registry.h"
#include "TempHomeTest.h"
#include "UserInterfaceRecorder.h"

#include <gtest/gtest.h>

#include <QFile>

using tw::test::ScopedUserInterfaceRecorder;

class MixwellTest : public tw::test::TempHomeTest
{
protected:
    // Writes MixwellPath into the settings under the base key, creating the key if it is missing,
    // just as the program's lookup reads it.
    void setPath(const QString &path)
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(GetRegistryBaseKey(), true));
        registry.WriteString(QStringLiteral("MixwellPath"), path);
    }
};

TEST_F(MixwellTest, ProgramIsFoundThroughTheSetting)
{
    // With no setting in the fresh temporary home, the fixed default path is returned.
    EXPECT_EQ(GetMixwellPath(), QStringLiteral("/opt/Tintwise/Mixwell/Mixwell"));
    const QString program = tempPath(QStringLiteral("mixwell"));
    setPath(program);
    EXPECT_EQ(GetMixwellPath(), program);
    EXPECT_FALSE(IsMixwellInstalled());
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    // The file exists but lacks the execute bit, so it does not count as installed.
    EXPECT_FALSE(IsMixwellInstalled()); // not executable
    file.setPermissions(file.permissions() | QFile::ExeOwner);
    EXPECT_TRUE(IsMixwellInstalled());
}

TEST_F(MixwellTest, CodeTravelsAsOneArgumentAfterTheSwitch)
{
    ScopedUserInterfaceRecorder ui;
    setPath(QStringLiteral("/srv/mix/bin/mixwell"));
    QString code;
    TColorManager::TColortoQOR(TColor::fromRgb(12, 34, 56), code, true);
    // The code is passed lower-cased, yet the launch carries it in the case TColortoQOR produced,
    // so RunMixwell evidently normalises the code's case before launching.
    RunMixwell(code.toLower());
    ASSERT_EQ(ui->launches.size(), 1u);
    EXPECT_EQ(ui->launches[0].program, QStringLiteral("/srv/mix/bin/mixwell"));
    EXPECT_EQ(ui->launches[0].arguments, (QStringList{QStringLiteral("-QOR"), code}));
    // The program starts in its own folder, the path with the last component removed.
    EXPECT_EQ(ui->launches[0].workingFolder, QStringLiteral("/srv/mix/bin"));
}

TEST_F(MixwellTest, InvalidCodeIsRefusedBeforeAnythingStarts)
{
    ScopedUserInterfaceRecorder ui;
    // Shell syntax and an empty string must each raise EInvalidQORCode, whose message reads ": "
    // plus the code plus " is an invalid QOR code".
    for (const QString &bad : {QStringLiteral("ABCD-EFGH-IJKL; rm -rf ~"), QStringLiteral("$(reboot)"),
                               QStringLiteral("")}) {
        try {
            RunMixwell(bad);
            ADD_FAILURE() << bad.toStdString();
        } catch (const EInvalidQORCode &e) {
            EXPECT_EQ(e.message(), QStringLiteral(": ") + bad + QStringLiteral(" is an invalid QOR code"));
        }
    }
    // Refusal happens before any launch, so the recorder saw none at all.
    EXPECT_TRUE(ui->launches.empty());
}

TEST_F(MixwellTest, FailureToStartRaisesTheSystemsReason)
{
    ScopedUserInterfaceRecorder ui;
    // The recorder makes the launch fail with this text, and RunMixwell must rethrow it unchanged
    // as an Exception message.
    ui->launchError = QStringLiteral("No such file or directory");
    QString code;
    TColorManager::TColortoQOR(TColor::fromRgb(1, 1, 1), code, true);
    try {
        RunMixwell(code);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("No such file or directory"));
    }
}
