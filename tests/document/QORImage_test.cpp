/*
 * Tests TQORImage reading and writing its document format, using byte images built by
 * tw::test::buildDocument. Reading must recover every field, and saving an unchanged document must
 * give back the same bytes. Version 1 records are read with defaults and saved as version 2, and
 * odd version texts and dates are read leniently. Texts are cut to fixed-size Windows-1252 fields.
 * Damaged, truncated or oversized input is refused with one of a few messages and leaves an
 * earlier load intact. Helpers save to and load from in-memory QBuffers and turn a failed load
 * into its message text.
 */
#include "DocumentError.h"
#include "DocumentFixture.h"
#include "QORImage.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>

#include <cstring>
#include <functional>

using tw::test::buildDocument;
using tw::test::Fixture;
using tw::test::FixtureChannel;

namespace {

QByteArray save(TQORImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer is opened at position 0 of an empty array, so the returned bytes are exactly what
    // SaveToStream wrote.
    buffer.open(QIODevice::ReadWrite);
    image.SaveToStream(buffer);
    return bytes;
}

TQORImage load(const QByteArray &bytes)
{
    // QBuffer needs a non-const QByteArray, so the const input is copied first.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    TQORImage image;
    image.LoadFromStream(buffer);
    return image;
}

QString loadError(const QByteArray &bytes)
{
    try {
        load(bytes);
    } catch (const EQORImageError &e) {
        return e.message();
    }
    // Returning a marker instead of an empty string makes a load that should have failed show up
    // clearly in the assertion output.
    return QStringLiteral("<loaded>");
}

// Picture of 16 x 12 pixels. "Wall" has two rectangles, sphere 7 and a colour. "Door" has no
// rectangles and carries -1 and 0x1FFFFFFF, the values a version 1 read yields.
Fixture sampleFixture()
{
    Fixture f;
    f.author = "Ann";
    f.comments = "Front of the house";
    f.jpeg = tw::test::fixtureJpeg(16, 12);
    FixtureChannel wall{"Wall", "North side", 7, 0x00112233, {{0, 0, 16, 6}, {2, 6, 10, 12}}, {}};
    FixtureChannel door{"Door", "", -1, 0x1FFFFFFF, {}, {}};
    f.channels = {wall, door};
    return f;
}

const QString kInvalid = QString::fromLatin1(tw::document::kInvalidQORFormat);
const QString kReadError = QString::fromLatin1(tw::document::kIncompleteDocument);

} // namespace

TEST(QORImage, ReadsAVersion2DocumentFieldByField)
{
    const TQORImage image = load(buildDocument(sampleFixture()));
    EXPECT_EQ(image.GetVersion(), QStringLiteral("2.0"));
    EXPECT_EQ(image.Author, QStringLiteral("Ann"));
    EXPECT_EQ(image.Comments, QStringLiteral("Front of the house"));
    EXPECT_EQ(image.CreationDate, QDate(2026, 12, 14));
    EXPECT_EQ(image.GetWidth(), 16);
    EXPECT_EQ(image.GetHeight(), 12);
    EXPECT_EQ(image.ImageSize, sampleFixture().jpeg.size());
    const TAlphaChannels &channels = image.GetAlphaChannels();
    ASSERT_EQ(channels.Count(), 2);
    const TAlphaChannel &wall = channels.GetItem(0);
    EXPECT_EQ(wall.GetAlphaName(), QStringLiteral("Wall"));
    EXPECT_EQ(wall.GetComments(), QStringLiteral("North side"));
    EXPECT_EQ(wall.GetSphereID(), 7);
    EXPECT_EQ(wall.GetColor(), 0x00112233u);
    ASSERT_EQ(wall.GetRectangles().Count(), 2);
    // ExclusiveRect keeps the four edges as the fixture wrote them: left 2, top 6, right 10,
    // bottom 12.
    EXPECT_EQ(wall.GetRectangles().GetItem(1).rect(), (tw::ExclusiveRect{2, 6, 10, 12}));
    EXPECT_EQ(channels.GetItem(1).GetRectangles().Count(), 0);
    EXPECT_EQ(image.data().GetImage().bitmap().size(), QSize(16, 12));
}

TEST(QORImage, WritesTheHeaderAndRecordsByteForByte)
{
    for (const int version : {1, 2}) {
        Fixture f = sampleFixture();
        f.recordVersion = version;
        f.version = version == 1 ? "1.0" : "2.0";
        if (version == 1)
            for (FixtureChannel &c : f.channels) {
                // These are the values a version 1 read gives (see the next test). Setting them
                // here makes the saved bytes comparable to the built ones.
                c.sphereID = -1;
                c.color = 0x1FFFFFFF;
            }
        const QByteArray expected = buildDocument(f);
        TQORImage image = load(expected);
        EXPECT_EQ(image.GetAlphaChannels().Version, version);
        // The picture is unchanged since it was read: its bytes go back as they were.
        EXPECT_EQ(save(image), expected) << "version " << version;
    }
}

TEST(QORImage, Version1DocumentsAreSavedAsVersion2WithDefaults)
{
    Fixture f = sampleFixture();
    f.recordVersion = 1;
    f.version = "1.0";
    TQORImage image = load(buildDocument(f));
    EXPECT_EQ(image.GetAlphaChannels().GetItem(0).GetColor(), 0x1FFFFFFFu);
    EXPECT_EQ(image.GetAlphaChannels().GetItem(0).GetSphereID(), -1);
    // Saving after SetVersion("2.0") writes every record in the version 2 layout, with the
    // defaults filled in.
    image.SetVersion(QStringLiteral("2.0"));

    Fixture expected = sampleFixture();
    for (FixtureChannel &c : expected.channels) {
        c.sphereID = -1;
        c.color = 0x1FFFFFFF;
    }
    EXPECT_EQ(save(image), buildDocument(expected));
}

TEST(QORImage, VersionTextsOtherThan1Point0ReadAsVersion2)
{
    // Only the exact text "1.0" gives version 1. An empty text, "1.00" and "1.0 " with a trailing
    // space all read as version 2.
    const std::pair<QByteArray, int> rows[] = {{"1.0", 1}, {"2.0", 2}, {"", 2}, {"1.00", 2}, {"1.0 ", 2}};
    for (const auto &[text, version] : rows) {
        Fixture f = sampleFixture();
        f.version = text;
        f.recordVersion = version;
        EXPECT_EQ(load(buildDocument(f)).GetAlphaChannels().Version, version) << text.constData();
    }
}

TEST(QORImage, ImpossibleDatesReadAs1January1900AndTheRestLoads)
{
    // Dates are eight digits, DDMMYYYY. An impossible date becomes 1 January 1900, except that a
    // non-numeric day reads as 1: "xx032020" gives 1 March 2020.
    const std::pair<QByteArray, QDate> rows[] = {
        {"14122026", QDate(2026, 12, 14)},
        {"29022024", QDate(2024, 2, 29)},
        {"", QDate(1900, 1, 1)},
        {"0101", QDate(1900, 1, 1)},      // year missing: 1900
        {"xx032020", QDate(2020, 3, 1)},  // day not a number: 1
        {"00012020", QDate(1900, 1, 1)},  // day 0
        {"31022020", QDate(1900, 1, 1)},  // 31 February
        {"29022023", QDate(1900, 1, 1)},
        {"01130000", QDate(1900, 1, 1)},  // month 13
        {"01010000", QDate(1900, 1, 1)},  // year 0
    };
    for (const auto &[text, date] : rows) {
        Fixture f = sampleFixture();
        f.date = text;
        const TQORImage image = load(buildDocument(f));
        EXPECT_EQ(image.CreationDate, date) << text.constData();
        // Both channels still load, so a bad date never stops the rest of the document.
        EXPECT_EQ(image.GetAlphaChannels().Count(), 2);
    }
}

TEST(QORImage, TextsAreCutToTheirFieldsInWindows1252)
{
    TQORImage image;
    image.Assign(tw::test::gradientPicture(8, 8));
    image.Author = QString(40, QLatin1Char('a'));
    image.Comments = QString::fromUtf8("Façade ") + QString(300, QLatin1Char('c'));
    image.CreationDate = QDate(2001, 2, 3);
    TAlphaChannel &channel = image.GetAlphaChannels().Add();
    channel.SetAlphaName(QString::fromUtf8("Mur – Ω ") + QString(40, QLatin1Char('n')));
    channel.SetComments(QString(256, QLatin1Char('m')));
    const QByteArray bytes = save(image);

    // The date field holds nine bytes: eight digits and a NUL.
    EXPECT_EQ(bytes.mid(29, 9), QByteArray("03022001", 9));
    // The author field is 31 bytes: at most 30 characters and a NUL, so 40 letters are cut to 30.
    EXPECT_EQ(bytes.mid(38, 31), QByteArray(30, 'a') + QByteArray(1, '\0'));
    // ç is 0xE7 in Windows-1252, one byte at offset 69 where the 256-byte comments field begins
    // (255 characters and a NUL).
    EXPECT_EQ(bytes.mid(69, 8), "Fa\xE7" "ade c");
    EXPECT_EQ(bytes.at(69 + 255), '\0');
    // The first area record follows the 332-byte header, the picture's bytes and four more bytes.
    const qsizetype record = 332 + image.ImageSize + 4;
    // The en dash becomes 0x96 in Windows-1252, and Ω, which has no code there, becomes '?'. The
    // 8-character prefix plus 22 letters fills the 30 characters before the NUL.
    EXPECT_EQ(bytes.mid(record, 31), QByteArray("Mur \x96 ? ") + QByteArray(22, 'n') + QByteArray(1, '\0'));
    EXPECT_EQ(bytes.mid(record + 31, 256), QByteArray(255, 'm') + QByteArray(1, '\0'));

    const TQORImage read = load(bytes);
    EXPECT_EQ(read.Author, QString(30, QLatin1Char('a')));
    EXPECT_EQ(read.Comments.size(), 255);
    // Only the first six characters are compared, because Ω came back as '?'.
    EXPECT_EQ(read.GetAlphaChannels().GetItem(0).GetAlphaName().left(6), QString::fromUtf8("Mur – "));
}

TEST(QORImage, SavingOverALongerStreamLeavesOnlyTheDocument)
{
    TQORImage image;
    QByteArray bytes(5000, 'x');
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    buffer.seek(4000);
    // Although the buffer held 5000 bytes and was positioned at 4000, the result below is only the
    // 336 bytes of an empty document.
    image.SaveToStream(buffer);
    EXPECT_EQ(bytes.size(), 332 + 4);
}

TEST(QORImage, EmptyPictureAndNoAreasEndAfterTheCount)
{
    TQORImage image;
    EXPECT_TRUE(image.GetEmpty());
    const QByteArray bytes = save(image);
    ASSERT_EQ(bytes.size(), 332 + 4);
    // An empty picture and no areas leave the last four header bytes and the four bytes after the
    // header all zero.
    EXPECT_EQ(bytes.mid(328, 8), QByteArray(8, '\0'));
    EXPECT_TRUE(load(bytes).GetEmpty());
}

TEST(QORImage, HostileAndBrokenFilesAreRefusedWithAMessage)
{
    using Edit = std::function<void(Fixture &)>;
    struct Row { const char *what; Edit edit; QString message; };
    // Negative lengths and counts fail as an invalid format. Lengths or counts that point past the
    // data fail as an incomplete document.
    const Row rows[] = {
        {"wrong magic", [](Fixture &f) { f.magic = QByteArray("QOR Systems Imagf", 18); }, kInvalid},
        {"magic without its NUL", [](Fixture &f) { f.magic = "QOR Systems ImageX"; }, kInvalid},
        {"negative JPEG length", [](Fixture &f) { f.jpegLength = -1; }, kInvalid},
        {"JPEG length past the end", [](Fixture &f) { f.jpegLength = 0x7FFFFFFF; }, kReadError},
        {"negative channel count", [](Fixture &f) { f.channelCount = -5; }, kInvalid},
        {"channel count past the end", [](Fixture &f) { f.channelCount = 0x7FFFFFFF; }, kReadError},
        {"one channel too many", [](Fixture &f) { f.channelCount = 3; }, kReadError},
        {"negative rectangle count", [](Fixture &f) { f.channels[0].rectCount = INT32_MIN; }, kInvalid},
        {"rectangle count past the end", [](Fixture &f) { f.channels[1].rectCount = 0x10000000; }, kReadError},
        {"version 2 records read as version 1",
         [](Fixture &f) { f.version = "1.0"; f.channels.resize(1); f.channelCount = 2; }, kReadError},
    };
    for (const Row &row : rows) {
        Fixture f = sampleFixture();
        row.edit(f);
        EXPECT_EQ(loadError(buildDocument(f)), row.message) << row.what;
    }
    // A file shorter than the 332-byte header, even one byte short, counts as invalid format
    // rather than incomplete.
    EXPECT_EQ(loadError(QByteArray()), kInvalid);
    EXPECT_EQ(loadError(buildDocument(sampleFixture()).left(331)), kInvalid);
}

TEST(QORImage, EveryTruncationFailsAndKeepsNothing)
{
    const QByteArray whole = buildDocument(sampleFixture());
    // The same object is reused for every failed load below, so the checks after the loop prove
    // that a failure keeps the earlier document.
    TQORImage image = load(whole);
    // Every prefix length from 0 up to one byte short of the whole document is tried.
    for (qsizetype n = 0; n < whole.size(); ++n) {
        QByteArray part = whole.left(n);
        QBuffer buffer(&part);
        buffer.open(QIODevice::ReadOnly);
        try {
            image.LoadFromStream(buffer);
            ADD_FAILURE() << "loaded " << n << " bytes";
        } catch (const EQORImageError &e) {
            const QString m = e.message();
            ASSERT_TRUE(m == kInvalid || m == kReadError || m.startsWith(QStringLiteral("JPEG error: ")))
                << n << ": " << m.toStdString();
        }
    }
    // The document loaded first is still whole.
    EXPECT_EQ(image.GetAlphaChannels().Count(), 2);
    EXPECT_EQ(image.Author, QStringLiteral("Ann"));
    EXPECT_EQ(save(image), whole);
}

TEST(QORImage, PicturesAreCheckedBeforeDecoding)
{
    Fixture f = sampleFixture();
    f.jpeg = "not a JPEG stream at all";
    EXPECT_TRUE(loadError(buildDocument(f)).startsWith(QStringLiteral("JPEG error: "))) << loadError(buildDocument(f)).toStdString();

    // A frame header claiming 65000 x 65000 pixels is refused before any decoding.
    Fixture huge = sampleFixture();
    // In the JPEG SOF0 segment, the marker is followed by a two-byte length and a one-byte
    // precision. Offsets 5 to 8 therefore hold the big-endian height and width, and 0xFDE8 is
    // 65000.
    const qsizetype sof = huge.jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(sof, 0);
    huge.jpeg.replace(sof + 5, 4, QByteArray("\xFD\xE8\xFD\xE8", 4));
    EXPECT_EQ(loadError(buildDocument(huge)), QStringLiteral("The picture is too large to open: 65000 x 65000 pixels."));

    QByteArray bytes = buildDocument(sampleFixture());
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TQORImage image;
    // One pixel under 16 * 12 = 192, so a picture of exactly this size is refused.
    image.SetPixelLimit(16 * 12 - 1);
    try {
        image.LoadFromStream(buffer);
        FAIL() << "over the pixel limit";
    } catch (const EQORImageError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The picture is too large to open: 16 x 12 pixels."));
    }
}

TEST(QORImage, AssignCopiesThePhotographButNotTheAreas)
{
    const TQORImage source = load(buildDocument(sampleFixture()));
    TQORImage target;
    target.GetAlphaChannels().Add().SetAlphaName(QStringLiteral("Mine"));
    target.SetVersion(QStringLiteral("1.0"));
    // Assign takes the picture and its bytes but keeps the target's own channel and version.
    target.Assign(source);
    EXPECT_EQ(target.GetWidth(), 16);
    EXPECT_EQ(target.GetAlphaChannels().Count(), 1);
    EXPECT_EQ(target.GetVersion(), QStringLiteral("1.0"));
    EXPECT_EQ(target.data().GetImageBytes(), source.data().GetImageBytes());

    QImage bitmap;
    source.AssignTo(bitmap);
    EXPECT_EQ(bitmap.size(), QSize(16, 12));
    EXPECT_EQ(bitmap.format(), QImage::Format_RGB32);
}

TEST(QORImage, EmptyingThePictureClearsTheChannels)
{
    TQORImage image = load(buildDocument(sampleFixture()));
    // Assigning an empty QImage empties the document and drops its channels as well.
    image.Assign(QImage());
    EXPECT_TRUE(image.GetEmpty());
    EXPECT_EQ(image.GetAlphaChannels().Count(), 0);
}

TEST(QORImage, ReadingFromASequentialDeviceWorksAlike)
{
    const QByteArray whole = buildDocument(sampleFixture());
    // A device that cannot tell its size, like a pipe.
    class Pipe : public QIODevice
    {
    public:
        explicit Pipe(QByteArray bytes) : m_bytes(std::move(bytes)) {}
        bool isSequential() const override { return true; }

    protected:
        qint64 readData(char *data, qint64 max) override
        {
            // Returns whatever is left, up to max, and 0 once every byte has been handed out.
            const qint64 n = std::min<qint64>(max, m_bytes.size() - m_at);
            std::memcpy(data, m_bytes.constData() + m_at, std::size_t(n));
            m_at += n;
            return n;
        }
        // Writing is refused with -1, the QIODevice error value.
        qint64 writeData(const char *, qint64) override { return -1; }

    private:
        QByteArray m_bytes;
        qint64 m_at = 0;
    };
    Pipe pipe(whole);
    pipe.open(QIODevice::ReadOnly);
    TQORImage image;
    image.LoadFromStream(pipe);
    EXPECT_EQ(image.GetAlphaChannels().Count(), 2);
}

TEST(QORImage, DrawStretchesThePhotographIntoTheRectangle)
{
    QImage canvas(20, 10, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    TQORImage empty;
    {
        QPainter painter(&canvas);
        // An empty document draws nothing, so the canvas stays white.
        empty.Draw(painter, QRect(0, 0, 20, 10));
    }
    EXPECT_EQ(canvas.pixel(10, 5), qRgb(255, 255, 255));

    TQORImage image;
    QImage black(4, 4, QImage::Format_RGB32);
    black.fill(Qt::black);
    image.Assign(black);
    {
        QPainter painter(&canvas);
        // The 4 x 4 black picture is stretched over columns 5 to 14. Columns 4 and 15 stay white,
        // as the checks below show.
        image.Draw(painter, QRect(5, 0, 10, 10));
    }
    EXPECT_EQ(canvas.pixel(4, 5), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(5, 0), qRgb(0, 0, 0));
    EXPECT_EQ(canvas.pixel(14, 9), qRgb(0, 0, 0));
    EXPECT_EQ(canvas.pixel(15, 5), qRgb(255, 255, 255));
}
