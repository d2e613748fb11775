/*
 * Runs the built qorshellview-thumbnailer as a child process on documents written into the test's
 * temporary folder, then checks its exit code, its standard error and the PNG it writes or leaves
 * out. thumbnail() caps the child's address space and removes display variables before starting
 * it. writeDocument() puts bytes at a temporary path, and withPicture() builds a document with one
 * channel over a generated JPEG. The tests expect exit code 0 on success, 1 for a document or
 * write failure and 2 for a bad command line. Two tests call TQORShellViewerImpl in-process
 * instead, one of them to count the bytes it reads.
 */
#include "DocumentFixture.h"
#include "QORShellViewerImpl.h"
#include "JpegCodec.h"
#include "SmallFileSystem.h"
#include "TempHomeTest.h"
#include "BytesRead.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QRandomGenerator>

#include <sys/resource.h>

using tw::test::Fixture;

namespace {

class Thumbnailer : public tw::test::TempHomeTest
{
protected:
    // Outcome of one child run: exitCode stays -1 when the process did not exit normally, and
    // errors holds everything it wrote to standard error.
    struct Run
    {
        int exitCode = -1;
        QString errors;
    };

    Run thumbnail(const QStringList &arguments)
    {
        QProcess process;
        // A thumbnailer that reads without bound fails soon instead of taking the machine.
        process.setChildProcessModifier([] {
            // Soft and hard limit both 4 << 30 bytes (4 GiB) of address space; because the hard
            // limit equals the soft one, the child cannot raise it.
            const rlimit limit{rlim_t(4) << 30, rlim_t(4) << 30};
            ::setrlimit(RLIMIT_AS, &limit);
        });
        // No display of any kind: the thumbnailer must not need one.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(TW_BIN_DIR "/qorshellview-thumbnailer"), arguments);
        // On a hang the wait gives up after 30 seconds and the expectation fails; the QProcess
        // destructor then kills the child when this function returns.
        EXPECT_TRUE(process.waitForFinished(30000));
        // A crash counts as -1, so it can never pass for one of the exit codes the tests expect.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromLocal8Bit(process.readAllStandardError())};
    }

    QString writeDocument(const QString &name, const QByteArray &bytes)
    {
        // A failed open only marks the test failed; the path is returned all the same.
        const QString path = tempPath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    static Fixture withPicture(int w, int h)
    {
        Fixture f;
        f.jpeg = tw::test::fixtureJpeg(w, h);
        // One channel, Wall, with the single rectangle {0, 0, 4, 4}.
        f.channels = {{"Wall", "", -1, 0x1FFFFFFF, {{0, 0, 4, 4}}, {}}};
        return f;
    }
};

} // namespace

TEST_F(Thumbnailer, WritesThePictureFittedIntoTheSize)
{
    const QString input = writeDocument(QStringLiteral("wide.qor"), buildDocument(withPicture(400, 300)));
    const QString output = tempPath(QStringLiteral("wide.png"));
    const Run run = thumbnail({QStringLiteral("-s"), QStringLiteral("96"), input, output});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    QImage png(output, "png");
    ASSERT_FALSE(png.isNull());
    // 400x300 fitted into 96: width 96 and height 96 * 300 / 400 = 72.
    EXPECT_EQ(png.size(), QSize(96, 72));
    // The gradient's corners survive: dark red-green at the top left, full red at the right.
    EXPECT_LT(qRed(png.pixel(0, 0)), 40);
    EXPECT_GT(qRed(png.pixel(95, 0)), 215);
    EXPECT_GT(qGreen(png.pixel(0, 71)), 215);

    const QString tall = writeDocument(QStringLiteral("tall.qor"), buildDocument(withPicture(300, 400)));
    const QString tallOut = tempPath(QStringLiteral("tall.png"));
    ASSERT_EQ(thumbnail({QStringLiteral("-s"), QStringLiteral("96"), QStringLiteral("file://") + tall, tallOut})
                  .exitCode, 0);
    // 300x400 fits the other way round: 72x96.
    EXPECT_EQ(QImage(tallOut, "png").size(), QSize(72, 96));
}

TEST_F(Thumbnailer, BadFilesExitNonZeroAndWriteNothing)
{
    Fixture badMagic = withPicture(40, 30);
    // The magic string with its last letter changed.
    badMagic.magic = "QOR Systems Imagf";
    Fixture noPicture = withPicture(40, 30);
    noPicture.jpeg.clear();
    Fixture notJpeg = withPicture(40, 30);
    // 600 bytes of 'j' stand in the picture block, which the JPEG decoder must reject.
    notJpeg.jpeg = QByteArray(600, 'j');
    Fixture truncated = withPicture(40, 30);

    // A document cut short names its file and says it is incomplete.
    const QString incomplete =
        QStringLiteral("The document \"%1\" is incomplete: the file ends before the end of the document.")
            .arg(tempPath(QStringLiteral("bad.qor")));
    struct Row { const char *what; QByteArray bytes; QString message; };
    // The truncated row keeps only the first 400 bytes of a whole document, and the empty file
    // must be refused like bad magic. For the JPEG row only the prefix is fixed, since the check
    // uses startsWith.
    const Row rows[] = {
        {"bad magic", buildDocument(badMagic), QStringLiteral("The specified file is not a valid QOR format.")},
        {"no picture", buildDocument(noPicture), QStringLiteral("The document has no picture.")},
        {"not a JPEG", buildDocument(notJpeg), QStringLiteral("JPEG error: ")},
        {"truncated", buildDocument(truncated).left(400), incomplete},
        {"empty file", QByteArray(), QStringLiteral("The specified file is not a valid QOR format.")},
    };
    for (const Row &row : rows) {
        // Every row overwrites the same bad.qor, so the final listing expects only that one file.
        const QString input = writeDocument(QStringLiteral("bad.qor"), row.bytes);
        const QString output = tempPath(QStringLiteral("bad.png"));
        const Run run = thumbnail({QStringLiteral("-s"), QStringLiteral("128"), input, output});
        EXPECT_EQ(run.exitCode, 1) << row.what;
        EXPECT_TRUE(run.errors.startsWith(QStringLiteral("qorshellview-thumbnailer: ") + row.message))
            << row.what << ": " << run.errors.toStdString();
        EXPECT_FALSE(QFile::exists(output)) << row.what;
    }
    // Hidden files are listed too, so a leftover temporary output from any row fails this check.
    EXPECT_EQ(QDir(tempPath()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("bad.qor")});
}

TEST_F(Thumbnailer, FifosDevicesAndHostilePicturesAreRefusedAtOnce)
{
    const QString fifo = tempPath(QStringLiteral("fifo.qor"));
    tw::test::makeFifo(fifo);
    const tw::test::FifoReleaser releaser(fifo);
    const QString zero = tempPath(QStringLiteral("zero.qor"));
    // A symbolic link to the endless /dev/zero device: it must be refused on its type, never read.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    Fixture hostile; // 6 KB: a frame just under the pixel limit and 500 tiny scans
    hostile.jpeg = tw::test::markerJpeg({11585, 11585, 1, true, 500});
    Fixture scans;
    // One scan more than kMaxScansPerComponent on a small 64x64 frame, so the refusal rests on the
    // scan count and is reported as an invalid document, not as a size.
    scans.jpeg = tw::test::markerJpeg({64, 64, 1, true, tw::document::kMaxScansPerComponent + 1});
    Fixture baseline; // a baseline frame of 92 megapixels whose one scan holds a byte
    // 1690 x 54275 = 91,724,750 pixels.
    baseline.jpeg = tw::test::markerJpeg({1690, 54275, 3, false, 1});

    struct Row
    {
        QString input;
        QString message;
    };
    const Row rows[] = {
        {fifo, QStringLiteral("Cannot open file \"%1\". It is not a regular file.").arg(fifo)},
        {zero, QStringLiteral("Cannot open file \"%1\". It is not a regular file.").arg(zero)},
        {writeDocument(QStringLiteral("hostile.qor"), buildDocument(hostile)),
         QStringLiteral("The picture is too large to open: 11585 x 11585 pixels.")},
        {writeDocument(QStringLiteral("baseline.qor"), buildDocument(baseline)),
         QStringLiteral("The picture is too large to open: 1690 x 54275 pixels.")},
        {writeDocument(QStringLiteral("scans.qor"), buildDocument(scans)),
         QStringLiteral("The specified file is not a valid QOR format.")},
    };
    const QString output = tempPath(QStringLiteral("out.png"));
    for (const Row &row : rows) {
        const Run run = thumbnail({QStringLiteral("-s"), QStringLiteral("128"), row.input, output});
        EXPECT_EQ(run.exitCode, 1) << row.input.toStdString();
        const QString expected = QStringLiteral("qorshellview-thumbnailer: %1\n").arg(row.message);
        // The whole text must match: exactly one line, ending in a newline, with nothing else on
        // standard error.
        EXPECT_EQ(run.errors.toStdString(), expected.toStdString()) << row.input.toStdString();
        EXPECT_FALSE(QFile::exists(output)) << row.input.toStdString();
    }
}

TEST_F(Thumbnailer, AThumbnailThatDoesNotFitExitsNonZeroAndLeavesNoFile)
{
    // Noise: its PNG cannot shrink below the few free pages.
    QImage noise(256, 256, QImage::Format_RGB32);
    // A fixed seed of 25 makes the noise, and so its PNG, the same on every run.
    QRandomGenerator random(25);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random.generate() | 0xFF000000u);
    Fixture f = withPicture(8, 8);
    // The fixture's JPEG is cleared, and the buffer then writes the noise, encoded as JPEG, into
    // f.jpeg itself.
    f.jpeg.clear();
    QBuffer buffer(&f.jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&buffer, "jpeg").write(noise));
    const QString input = writeDocument(QStringLiteral("noise.qor"), buildDocument(f));

    // 0, 3 and 6 free pages of 4096 bytes, so the write fails either at its start or partway
    // through.
    for (const int freePages : {0, 3, 6}) {
        tw::test::TSmallFileSystem disk;
        if (!disk.isMounted())
            GTEST_SKIP() << disk.skipReason().toStdString();
        ASSERT_TRUE(disk.fill(freePages * 4096));
        const QString output = disk.filePath(QStringLiteral("noise.png"));
        const Run run = thumbnail({QStringLiteral("-s"), QStringLiteral("256"), input, output});
        EXPECT_EQ(run.exitCode, 1) << freePages << " free pages";
        const QString message =
            QStringLiteral("qorshellview-thumbnailer: Cannot write \"%1\": No space left on device.\n").arg(output);
        // endsWith, since other messages may come before the write error.
        EXPECT_TRUE(run.errors.endsWith(message)) << freePages << " free pages: " << run.errors.toStdString();
        // Nothing may stay on the small disk, not even a partly written PNG.
        EXPECT_EQ(QDir(disk.filePath(QString())).entryList(QDir::Files), QStringList{}) << freePages << " free pages";
    }
}

TEST_F(Thumbnailer, RefusesBadArguments)
{
    const QString input = writeDocument(QStringLiteral("a.qor"), buildDocument(withPicture(40, 30)));
    const QString output = tempPath(QStringLiteral("a.png"));
    // A missing -s, a zero size, a non-number and 100000 must all give exit code 2.
    for (const QStringList &args : {QStringList{input, output},
                                    QStringList{QStringLiteral("-s"), QStringLiteral("0"), input, output},
                                    QStringList{QStringLiteral("-s"), QStringLiteral("x"), input, output},
                                    QStringList{QStringLiteral("-s"), QStringLiteral("100000"), input, output}}) {
        EXPECT_EQ(thumbnail(args).exitCode, 2) << args.join(QLatin1Char(' ')).toStdString();
    }
    EXPECT_FALSE(QFile::exists(output));
    // A missing input counts as a document failure, exit code 1, not as an argument error.
    EXPECT_EQ(thumbnail({QStringLiteral("-s"), QStringLiteral("64"), tempPath(QStringLiteral("missing.qor")), output})
                  .exitCode, 1);
}

TEST_F(Thumbnailer, EntryNamesTheProgramAndTheType)
{
    QFile entry(QStringLiteral(TW_THUMBNAILER_FILE));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Thumbnailer Entry]\n")));
    // %s, %i and %o are the size, input and output the desktop fills in, in the same -s SIZE INPUT
    // OUTPUT order the tests use.
    EXPECT_TRUE(text.contains(QStringLiteral("/qorshellview-thumbnailer -s %s %i %o\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("MimeType=application/x-qor-image;\n")));
}

// The thumbnail draws the picture alone, so it reads the header and the picture block
// only: a document of many rectangles costs what its picture does, and one whose areas
// are damaged still shows its picture.
TEST_F(Thumbnailer, ReadsThePictureBlockAloneHoweverManyRectanglesFollow)
{
    Fixture many = withPicture(400, 300);
    auto &rects = many.channels.front().rects;
    // i % 400 gives x and i / 400 % 300 gives y, so the one-pixel rectangles tile the 400x300 area
    // again and again; for example, i = 400 gives {0, 1, 1, 2}.
    for (int i = 0; i < 400'000; ++i)
        rects.push_back({i % 400, i / 400 % 300, i % 400 + 1, i / 400 % 300 + 1});
    const QString input = writeDocument(QStringLiteral("many.qor"), buildDocument(many));
    // Confirms that the rectangles really grew the file past 6.4 MB, far beyond the read budget
    // checked below.
    ASSERT_GT(QFile(input).size(), 6'400'000);
    TQORShellViewerImpl viewer;
    viewer.Load(input);
    // Called before the count starts, so whatever it reads is not counted.
    viewer.GetLocation(QSize(96, 96));
    // A negative count stops the test here, before any bytes are compared.
    const qint64 before = tw::test::bytesReadSoFar();
    ASSERT_GE(before, 0);
    const QImage thumbnail = viewer.Extract();
    const qint64 read = tw::test::bytesReadSoFar() - before;
    // The same 96x72 fit as in the first test.
    EXPECT_EQ(thumbnail.size(), QSize(96, 72));
    // The header twice, the picture once, and some slack for whatever else runs.
    EXPECT_LE(read, 2 * 332 + many.jpeg.size() + (64 << 10));
}

TEST_F(Thumbnailer, ADocumentWhoseAreasAreDamagedStillShowsItsPicture)
{
    Fixture hostile = withPicture(40, 30);
    // The rectangle count is set to 0x7FFFFFFF, the largest int32, although far fewer rectangles
    // follow; the run must still succeed, because the picture is read without the areas.
    hostile.channels[0].rectCount = 0x7FFFFFFF;
    const QString input = writeDocument(QStringLiteral("hostile.qor"), buildDocument(hostile));
    const QString output = tempPath(QStringLiteral("hostile.png"));
    const Run run = thumbnail({QStringLiteral("-s"), QStringLiteral("128"), input, output});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // 40x30 fitted into 128: width 128 and height 128 * 30 / 40 = 96.
    EXPECT_EQ(QImage(output, "png").size(), QSize(128, 96));
}
