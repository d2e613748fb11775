/*
 * Tests writing and reading documents through TQORImage and the tw::document functions in a
 * temporary home folder. The fixture builds a small sample document in memory and can grow it to a
 * given encoded size by adding rectangles to its one area, which the full-disk cases need. A save
 * must replace the whole file and must leave the previous file byte for byte when it fails. It
 * keeps a .bak copy when the call asks for one, and asks before going on without it. Reads must
 * refuse anything but regular files, files over a size limit, and hostile JPEG streams. JPEG bytes
 * are inspected directly for their quantisation tables and subsampling.
 */
#include "DocumentError.h"
#include "DocumentFixture.h"
#include "QORImage.h"
#include "JpegCodec.h"
#include "PictureFile.h"
#include "SmallFileSystem.h"
#include "TempHomeTest.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <turbojpeg.h>

#include <optional>
#include <vector>

namespace {

class DocumentFile : public tw::test::TempHomeTest
{
protected:
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        // A file that cannot be opened reads as empty, the same as an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QStringList folderEntries() const
    {
        // Hidden files are listed too, so any hidden file left beside the document also fails the
        // comparisons.
        return QDir(tempPath()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // sample() with its area's rectangles added until the document is `bytes` long.
    static TQORImage sampleOfSize(qsizetype bytes)
    {
        TQORImage image = sample();
        TRectCollection &rects = image.GetAlphaChannels().GetItem(0).GetRectangles();
        // The size is encoded again after each round of 16 rectangles, so the result can exceed
        // bytes by up to one round.
        while (encoded(image).size() < bytes) {
            for (int i = 0; i < 16; ++i)
                rects.Add().setRect({i, 0, i + 1, 30});
        }
        return image;
    }
    // Serialises through SaveToStream into memory; the full-disk tests compare this size with the
    // free space.
    static QByteArray encoded(TQORImage &image)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.SaveToStream(buffer);
        return bytes;
    }
    // A 40 × 30 gradient with author Ann and one area, Wall, holding the rectangle {0, 0, 20, 10},
    // whose file size SavingReplacesAWholeLongerFile adds up.
    static TQORImage sample()
    {
        TQORImage image;
        image.Assign(tw::test::gradientPicture(40, 30));
        image.Author = QStringLiteral("Ann");
        TAlphaChannel &c = image.GetAlphaChannels().Add();
        c.SetAlphaName(QStringLiteral("Wall"));
        c.GetRectangles().Add().setRect({0, 0, 20, 10});
        return image;
    }
};

// Quantisation tables of the stream, and its chroma subsampling.
struct JpegTraits
{
    // Stays true unless an 8-bit table has an entry other than 1; tables whose high nibble marks
    // 16-bit precision are counted but not checked.
    bool allQuantisersOne = true;
    int tables = 0;
    // -1 until turbojpeg has read the header; TJSAMP_444 means no subsampling.
    int subsampling = -1;
};

JpegTraits traitsOf(const QByteArray &jpeg)
{
    JpegTraits t;
    for (qsizetype i = 0; i + 4 < jpeg.size(); ++i) {
        if (uchar(jpeg[i]) != 0xFF || uchar(jpeg[i + 1]) != 0xDB)
            continue;
        const int length = (uchar(jpeg[i + 2]) << 8) | uchar(jpeg[i + 3]);
        // A DQT length is big-endian and counts its own two bytes, so the tables lie from i + 4 up
        // to i + 2 + length, each a precision/id byte and 64 entries. For markerJpeg's table the
        // length is 67: one table at i + 4, then p = i + 69 ends the loop.
        for (qsizetype p = i + 4; p < i + 2 + length; p += 65) {
            ++t.tables;
            const bool sixteenBit = (uchar(jpeg[p]) >> 4) != 0;
            for (int k = 1; k <= 64 && !sixteenBit; ++k)
                t.allQuantisersOne = t.allQuantisersOne && uchar(jpeg[p + k]) == 1;
        }
    }
    // Only the header is read, for the subsampling; width, height and colour space are dropped.
    tjhandle h = tjInitDecompress();
    int w = 0, hgt = 0, sub = -1, cs = 0;
    tjDecompressHeader3(h, reinterpret_cast<const unsigned char *>(jpeg.constData()), jpeg.size(), &w, &hgt, &sub, &cs);
    tjDestroy(h);
    t.subsampling = sub;
    return t;
}

} // namespace

TEST_F(DocumentFile, SavingReplacesAWholeLongerFile)
{
    const QString path = tempPath(QStringLiteral("house.qor"));
    writeFile(path, QByteArray(100000, 'x'));
    TQORImage image = sample();
    image.SaveToFile(path);
    const QByteArray bytes = readFile(path);
    // 332 header bytes, the JPEG, a 4-byte area count, one 296-byte area record (31 + 256 + 9 in
    // buildDocument's layout), a 4-byte rectangle count and one 16-byte rectangle: nothing of the
    // 100000 old bytes remains after them.
    EXPECT_EQ(bytes.size(), 332 + image.ImageSize + 4 + 296 + 4 + 16);
    TQORImage read;
    read.LoadFromFile(path);
    EXPECT_EQ(read.GetAlphaChannels().GetItem(0).GetRectangles().GetItem(0).rect(), (tw::ExclusiveRect{0, 0, 20, 10}));
    // No other file stays beside the document.
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("house.qor")});
}

TEST_F(DocumentFile, AFailedSaveLeavesThePreviousFileByteForByte)
{
    const QString path = tempPath(QStringLiteral("house.qor"));
    const QByteArray before = QByteArray("previous document ") + QByteArray(5000, 'p');
    writeFile(path, before);
    TQORImage image;
    // The failure comes from the JPEG encoder; the old bytes and a lone file show that nothing was
    // written in place.
    image.Assign(QImage(70000, 1, QImage::Format_RGB32)); // wider than JPEG allows
    try {
        image.SaveToFile(path);
        FAIL() << "saved a picture JPEG cannot hold";
    } catch (const EQORImageError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("JPEG error: "))) << e.message().toStdString();
    }
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("house.qor")});

    // A folder that does not exist: the open fails with the file's name.
    TQORImage good = sample();
    const QString missing = tempPath(QStringLiteral("no/such/folder/house.qor"));
    try {
        good.SaveToFile(missing);
        FAIL() << "saved into a missing folder";
    } catch (const EQORImageError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("The document \"%1\" could not be saved: ").arg(missing)))
            << e.message().toStdString();
        // With no file at that path there is nothing left as it was, so the message must not claim
        // it.
        EXPECT_FALSE(e.message().contains(QStringLiteral("left as it was"))) << e.message().toStdString();
    }
}

TEST_F(DocumentFile, SaveForcesTheExtensionAndBacksUpTheFinalPath)
{
    // The typed .jpg name is turned into the .qor target, which saveDocument returns, and the
    // backup is named after the .qor path.
    const QString typed = tempPath(QStringLiteral("house.front.jpg"));
    const QString target = tempPath(QStringLiteral("house.front.qor"));
    const QString backup = tempPath(QStringLiteral("house.front.bak"));
    writeFile(typed, "the photograph");
    TQORImage image = sample();

    // No document yet: nothing to back up.
    EXPECT_EQ(tw::document::saveDocument(image, typed, true), target);
    EXPECT_FALSE(QFile::exists(backup));
    const QByteArray first = readFile(target);

    // A stale backup now sits at the .bak path; the second save must replace it with the document
    // as first saved.
    writeFile(backup, "an older backup");
    image.Author = QStringLiteral("Bob");
    EXPECT_EQ(tw::document::saveDocument(image, typed, true), target);
    EXPECT_EQ(readFile(backup), first);
    EXPECT_EQ(readFile(typed), "the photograph");
    TQORImage read;
    read.LoadFromFile(target);
    EXPECT_EQ(read.Author, QStringLiteral("Bob"));

    const QByteArray second = readFile(target);
    image.Author = QStringLiteral("Cy");
    // With false, the backup keeps the first save's bytes although the target changes.
    tw::document::saveDocument(image, target, false);
    EXPECT_EQ(readFile(backup), first);
    EXPECT_NE(readFile(target), second);
}

// A backup that cannot be written (a folder holds its name) is never skipped silently:
// the caller is asked with the reason; no answer, or No, leaves the document as it was.
TEST_F(DocumentFile, ABackupThatCannotBeWrittenAsksBeforeTheDocumentIsReplaced)
{
    const QString target = tempPath(QStringLiteral("room.qor"));
    const QString backup = tempPath(QStringLiteral("room.bak"));
    TQORImage image = sample();
    image.SaveToFile(target);
    const QByteArray before = readFile(target);
    // The kept entry makes the folder at the backup path non-empty.
    ASSERT_TRUE(QDir().mkpath(backup + QStringLiteral("/kept")));
    image.Author = QStringLiteral("Bob");

    struct Row
    {
        const char *name;
        std::optional<bool> answer; // nullopt: nobody to ask
    };
    for (const Row &row : {Row{"nobody asked", std::nullopt}, Row{"No", false}}) {
        SCOPED_TRACE(row.name);
        int asked = 0;
        tw::document::TSaveWithoutBackup ask;
        if (row.answer)
            ask = [&](const QString &path, const QString &reason) {
                ++asked;
                EXPECT_EQ(path, backup);
                EXPECT_FALSE(reason.isEmpty());
                return *row.answer;
            };
        // An empty returned path means nothing was saved, and the document's bytes are checked as
        // unchanged.
        EXPECT_TRUE(tw::document::saveDocument(image, target, true, ask).isEmpty());
        EXPECT_EQ(asked, row.answer ? 1 : 0);
        EXPECT_EQ(readFile(target), before);
    }
    // A yes saves without a backup; the folder at the backup path stays, and no other room file
    // appears.
    EXPECT_EQ(tw::document::saveDocument(image, target, true, [](const QString &, const QString &) { return true; }),
              target);
    TQORImage read;
    read.LoadFromFile(target);
    EXPECT_EQ(read.Author, QStringLiteral("Bob"));
    EXPECT_TRUE(QFileInfo(backup).isDir());
    EXPECT_EQ(QDir(tempPath(QString())).entryList({QStringLiteral("room*")}, QDir::Files),
              QStringList{QStringLiteral("room.qor")});
}

TEST_F(DocumentFile, DocumentPathsTakeTheQorExtension)
{
    // Only the file name's last suffix is replaced: /a.b/photo keeps the dot in its folder,
    // x.y.QOR keeps x.y, and a name without a suffix gets one.
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("/a/photo.jpg"), QStringLiteral("/a/photo.qor")},
        {QStringLiteral("/a/photo"), QStringLiteral("/a/photo.qor")},
        {QStringLiteral("/a.b/photo"), QStringLiteral("/a.b/photo.qor")},
        {QStringLiteral("/a/x.y.QOR"), QStringLiteral("/a/x.y.qor")},
        {QStringLiteral("photo.qor"), QStringLiteral("photo.qor")},
    };
    for (const auto &[in, out] : rows)
        EXPECT_EQ(tw::document::documentPathFor(in), out) << in.toStdString();
}

TEST_F(DocumentFile, AnUnchangedPictureIsWrittenBackAsRead)
{
    tw::test::Fixture f;
    // Quality 90 and 4:2:0 differ from what a changed picture is encoded with, so identical output
    // shows the stored JPEG bytes went out as read.
    f.jpeg = tw::test::fixtureJpeg(32, 24); // quality 90, 4:2:0 from another encoder
    const QString path = tempPath(QStringLiteral("a.qor"));
    writeFile(path, tw::test::buildDocument(f));
    const QString again = tempPath(QStringLiteral("b.qor"));

    TQORImage image;
    image.LoadFromFile(path);
    (void)image.data().GetImage().bitmap(); // decoding does not count as a change
    // Setting the compression alone does not mark the picture changed either.
    image.SetOriginalCompression(50);
    image.SaveToFile(again);
    EXPECT_EQ(readFile(again), readFile(path));
}

TEST_F(DocumentFile, AChangedPictureIsEncodedAtQuality100WithoutSubsampling)
{
    TQORImage image = sample();
    // The sample was assigned a bitmap, so it counts as changed and its JPEG is made from that
    // bitmap.
    const QByteArray jpeg = image.data().GetImageBytes();
    EXPECT_EQ(jpeg.constData(), image.data().GetImageBytes().constData()); // encoded once
    const JpegTraits traits = traitsOf(jpeg);
    EXPECT_EQ(traits.subsampling, TJSAMP_444);
    // At least two tables are expected, and every entry of each must be 1.
    EXPECT_GE(traits.tables, 2);
    EXPECT_TRUE(traits.allQuantisersOne);

    // A compression of 75 gives tables with entries above 1, so the setting reaches the encoder.
    image.SetOriginalCompression(75);
    EXPECT_FALSE(traitsOf(image.data().GetImageBytes()).allQuantisersOne);
}

TEST_F(DocumentFile, MissingFilesGiveTheirName)
{
    TQORImage image;
    const QString path = tempPath(QStringLiteral("gone.qor"));
    try {
        image.LoadFromFile(path);
        FAIL();
    } catch (const EQORImageError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(path)));
    }
}

TEST_F(DocumentFile, OnlyRegularFilesAreReadAndNeverWaitedOn)
{
    const QString fifo = tempPath(QStringLiteral("fifo.qor"));
    tw::test::makeFifo(fifo);
    const tw::test::FifoReleaser releaser(fifo);
    const QString zero = tempPath(QStringLiteral("zero.qor"));
    const QString null = tempPath(QStringLiteral("null.qor"));
    const QString folder = tempPath(QStringLiteral("folder.qor"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), null));
    ASSERT_TRUE(QDir().mkdir(folder));
    // All four paths end in .qor, so only what they are gets them refused: a fifo, links to two
    // devices and a folder.
    for (const QString &path : {fifo, zero, null, folder}) {
        TQORImage image;
        try {
            image.LoadFromFile(path);
            ADD_FAILURE() << "read " << path.toStdString();
        } catch (const EQORImageError &e) {
            EXPECT_EQ(e.message().toStdString(),
                      QStringLiteral("Cannot open file \"%1\". It is not a regular file.").arg(path).toStdString());
        }
    }

    // A link to a document is the document.
    const QString real = tempPath(QStringLiteral("real.qor"));
    sample().SaveToFile(real);
    const QString link = tempPath(QStringLiteral("link.qor"));
    ASSERT_TRUE(QFile::link(real, link));
    TQORImage image;
    image.LoadFromFile(link);
    EXPECT_EQ(image.GetWidth(), 40);
    EXPECT_EQ(image.GetAlphaChannels().Count(), 1);
}

TEST_F(DocumentFile, NoMoreThanTheLimitIsRead)
{
    constexpr qint64 mebibyte = 1 << 20;
    const QString path = tempPath(QStringLiteral("big.qor"));
    writeFile(path, QByteArray(mebibyte, 'x'));
    EXPECT_EQ(tw::document::readPictureFile(path, mebibyte).size(), mebibyte);
    writeFile(path, QByteArray(mebibyte + 1, 'x'));
    try {
        tw::document::readPictureFile(path, mebibyte);
        ADD_FAILURE();
    } catch (const EQORImageError &e) {
        EXPECT_EQ(e.message().toStdString(),
                  QStringLiteral("Cannot open file \"%1\". It is larger than 1 MiB.").arg(path).toStdString());
    }
    // A file that claims no size is still read to its end, and no further than the limit.
    const QString proc = QStringLiteral("/proc/self/status");
    // /proc/self/status reports size 0, so its content is read to the end; with a 16-byte limit
    // the read must still stop once more arrives.
    ASSERT_EQ(QFileInfo(proc).size(), 0);
    EXPECT_TRUE(tw::document::readPictureFile(proc).view().startsWith("Name:"));
    EXPECT_THROW(tw::document::readPictureFile(proc, 16), EQORImageError);
}

TEST_F(DocumentFile, AHostileProgressivePictureIsRefusedWhenTheDocumentIsRead)
{
    // 6 KB: a frame just under the pixel limit and 500 tiny scans.
    tw::test::Fixture huge;
    // 11585 × 11585 is 134212225 pixels. The JPEG is 5626 bytes: 500 scans of 11 bytes each, plus
    // 126 for the start marker, the quantisation table, the frame and Huffman segments, and the
    // end marker.
    huge.jpeg = tw::test::markerJpeg({11585, 11585, 1, true, 500});
    // Small enough, but more scans than any encoder writes.
    tw::test::Fixture scans;
    scans.jpeg = tw::test::markerJpeg({64, 64, 1, true, tw::document::kMaxScansPerComponent + 1});
    struct Row
    {
        const char *what;
        QByteArray bytes;
        QString message;
    };
    const Row rows[] = {
        {"coefficients out of proportion", tw::test::buildDocument(huge),
         QStringLiteral("The picture is too large to open: 11585 x 11585 pixels.")},
        {"too many scans", tw::test::buildDocument(scans), QString::fromLatin1(tw::document::kInvalidQORFormat)},
    };
    for (const Row &row : rows) {
        // Both documents stay under 6500 bytes, so their content, not their size, is what gets
        // them refused.
        EXPECT_LT(row.bytes.size(), 6500) << row.what;
        const QString path = tempPath(QStringLiteral("hostile.qor"));
        writeFile(path, row.bytes);
        TQORImage image;
        try {
            image.LoadFromFile(path);
            ADD_FAILURE() << row.what;
        } catch (const EQORImageError &e) {
            EXPECT_EQ(e.message().toStdString(), row.message.toStdString()) << row.what;
        }
        // A failed read leaves the image empty.
        EXPECT_TRUE(image.GetEmpty()) << row.what;
    }
}

// One full-disk case: the bytes left free and the encoded size the document is grown to.
struct FullDiskSave
{
    const char *name;
    qint64 freeBytes;
    qsizetype documentBytes;
};

// Lets gtest print a case by its name.
void PrintTo(const FullDiskSave &c, std::ostream *out)
{
    *out << c.name;
}

class DocumentFullDisk : public DocumentFile, public ::testing::WithParamInterface<FullDiskSave>
{
};

TEST_P(DocumentFullDisk, ASaveThatDoesNotFitFailsAndKeepsThePreviousDocument)
{
    // Skipped, with the reason, when the small file system is not mounted.
    tw::test::TSmallFileSystem disk;
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    const QString path = disk.filePath(QStringLiteral("a.qor"));
    TQORImage previous = sample();
    previous.Author = QStringLiteral("Previous");
    previous.SaveToFile(path);
    const QByteArray before = readFile(path);
    // The disk is filled only after the previous document is on it, until freeBytes remain.
    ASSERT_TRUE(disk.fill(GetParam().freeBytes));

    TQORImage image = sampleOfSize(GetParam().documentBytes);
    // Makes sure the new document really cannot fit.
    ASSERT_GT(encoded(image).size(), disk.freeBytes());
    try {
        image.SaveToFile(path);
        FAIL() << "a document that does not fit was reported as saved";
    } catch (const EQORImageError &e) {
        // What failed, in the program's words with the system's reason: not "cannot create"
        // a file that is there.
        EXPECT_EQ(e.message().toStdString(),
                  QStringLiteral("The document \"%1\" could not be saved: No space left on device. The file there is "
                                 "left as it was.")
                      .arg(path)
                      .toStdString());
    }
    EXPECT_EQ(readFile(path), before);
    // Only a.qor is listed, so no partial file remains.
    EXPECT_EQ(QDir(disk.filePath(QString())).entryList(QDir::Files), QStringList{QStringLiteral("a.qor")});
}

// The cases are no room at all for 2 KiB, and documents only part of which fits: 8 of 12 KiB and
// 16 of 40 KiB.
INSTANTIATE_TEST_SUITE_P(Cases, DocumentFullDisk,
                         ::testing::Values(FullDiskSave{"SmallDocumentOntoAFullDisk", 0, 2048},
                                           FullDiskSave{"DocumentCutBySpace", 8192, 12 * 1024},
                                           FullDiskSave{"LargeDocumentCutBySpace", 16384, 40 * 1024}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DocumentFile, ABackupThatCannotBeMadeKeepsTheOlderBackup)
{
    tw::test::TSmallFileSystem disk;
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    const QString target = disk.filePath(QStringLiteral("a.qor"));
    const QString backup = disk.filePath(QStringLiteral("a.bak"));
    // The previous document is about 6 KiB, more than the 4096 bytes left, so its copy to a.bak
    // cannot be made.
    TQORImage previous = sampleOfSize(6 * 1024);
    previous.SaveToFile(target);
    const QByteArray before = readFile(target);
    writeFile(backup, "an older backup");
    ASSERT_TRUE(disk.fill(4096));

    // The copy does not fit, the smaller document does: asked, the user saves without it.
    TQORImage image = sample();
    image.Author = QStringLiteral("Bob");
    // The new document fits in what is left, so only the backup fails.
    ASSERT_LE(encoded(image).size(), 4096);
    std::vector<QString> asked;
    EXPECT_EQ(tw::document::saveDocument(image, target, true,
                                         [&](const QString &path, const QString &reason) {
                                             asked.push_back(path);
                                             EXPECT_FALSE(reason.isEmpty());
                                             return true;
                                         }),
              target);
    EXPECT_EQ(asked, std::vector<QString>{backup});
    // The older backup survives the failed copy byte for byte.
    EXPECT_EQ(readFile(backup), "an older backup");
    TQORImage read;
    read.LoadFromFile(target);
    EXPECT_EQ(read.Author, QStringLiteral("Bob"));
    EXPECT_EQ(QDir(disk.filePath(QString())).entryList(QDir::Files),
              (QStringList{QStringLiteral("a.bak"), QStringLiteral("a.qor")}));
}
