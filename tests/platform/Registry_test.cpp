/*
 * Exercises TRegistry, which maps a backslash key path onto one INI file per application and one
 * group per sub-key. For example, "Software\Tintwise\QOR Huevant.2\HistoryTools" maps to file "QOR
 * Huevant.2.ini" and group [HistoryTools]. The fixture builds on TempHomeTest and installs a
 * notice handler that collects every user notice, so tests can count how often a failure is
 * reported. The tests cover typed round trips, defaults for damaged values, binary values, flushes
 * seen by later keys, a full disk, and settings files that cannot be read.
 */
#include "Registry.h"

#include "SettingsFile.h"
#include "SmallFileSystem.h"
#include "TempHomeTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <functional>
#include <sys/stat.h>

namespace {

class RegistryTest : public tw::test::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // The previous handler is kept so that TearDown can put it back.
        m_previous = tw::setNoticeHandler([this](const QString &text) { m_notices.append(text); });
    }
    void TearDown() override
    {
        // This must come first: the installed lambda captures this fixture, and it would outlive
        // it if left in place.
        tw::setNoticeHandler(m_previous);
        TempHomeTest::TearDown();
    }

    QStringList m_notices;
    tw::TNoticeHandler m_previous;

    // For app "Test" this gives <generic config>/Tintwise/Test.ini, the file that a key
    // "Software\Tintwise\Test..." reads and writes.
    QString iniPath(const QString &app) const
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/Tintwise/") + app + QStringLiteral(".ini");
    }
};

TEST_F(RegistryTest, KeysMapToFilesAndGroups)
{
    TRegistry reg;
    // No file exists yet, so opening the base key without create fails.
    EXPECT_FALSE(reg.OpenKey(QStringLiteral("Software\\Tintwise\\QOR Huevant.2"), false));
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\Tintwise\\QOR Huevant.2\\HistoryTools"), true));
    reg.WriteBool(QStringLiteral("Flag"), true);
    reg.WriteInteger(QStringLiteral("Count"), -7);
    reg.WriteString(QStringLiteral("Name"), QStringLiteral("a, b; c"));
    reg.CloseKey();

    QFile file(iniPath(QStringLiteral("QOR Huevant.2")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Name is checked only through ReadString below, because its raw form in the file is not
    // asserted.
    EXPECT_TRUE(text.contains("[HistoryTools]")) << text.constData();
    EXPECT_TRUE(text.contains("Flag=1")) << text.constData();
    EXPECT_TRUE(text.contains("Count=-7")) << text.constData();

    // The base key now exists because a sub-key holds values.
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\Tintwise\\QOR Huevant.2"), false));
    reg.CloseKey();
    // Forward slashes are accepted as separators as well as backslashes.
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software/Tintwise/QOR Huevant.2/HistoryTools"), false));
    EXPECT_EQ(reg.ReadBool(QStringLiteral("Flag")), true);
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Count")), -7);
    EXPECT_EQ(reg.ReadString(QStringLiteral("Name")), QStringLiteral("a, b; c"));
    // DeleteValue is true only when the value was there, so the second call on the same name
    // returns false.
    EXPECT_TRUE(reg.DeleteValue(QStringLiteral("Flag")));
    EXPECT_FALSE(reg.ValueExists(QStringLiteral("Flag")));
    EXPECT_FALSE(reg.DeleteValue(QStringLiteral("Flag")));
}

TEST_F(RegistryTest, PathsWithoutApplicationAreRefused)
{
    TRegistry reg;
    // A path that stops at the vendor has no application and so names no file, and an empty path
    // is refused the same way.
    EXPECT_FALSE(reg.OpenKey(QStringLiteral("Software\\Tintwise"), true));
    EXPECT_FALSE(reg.OpenKey(QString(), true));
    EXPECT_FALSE(reg.isOpen());
}

TEST_F(RegistryTest, DamagedValuesFallBackToDefaults)
{
    QFile file(iniPath(QStringLiteral("Test")));
    QDir().mkpath(QFileInfo(file).absolutePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Each line is damaged in its own way. "12x" is not a number, 99999999999 is past the int
    // range, Blob holds a byte array, and the unquoted comma makes List a string list rather than
    // a string.
    file.write("[General]\nNumber=12x\nFlag=yes\nBig=99999999999\nBlob=@ByteArray(abc)\nText=plain\n"
               "Good=42\nList=a, b\n");
    file.close();

    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\Tintwise\\Test"), false));
    // A value that fails to convert yields the caller's default, not a partial parse.
    EXPECT_EQ(ReadIntegerDef(reg, QStringLiteral("Number"), 5), 5);
    EXPECT_EQ(ReadBoolDef(reg, QStringLiteral("Flag"), false), false);
    EXPECT_EQ(ReadIntegerDef(reg, QStringLiteral("Big"), 3), 3);
    EXPECT_EQ(ReadIntegerDef(reg, QStringLiteral("Blob"), 4), 4);
    EXPECT_EQ(ReadIntegerDef(reg, QStringLiteral("Good"), 0), 42);
    EXPECT_EQ(ReadIntegerDef(reg, QStringLiteral("Missing"), 9), 9);
    EXPECT_EQ(ReadStringDef(reg, QStringLiteral("Text"), QStringLiteral("d")), QStringLiteral("plain"));
    // List reads back as a list and is not taken as text, so the default "d" is returned.
    EXPECT_EQ(ReadStringDef(reg, QStringLiteral("List"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(reg.ReadBinaryData(QStringLiteral("Blob")), QByteArray("abc"));
    // Plain text is not binary data, so the result is empty rather than the text's bytes.
    EXPECT_EQ(reg.ReadBinaryData(QStringLiteral("Text")), std::nullopt);
}

// The bytes are i*13 wrapped to char. They include a zero at i = 0 and values past 127 (for
// example i = 10 gives 130), which the storage must carry intact.
TEST_F(RegistryTest, BinaryValuesRoundTrip)
{
    QByteArray bytes(20, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 13);
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\Tintwise\\Test"), true));
        reg.WriteBinaryData(QStringLiteral("Pos"), bytes);
        // Flush reports true once the file is written, so the key opened below reads from disk.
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
    // Round % 10 stays one digit and Flag alternates, so every round writes a file of the same
    // length, as the comment above requires.
    for (int round = 0; round < 20; ++round) {
        {
            TRegistry reg;
            ASSERT_TRUE(reg.OpenKey(path, true));
            reg.WriteBool(QStringLiteral("Flag"), round % 2 == 1);
            reg.WriteInteger(QStringLiteral("Round"), round % 10);
            // The same key reads back its own unflushed value.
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
    // The last round is 19, so Round holds 19 % 10 = 9 after Flag's removal is written.
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Round")), 9);
}

// With a little space left, a settings file rewritten in place would be cut short and
// lose the values after the cut.
TEST_F(RegistryTest, SettingsThatDoNotFitKeepTheOldFile)
{
    // TSmallFileSystem may be unavailable on the machine, and the test is then skipped with its
    // reason.
    tw::test::TSmallFileSystem disk;
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    // This points QSettings' INI files into the small disk, so TRegistry's file for app "Test" is
    // the one created below.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, disk.filePath(QString()));
    const QString file = disk.filePath(QStringLiteral("Tintwise/Test.ini"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    // The 5000-byte Notes value makes the file larger than one 4096-byte page.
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
    // Flush fails for lack of space, but the new value stays readable from this key.
    EXPECT_FALSE(reg.Flush());
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("UndoLimit")), 30);
    reg.CloseKey();
    // The change is lost, and said so once, though both writes failed.
    ASSERT_EQ(m_notices.size(), 1);
    EXPECT_TRUE(m_notices.front().contains(QDir::toNativeSeparators(file))) << m_notices.front().toStdString();
    EXPECT_TRUE(m_notices.front().contains(QStringLiteral("No space left on device"))) << m_notices.front().toStdString();

    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // The file on disk is byte for byte what was written before, so the old values after UndoLimit
    // survived.
    EXPECT_EQ(in.readAll(), before);
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\Tintwise\\Test\\Main"), false));
    // A fresh open reads 25 from the file, not the 30 that was never saved.
    EXPECT_EQ(ReadIntegerDef(reg, QStringLiteral("UndoLimit"), 0), 25);
    EXPECT_EQ(ReadStringDef(reg, QStringLiteral("DocumentsFolder"), QString()), QStringLiteral("/home/ann/Pictures"));
}

// A settings file that cannot be read, or is past the bounds of one, holds the user's
// settings all the same: nothing is read from it, nothing is written over it for the rest
// of the run, and the user is told once which file and why.
TEST_F(RegistryTest, ASettingsFileThatCannotBeReadIsToldOnceAndNeverWritten)
{
    // make builds the obstacle at the file's path, and reason is text the single notice must
    // contain.
    struct Case
    {
        const char *name;
        std::function<void(const QString &)> make;
        const char *reason;
    };
    const auto writeFile = [](const QByteArray &bytes) {
        return [bytes](const QString &path) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(bytes), bytes.size());
        };
    };
    QByteArray manyGroups;
    // Each group takes two lines, and i runs from 0 to MaxSettingsFileLines/2 inclusive, so the
    // groups alone exceed the limit by two lines. The reason texts tie the limits to 1048576 bytes
    // and 8192 lines.
    for (int i = 0; i <= tw::MaxSettingsFileLines / 2; ++i)
        manyGroups += "[g" + QByteArray::number(i) + "]\nk=1\n";
    const Case cases[] = {
        {"a folder in its place", [](const QString &path) { ASSERT_TRUE(QDir().mkpath(path)); },
         "it is not a regular file"},
        // Opening a FIFO to read waits for a writer: it must not be opened at all.
        {"a FIFO in its place",
         [](const QString &path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
         "it is not a regular file"},
        {"one huge value", writeFile("[General]\nUndoLimit=12\nNotes=" + QByteArray(tw::MaxSettingsFileBytes, 'x') + "\n"),
         "it is larger than 1048576 bytes"},
        {"too many groups", writeFile("[General]\nUndoLimit=12\n" + manyGroups), "it has more than 8192 lines"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_notices.clear();
        // Each case gets its own application name, because a file found unreadable stays refused
        // for the rest of the run.
        const QString app = QStringLiteral("Unread%1").arg(n++);
        const QString file = iniPath(app);
        QDir().mkpath(QFileInfo(file).absolutePath());
        c.make(file);
        const QFileInfo before(file);
        // -1 stands for "not a regular file" (the folder and the FIFO), so the check below also
        // covers the folder still being there.
        const qint64 size = before.isFile() ? before.size() : -1;
        const QString key = QStringLiteral("Software\\Tintwise\\") + app;

        TRegistry reg;
        // Reading, creating a sub-key and creating the base key are all refused, yet only one
        // notice is expected for the file.
        EXPECT_FALSE(reg.OpenKey(key, false));
        EXPECT_FALSE(reg.OpenKey(key + QStringLiteral("\\HistoryTools"), true));
        EXPECT_FALSE(reg.OpenKey(key, true));
        EXPECT_FALSE(reg.isOpen());

        ASSERT_EQ(m_notices.size(), 1) << m_notices.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(m_notices.front().contains(QDir::toNativeSeparators(file))) << m_notices.front().toStdString();
        EXPECT_TRUE(m_notices.front().contains(QLatin1String(c.reason))) << m_notices.front().toStdString();
        const QFileInfo after(file);
        // The obstacle is left as it was: same size, and a folder is still a folder.
        EXPECT_EQ(after.isFile() ? after.size() : -1, size);
        EXPECT_EQ(after.isDir(), before.isDir());
    }
}

// A file that could be read when the key was opened and fails later (a disk going bad
// under the program) is not written either once any reader of this run found it unreadable.
TEST_F(RegistryTest, AKeyOpenedBeforeTheFileFailedWritesNothing)
{
    // A key opened while the file reads fine keeps working until another reader finds the file
    // unreadable.
    const QString file = iniPath(QStringLiteral("Later"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    const QByteArray text = "[General]\nUndoLimit=123\n";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    TRegistry early;
    // The key opens and reads the value while the file is still readable.
    ASSERT_TRUE(early.OpenKey(QStringLiteral("Software\\Tintwise\\Later"), true));
    EXPECT_EQ(early.ReadInteger(QStringLiteral("UndoLimit")), 123);

    // Another reader meets the file while it cannot be read.
    const QString aside = file + QStringLiteral(".aside");
    // The file is swapped for a folder just long enough for a second key to fail on it, then put
    // back.
    ASSERT_TRUE(QFile::rename(file, aside));
    ASSERT_TRUE(QDir().mkpath(file));
    TRegistry other;
    EXPECT_FALSE(other.OpenKey(QStringLiteral("Software\\Tintwise\\Later"), false));
    ASSERT_TRUE(QDir().rmdir(file));
    ASSERT_TRUE(QFile::rename(aside, file));

    early.WriteInteger(QStringLiteral("UndoLimit"), 32767);
    // The file is readable again, but the earlier failure bars every later write from this run, so
    // the flush fails.
    EXPECT_FALSE(early.Flush());
    early.CloseKey();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), text);
    // The only notice is the one from the second key's failed open, and the refused flush adds
    // none.
    EXPECT_EQ(m_notices.size(), 1);
}

} // namespace
