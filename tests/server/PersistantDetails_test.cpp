#include "PersistantDetails.h"

#include "SafeFileWriter.h"
#include "SettingsFile.h"
#include "SmallFileSystem.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

namespace {

// The record of a backup shares its file with the connection to the update database:
// a record that cannot be written must not take the connection with it.
TEST(PersistantDetails, ARecordThatDoesNotFitKeepsTheSettingsFile)
{
    tw::test::TSmallFileSystem disk;
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    const QString path = disk.filePath(QStringLiteral("QORUCLSrvr.ini"));
    const QByteArray before = "[Linkvault]\nHost=db.example\nUser=ann\nPassword=\"se;cret\"\n\n[Notes]\nText="
        + QByteArray(5000, 'n') + "\n";
    tw::test::writeFile(path, before);
    // One free page: enough for QSettings' lock file, not for the two pages of the file.
    ASSERT_TRUE(disk.fill(4096));

    tw::TPersistantDetails details(path);
    EXPECT_THROW(details.SetLastBackUpLocation(QStringLiteral("/backups/colours.db")), tw::EFileWriteError);
    EXPECT_THROW(details.SetLastBackUpDateTime(QDateTime(QDate(2026, 4, 5), QTime(17, 42))), tw::EFileWriteError);
    EXPECT_EQ(tw::test::readFile(path), before);
    EXPECT_EQ(QSettings(path, QSettings::IniFormat).value(QStringLiteral("Linkvault/Password")).toString(),
              QStringLiteral("se;cret"));
}

TEST(PersistantDetails, ARecordKeepsTheOtherSettings)
{
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tintwise/QORUCLSrvr.ini"));
    tw::TPersistantDetails details(path);
    details.SetLastBackUpLocation(QStringLiteral("/backups/first.db"));
    QSettings(path, QSettings::IniFormat).setValue(QStringLiteral("Linkvault/Host"), QStringLiteral("db.example"));
    details.SetLastBackUpLocation(QStringLiteral("/backups/second.db"));
    EXPECT_EQ(details.GetLastBackUpLocation(), QStringLiteral("/backups/second.db"));
    const QSettings settings(path, QSettings::IniFormat);
    EXPECT_EQ(settings.allKeys(), (QStringList{QStringLiteral("7500/7502"), QStringLiteral("Linkvault/Host")}));
    EXPECT_EQ(settings.value(QStringLiteral("Linkvault/Host")).toString(), QStringLiteral("db.example"));
}

// A settings file past the bounds of one is not read, not written over, and said once
// on standard error: the service runs on as with no record.
TEST(PersistantDetails, ASettingsFileThatCannotBeReadIsLeftAsItIs)
{
    QStringList notices;
    const tw::TNoticeHandler previous = tw::setNoticeHandler([&](const QString &text) { notices.append(text); });
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QORUCLSrvr.ini"));
    const QByteArray before = "[Linkvault]\nHost=db.example\n[Maintenance]\nPartialBackUp=/backups/a.db.partial-Qw3Er5\n"
                              "[Notes]\nText="
        + QByteArray(tw::MaxSettingsFileBytes, 'n') + "\n";
    tw::test::writeFile(path, before);

    tw::TPersistantDetails details(path);
    EXPECT_EQ(details.GetPartialBackUp(), QString());
    details.SetPartialBackUp(QStringLiteral("/backups/b.db.partial-Ty7Ui9"));
    EXPECT_THROW(details.SetLastBackUpLocation(QStringLiteral("/backups/b.db")), tw::EFileWriteError);
    EXPECT_EQ(tw::test::readFile(path), before);
    ASSERT_EQ(notices.size(), 2) << notices.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(notices.at(0).contains(QStringLiteral("could not be read: it is larger than"))) << notices.at(0).toStdString();
    EXPECT_TRUE(notices.at(1).contains(QStringLiteral("could not be saved"))) << notices.at(1).toStdString();
    tw::setNoticeHandler(previous);
}

} // namespace
