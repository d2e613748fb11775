/*
 * Tests TDesktopIni, the layout file format: Parse turns bytes into sections of key/value pairs,
 * the Read functions look them up, and Serialize and WriteFile turn them back into CRLF text. The
 * parsing tests fix the rules for comments, whitespace, duplicates and case. The hashing tests
 * build large sets of keys that collide under a simple polynomial hash and check that the index
 * keeps them apart. The file tests use a temporary home folder, plus a small file system where one
 * is available, to check error messages and that a failed write leaves no new or changed file.
 */
#include "DesktopIni.h"

#include "Exception.h"
#include "SmallFileSystem.h"
#include "TempHomeTest.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>

namespace {

TEST(DesktopIni, ReadsSectionsAndKeysInOrderFirstDuplicateWinning)
{
    // Lines before the first section ("stray") and lines without '=' are dropped, and spaces
    // around keys and values are trimmed. Keys match in any case, and of two spellings the first
    // value wins (10, not 11). A repeated [B] contributes nothing, so Width is not found there,
    // while [b] is a separate section because section names are case-sensitive. The last line is
    // read without a line end.
    const QByteArray text = "; a comment\r\n"
                            "stray=1\r\n"
                            "[B]\r\n"
                            "  Height = 10 \r\n"
                            "height=11\n"
                            "\n"
                            "no equals sign\r\n"
                            "[A@Host]\r\n"
                            "Left=5\r\n"
                            "[B]\r\n"
                            "Width=99\r\n"
                            "[b]\r\n"
                            "Width=7";
    const TDesktopIni ini = TDesktopIni::Parse(text);
    EXPECT_EQ(ini.SectionNames(), (QStringList{"B", "A@Host", "b"}));
    EXPECT_EQ(ini.ReadString("B", "HEIGHT"), QStringLiteral("10"));
    EXPECT_EQ(ini.ReadString("B", "Width"), std::nullopt);
    EXPECT_EQ(ini.ReadInteger("b", "width", 0), 7);
    EXPECT_EQ(ini.ReadInteger("A@Host", "left", 0), 5);
    EXPECT_EQ(ini.ReadString("a@host", "Left"), std::nullopt);
    // B keeps only Height: the second spelling of height and the line without '=' are both
    // dropped.
    EXPECT_EQ(ini.Sections().first().values.size(), 1);
}

// Keys of "a[" and "b<" blocks, which all hash alike under h = h * 31 + c (97 * 31 + 91 =
// 98 * 31 + 60) whatever the start: the shape of a layout file made to be slow to read.
QStringList collidingKeys(int blocks)
{
    QStringList keys;
    // One key for each bit pattern, 2^blocks in all, each 2 * blocks characters long.
    for (int bits = 0; bits < (1 << blocks); ++bits) {
        QString key;
        for (int b = 0; b < blocks; ++b)
            key += (bits >> b & 1) ? QStringLiteral("b<") : QStringLiteral("a[");
        keys.append(key);
    }
    return keys;
}

TEST(DesktopIni, KeysMadeToCollideUnderAPolynomialHashSpreadOverTheIndex)
{
    // 4096 keys, all with the same polynomial hash.
    const QStringList keys = collidingKeys(12);
    QSet<size_t> polynomial, index;
    for (const QString &key : keys) {
        size_t h = 0;
        for (const QChar c : key)
            h = h * 31 + c.unicode();
        polynomial.insert(h);
        // Hashes keys the way the index does: a section number with the case-folded key, under the
        // global seed.
        index.insert(qHash(TDesktopIni::KeyRef{0, key.toCaseFolded()}, QHashSeed::globalSeed()));
    }
    ASSERT_EQ(polynomial.size(), 1); // the input is what it claims to be
    EXPECT_EQ(index.size(), keys.size());
}

TEST(DesktopIni, EveryOneOfManyCollidingKeysIsFoundInAnyCase)
{
    // 32768 keys are made and the first 28000 are kept.
    const QStringList keys = collidingKeys(15).mid(0, 28000); // as many as fit in a layout file
    QByteArray text = "[toolWndColor]\n";
    for (qsizetype i = 0; i < keys.size(); ++i)
        text += keys.at(i).toLatin1() + '=' + QByteArray::number(i) + '\n';
    ASSERT_LE(text.size(), TDesktopIni::MaxFileSize);
    const TDesktopIni ini = TDesktopIni::Parse(text);
    ASSERT_EQ(ini.Sections().first().values.size(), keys.size());
    // A sample of every 997th key, upper-cased, must find the number written beside it, so
    // case-insensitive lookup holds even for colliding keys.
    for (qsizetype i = 0; i < keys.size(); i += 997)
        EXPECT_EQ(ini.ReadInteger("toolWndColor", keys.at(i).toUpper(), -1), i);
}

TEST(DesktopIni, IntegersFallBackToTheirDefault)
{
    struct Case
    {
        const char *value;
        int expected;
    };
    // Only a plain decimal with an optional sign and surrounding spaces is read; hex, fractions,
    // trailing text, empty values and anything beyond the int range give the default 42. The int
    // limits themselves are read exactly.
    const Case cases[] = {
        {"12", 12},   {" -7 ", -7},      {"+3", 3},         {"0", 0},      {"abc", 42},
        {"", 42},     {"1.5", 42},       {"0x10", 42},      {"2147483647", 2147483647},
        {"2147483648", 42},              {"-2147483648", -2147483647 - 1}, {"12abc", 42},
    };
    for (const Case &c : cases) {
        const TDesktopIni ini = TDesktopIni::Parse(QByteArray("[S]\r\nKey=") + c.value + "\r\n");
        EXPECT_EQ(ini.ReadInteger("S", "Key", 42), c.expected) << "value '" << c.value << "'";
    }
    // A bool is true for any non-zero number and false for 0. "yes" is not a number, and the
    // result here matches the default true passed with it.
    const TDesktopIni ini = TDesktopIni::Parse("[S]\r\nOn=5\r\nOff=0\r\nJunk=yes\r\n");
    EXPECT_TRUE(ini.ReadBool("S", "On", false));
    EXPECT_FALSE(ini.ReadBool("S", "Off", true));
    EXPECT_TRUE(ini.ReadBool("S", "Junk", true));
    EXPECT_FALSE(ini.ReadBool("S", "Missing", false));
}

// Sections come out in the order first written. Writing "height" updates the existing "Height" key
// in place: the first spelling is kept with the new value, 178. A bool is written as 0 or 1.
TEST(DesktopIni, WritesSectionsAndKeysInWritingOrderWithCrLf)
{
    TDesktopIni ini;
    ini.WriteBool("toolWndHistory", "Minimized", false);
    ini.WriteInteger("toolWndHistory", "Height", 177);
    ini.WriteInteger("toolWndColor@TabHostForm", "Left", -3);
    ini.WriteInteger("toolWndHistory", "height", 178);
    EXPECT_EQ(ini.Serialize(), QByteArray("[toolWndHistory]\r\nMinimized=0\r\nHeight=178\r\n"
                                          "[toolWndColor@TabHostForm]\r\nLeft=-3\r\n"));
    // Parsing the written text and writing it again gives the same bytes.
    EXPECT_EQ(TDesktopIni::Parse(ini.Serialize()).Serialize(), ini.Serialize());
}

class DesktopIniFile : public tw::test::TempHomeTest
{
};

// Both failures throw Exception, and its message names the path and the cause.
TEST_F(DesktopIniFile, RefusesMissingAndOversizedFilesWithAMessage)
{
    const QString missing = tempPath("missing.dst");
    try {
        TDesktopIni::ReadFile(missing);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot open the layout file \"%1\": No such file or directory").arg(missing));
    }

    const QString large = tempPath("large.dst");
    QFile file(large);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte over the limit is enough to be refused.
    file.write(QByteArray(TDesktopIni::MaxFileSize + 1, ';'));
    file.close();
    try {
        TDesktopIni::ReadFile(large);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The layout file \"%1\" is too large to be a layout.").arg(large));
    }
}

TEST_F(DesktopIniFile, AFailedWriteReportsItAndLeavesNoFile)
{
    QFile blocker(tempPath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The folder part of the path is a file, so the write cannot create the file.
    const QString path = tempPath("file/layout.dst"); // its folder is a file
    TDesktopIni ini;
    ini.WriteInteger("S", "K", 1);
    EXPECT_THROW(ini.WriteFile(path), Exception);
    EXPECT_FALSE(QFile::exists(path));
}

// Fills a small file system, then writes a layout too large for the space left: the write must
// throw and the earlier file must keep its bytes.
TEST_F(DesktopIniFile, ALayoutThatDoesNotFitKeepsTheOldFile)
{
    tw::test::TSmallFileSystem disk;
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    const QString path = disk.filePath(QStringLiteral("Colorize.dst"));
    TDesktopIni old;
    old.WriteInteger("Window", "Left", 5);
    old.WriteFile(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    ASSERT_TRUE(disk.fill());

    TDesktopIni ini;
    for (int i = 0; i < 40; ++i)
        ini.WriteInteger(QStringLiteral("Window%1").arg(i), "Left", i);
    try {
        ini.WriteFile(path);
        FAIL() << "a layout that does not fit was reported as written";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message().toStdString(),
                  QStringLiteral("Cannot write the layout file \"%1\": No space left on device").arg(path).toStdString());
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

} // namespace
