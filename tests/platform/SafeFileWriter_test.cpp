/*
 * Tests TSafeFileWriter and writeFileAtomically on a small mounted file system that can be filled
 * to leave a chosen number of free bytes. When space runs out, whether at a direct write or only
 * at commit for buffered small writes through device(), an EFileWriteError with the system's
 * reason is thrown. The old file is then left byte for byte, with no temporary file beside it. A
 * successful commit replaces the file, a writer dropped without commit keeps the old one, and a
 * missing folder is reported with its path.
 */
#include "SafeFileWriter.h"

#include "SmallFileSystem.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QDir>

namespace {

using tw::test::TSmallFileSystem;

// Byte i is seed + 7*i wrapped to char, so contents made from 'o' and 'n' differ at every offset
// (for example 'n' then 'u' for seed 'n').
QByteArray pattern(qsizetype size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 7);
    return bytes;
}

// Everything in the folder but the filler: no temporary file may be left behind.
QStringList filesBeside(const QString &path)
{
    // The regex keeps every name except exactly ".filler", and QDir::Hidden makes dot-named
    // temporary files visible too.
    return QFileInfo(path).dir().entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)
        .filter(QRegularExpression(QStringLiteral("^(?!\\.filler$)")));
}

// freeBytes is what fill leaves free, size is the length of the new content, and throughDevice
// chooses buffered 100-byte writes over one direct write.
struct FullDiskCase
{
    const char *name;
    qint64 freeBytes;
    qsizetype size;
    bool throughDevice;
};

// Lets the test framework print a case by its name instead of its raw bytes.
void PrintTo(const FullDiskCase &c, std::ostream *out)
{
    *out << c.name;
}

class SafeFileWriterFullDisk : public ::testing::TestWithParam<FullDiskCase>
{
};

TEST_P(SafeFileWriterFullDisk, FailsAndLeavesTheOldFileByteForByte)
{
    const FullDiskCase &c = GetParam();
    TSmallFileSystem disk;
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    const QString path = disk.filePath(QStringLiteral("a.qor"));
    const QByteArray old = pattern(3000, 'o');
    tw::test::writeFile(path, old);
    ASSERT_TRUE(disk.fill(c.freeBytes));

    const QByteArray fresh = pattern(c.size, 'n');
    try {
        tw::TSafeFileWriter writer(path);
        // Writes go either through the QIODevice in small pieces or directly in one call, so both
        // failure points are reached.
        if (c.throughDevice) {
            // Small writes are only buffered: their failure shows at the flush.
            QDataStream stream(&writer.device());
            // Pieces are 100 bytes with a shorter tail; 2048 bytes give 20 full pieces and one of
            // 48.
            for (qsizetype at = 0; at < fresh.size(); at += 100)
                stream.writeRawData(fresh.constData() + at, int(std::min<qsizetype>(100, fresh.size() - at)));
        } else {
            writer.write(fresh);
        }
        // commit must throw; reaching the next line means a failed write was reported as done.
        writer.commit();
        FAIL() << "the write was reported as done";
    } catch (const tw::EFileWriteError &e) {
        // The message quotes the path and ends with the system's error text and a full stop.
        EXPECT_EQ(e.message().toStdString(),
                  QStringLiteral("Cannot write \"%1\": No space left on device.").arg(path).toStdString());
        EXPECT_EQ(e.reason().toStdString(), "No space left on device");
    }
    // The checks run after the writer is gone, so its cleanup has already happened.
    EXPECT_EQ(tw::test::readFile(path), old);
    EXPECT_EQ(filesBeside(path), QStringList{QStringLiteral("a.qor")});
}

// Each of a full disk (2 KiB new) and 8 KiB free (12 KiB new) is tried both directly and through
// the device.
INSTANTIATE_TEST_SUITE_P(
    Cases, SafeFileWriterFullDisk,
    ::testing::Values(FullDiskCase{"SmallOntoFull", 0, 2048, false},
                      FullDiskCase{"LargerThanTheFreeSpace", 8192, 12 * 1024, false},
                      FullDiskCase{"SmallWritesOntoFull", 0, 2048, true},
                      FullDiskCase{"SmallWritesLargerThanTheFreeSpace", 8192, 12 * 1024, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SafeFileWriter, ReplacesTheFileWhenEverythingIsWritten)
{
    TSmallFileSystem disk;
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    const QString path = disk.filePath(QStringLiteral("a.qor"));
    tw::test::writeFile(path, pattern(3000, 'o'));
    // 16 KiB free is enough for the 12 KiB new file while the 3000-byte old one still exists.
    ASSERT_TRUE(disk.fill(16 * 1024));

    const QByteArray fresh = pattern(12 * 1024, 'n');
    tw::writeFileAtomically(path, fresh);
    EXPECT_EQ(tw::test::readFile(path), fresh);
    EXPECT_EQ(filesBeside(path), QStringList{QStringLiteral("a.qor")});
}

TEST(SafeFileWriter, WithoutCommitTheOldFileStays)
{
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("layout.dst"));
    tw::test::writeFile(path, "old");
    {
        tw::TSafeFileWriter writer(path);
        // The writer leaves scope without commit, and its destructor must discard the new bytes.
        writer.write("new");
    }
    EXPECT_EQ(tw::test::readFile(path), QByteArray("old"));
    EXPECT_EQ(filesBeside(path), QStringList{QStringLiteral("layout.dst")});
}

TEST(SafeFileWriter, AFolderThatDoesNotExistIsAnError)
{
    const QTemporaryDir dir;
    // The folder "missing" is never created, so writing into it must fail with this path.
    const QString path = dir.filePath(QStringLiteral("missing/a.qor"));
    try {
        tw::writeFileAtomically(path, "x");
        FAIL() << "no error";
    } catch (const tw::EFileWriteError &e) {
        EXPECT_EQ(e.path(), path);
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot write \"%1\": ").arg(path))) << qPrintable(e.message());
    }
}

} // namespace
