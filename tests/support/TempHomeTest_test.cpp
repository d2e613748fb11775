/*
 * Checks that the TempHomeTest fixture gives each test empty, private XDG folders of its own,
 * apart from the process-wide ones.
 */
#include "TempHomeTest.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

using tw::test::TempHomeTest;

class TempHome : public TempHomeTest
{
};

TEST_F(TempHome, XdgFoldersAreFreshAndPrivate)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // XDG_CONFIG_HOME is a sibling of the redirected HOME, not its .config folder.
    EXPECT_NE(config, QDir::homePath() + QStringLiteral("/.config"));
    EXPECT_TRUE(QDir(config).isEmpty());
    const QFileInfo runtime(qEnvironmentVariable("XDG_RUNTIME_DIR"));
    // pointXdgAt leaves the runtime folder owner-only, so none of these group or other bits may
    // remain.
    EXPECT_EQ(runtime.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);
}

TEST_F(TempHome, EachTestGetsItsOwnFolders)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Not the process-wide folders that the test main set up.
    EXPECT_FALSE(config.startsWith(tw::test::processTempRoot() + QStringLiteral("/process")));
    EXPECT_TRUE(QDir(tempPath()).exists());
}

} // namespace
