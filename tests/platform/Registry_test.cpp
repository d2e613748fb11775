#include "Registry.h"

#include "SmallFileSystem.h"
#include "TempHomeTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

class RegistryTest : public tw::test::TempHomeTest
{
protected:
    QString iniPath(const QString &app) const
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/Tintwise/") + app + QStringLiteral(".ini");
    }
};

TEST_F(RegistryTest, KeysMapToFilesAndGroups)
{
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey(QStringLiteral("Software\\Tintwise\\QOR Huevant.2"), false));
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\Tintwise\\QOR Huevant.2\\HistoryTools"), true));
    reg.WriteBool(QStringLiteral("Flag"), true);
    reg.WriteInteger(QStringLiteral("Count"), -7);
    reg.WriteString(QStringLiteral("Name"), QStringLiteral("a, b; c"));
    reg.CloseKey();

    QFile file(iniPath(QStringLiteral("QOR Huevant.2")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("[HistoryTools]")) << text.constData();
    EXPECT_TRUE(text.contains("Flag=1")) << text.constData();
    EXPECT_TRUE(text.contains("Count=-7")) << text.constData();

    // The base key now exists because a sub-key holds values.
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\Tintwise\\QOR Huevant.2"), false));
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software/Tintwise/QOR Huevant.2/HistoryTools"), false));
    EXPECT_EQ(reg.ReadBool(QStringLiteral("Flag")), true);
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Count")), -7);
    EXPECT_EQ(reg.ReadString(QStringLiteral("Name")), QStringLiteral("a, b; c"));
    EXPECT_TRUE(reg.DeleteValue(QStringLiteral("Flag")));
    EXPECT_FALSE(reg.ValueExists(QStringLiteral("Flag")));
    EXPECT_FALSE(reg.DeleteValue(QStringLiteral("Flag")));
}

TEST_F(RegistryTest, PathsWithoutApplicationAreRefused)
{
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey(QStringLiteral("Software\\Tintwise"), true));
    EXPECT_FALSE(reg.OpenKey(QString(), true));
    EXPECT_FALSE(reg.isOpen());
}

TEST_F(RegistryTest, DamagedValuesFallBackToDefaults)
{
    QFile file(iniPath(QStringLiteral("Test")));
    QDir().mkpath(QFileInfo(file).absolutePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\nNumber=12x\nFlag=yes\nBig=99999999999\nBlob=@ByteArray(abc)\nText=plain\n"
               "Good=42\nList=a, b\n");
    file.close();

    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\Tintwise\\Test"), false));
    EXPECT_EQ(ReadIntegerDef(reg, QStringLiteral("Number"), 5), 5);
    EXPECT_EQ(ReadBoolDef(reg, QStringLiteral("Flag"), false), false);
    EXPECT_EQ(ReadIntegerDef(reg, QStringLiteral("Big"), 3), 3);
    EXPECT_EQ(ReadIntegerDef(reg, QStringLiteral("Blob"), 4), 4);
    EXPECT_EQ(ReadIntegerDef(reg, QStringLiteral("Good"), 0), 42);
    EXPECT_EQ(ReadIntegerDef(reg, QStringLiteral("Missing"), 9), 9);
    EXPECT_EQ(ReadStringDef(reg, QStringLiteral("Text"), QStringLiteral("d")), QStringLiteral("plain"));
    EXPECT_EQ(ReadStringDef(reg, QStringLiteral("List"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(reg.ReadBinaryData(QStringLiteral("Blob")), QByteArray("abc"));
    EXPECT_EQ(reg.ReadBinaryData(QStringLiteral("Text")), std::nullopt);
}

TEST_F(RegistryTest, BinaryValuesRoundTrip)
{
    QByteArray bytes(20, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 13);
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\Tintwise\\Test"), true));
        reg.WriteBinaryData(QStringLiteral("Pos"), bytes);
        EXPECT_TRUE(reg.Flush());
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\Tintwise\\Test"), false));
    EXPECT_EQ(reg.ReadBinaryData(QStringLiteral("Pos")), bytes);
}

// Values written one after the other, of the same length, each read back by a new key.
TEST_F(RegistryTest, EachFlushIsSeenByTheNextKey)
{
    const QString path = QStringLiteral("Software\\Tintwise\\Test\\Main");
    for (int round = 0; round < 20; ++round) {
        {
            TRegistry reg;
            ASSERT_TRUE(reg.OpenKey(path, true));
            reg.WriteBool(QStringLiteral("Flag"), round % 2 == 1);
            reg.WriteInteger(QStringLiteral("Round"), round % 10);
            EXPECT_EQ(reg.ReadBool(QStringLiteral("Flag")), round % 2 == 1);
        }
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(path, false));
        ASSERT_EQ(reg.ReadBool(QStringLiteral("Flag")), round % 2 == 1) << "round " << round;
        ASSERT_EQ(reg.ReadInteger(QStringLiteral("Round")), round % 10) << "round " << round;
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(path, false));
    EXPECT_TRUE(reg.DeleteValue(QStringLiteral("Flag")));
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKey(path, false));
    EXPECT_FALSE(reg.ValueExists(QStringLiteral("Flag")));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Round")), 9);
}

// With a little space left, a settings file rewritten in place would be cut short and
// lose the values after the cut.
TEST_F(RegistryTest, SettingsThatDoNotFitKeepTheOldFile)
{
    tw::test::TSmallFileSystem disk;
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, disk.filePath(QString()));
    const QString file = disk.filePath(QStringLiteral("Tintwise/Test.ini"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    const QByteArray before = "[Main]\nDocumentsFolder=/home/ann/Pictures\nNotes=" + QByteArray(5000, 'n')
        + "\nUndoLimit=25\n";
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(before), before.size());
    }
    // One free page: room for a lock file, not for the two pages of the settings.
    ASSERT_TRUE(disk.fill(4096));

    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\Tintwise\\Test\\Main"), false));
    reg.WriteInteger(QStringLiteral("UndoLimit"), 30);
    EXPECT_FALSE(reg.Flush());
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("UndoLimit")), 30);
    reg.CloseKey();

    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), before);
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\Tintwise\\Test\\Main"), false));
    EXPECT_EQ(ReadIntegerDef(reg, QStringLiteral("UndoLimit"), 0), 25);
    EXPECT_EQ(ReadStringDef(reg, QStringLiteral("DocumentsFolder"), QString()), QStringLiteral("/home/ann/Pictures"));
}

} // namespace
