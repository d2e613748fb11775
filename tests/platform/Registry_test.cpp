#include "Registry.h"

#include "TempHomeTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

} // namespace
