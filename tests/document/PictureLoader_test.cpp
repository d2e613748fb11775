#include "PictureLoader.h"

#include "BytesRead.h"
#include "DocumentError.h"
#include "DocumentFixture.h"
#include "Exception.h"
#include "JpegCodec.h"
#include "PictureFile.h"
#include "StopScope.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QTemporaryDir>

#include <functional>

namespace {

using tw::document::loadPicture;
using tw::document::loadPictureScaled;

class PictureLoaderTest : public ::testing::Test
{
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        tw::test::writeFile(path, bytes);
        return path;
    }
    QTemporaryDir dir;
};

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

TEST_F(PictureLoaderTest, EachKindWholeAndSmall)
{
    const QByteArray jpeg = tw::test::fixtureJpeg(800, 600);
    tw::test::Fixture document;
    document.jpeg = jpeg;
    const QString paths[] = {write(QStringLiteral("a.JPG"), jpeg), write(QStringLiteral("b.qor"), tw::test::buildDocument(document)),
                             write(QStringLiteral("c.png"), png(tw::test::gradientPicture(800, 600)))};
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        const tw::document::TLoadedPicture whole = loadPicture(path);
        EXPECT_EQ(whole.bitmap.size(), QSize(800, 600));
        EXPECT_EQ(whole.bitmap.format(), QImage::Format_RGB32);
        EXPECT_EQ(whole.document != nullptr, path.endsWith(QLatin1String(".qor")));

        const tw::document::TScaledPicture small = loadPictureScaled(path, QSize(116, 116));
        EXPECT_EQ(small.fullSize, QSize(800, 600));
        EXPECT_GE(small.image.width(), 116);
        EXPECT_GE(small.image.height(), 116);
        EXPECT_LE(small.image.height(), 200); // decoded small, not whole
        EXPECT_EQ(small.image.format(), QImage::Format_RGB32);
    }
}

// Converted where it lies: the colours are those of Qt's own conversion, opaque.
TEST_F(PictureLoaderTest, APictureWithTransparencyOpensOpaqueInItsOwnColours)
{
    QImage picture(300, 200, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(x % 256, y, (x * y) % 256, (x + 3 * y) % 256));
    const QString path = write(QStringLiteral("clear.png"), png(picture));
    const QImage expected = QImage(path).convertToFormat(QImage::Format_RGB32);
    const QImage opened = loadPicture(path).bitmap;
    EXPECT_EQ(opened.format(), QImage::Format_RGB32);
    EXPECT_EQ(opened, expected);
    EXPECT_EQ(qAlpha(opened.pixel(1, 0)), 255);
}

TEST_F(PictureLoaderTest, UnreadableAndTooLargeAreRefusedWithTheirOwnErrors)
{
    const QString text = write(QStringLiteral("text.png"), "not a picture");
    const QString cut = write(QStringLiteral("cut.jpg"), tw::test::fixtureJpeg(64, 64).left(20));
    for (const QString &path : {text, cut}) {
        EXPECT_THROW(loadPicture(path), EPictureUnreadableError) << path.toStdString();
        EXPECT_THROW(loadPictureScaled(path, QSize(116, 116)), EPictureUnreadableError) << path.toStdString();
    }
    const QString big = write(QStringLiteral("big.png"), png(tw::test::gradientPicture(300, 200)));
    EXPECT_THROW(loadPicture(big, 300 * 200 - 1), EPictureTooLargeError);
    EXPECT_THROW(loadPictureScaled(big, QSize(116, 116), 300 * 200 - 1), EPictureTooLargeError);
    EXPECT_THROW(loadPicture(dir.path()), EQORImageError);
}

// A document of a `width` x `height` picture with three areas: one reaching past every
// edge and given right-to-left, one wholly outside the picture, one with no rectangles.
tw::test::Fixture areasDocument(int width, int height)
{
    tw::test::Fixture f;
    f.jpeg = tw::test::fixtureJpeg(width, height);
    tw::test::FixtureChannel wall{"Wall", "", -1, 0x00112233, {}, {}};
    wall.rects = {{-5, -5, 10, 10}, {width + 3, 4, width - 2, 9}, {3, height - 2, 7, height + 50}, {2, 2, 6, 6}};
    tw::test::FixtureChannel outside{"Outside", "", -1, 0x1FFFFFFF, {{width, 0, width + 10, 5}}, {}};
    tw::test::FixtureChannel empty{"Empty", "", -1, 0x1FFFFFFF, {}, {}};
    f.channels = {wall, outside, empty};
    return f;
}

QString messageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EQORImageError &e) {
        return e.message();
    }
    return QStringLiteral("<loaded>");
}

} // namespace

TEST_F(PictureLoaderTest, ADocumentsAreaRegionsComeClippedToThePictureWhenAskedFor)
{
    const int w = 64, h = 48;
    const QString path = write(QStringLiteral("areas.qor"), tw::test::buildDocument(areasDocument(w, h)));
    const tw::document::TLoadedPicture loaded =
        loadPicture(path, tw::document::kDefaultPixelLimit, tw::document::TAreaRegions::Build);
    ASSERT_NE(loaded.document, nullptr);
    EXPECT_EQ(loaded.bitmap.size(), QSize(w, h));
    ASSERT_EQ(loaded.areaRegions.size(), 3u);
    QRegion wall = QRegion(0, 0, 10, 10);
    wall += QRect(w - 2, 4, 2, 5);
    wall += QRect(3, h - 2, 4, 2);
    EXPECT_EQ(loaded.areaRegions[0], wall);
    EXPECT_TRUE(loaded.areaRegions[1].isEmpty());
    EXPECT_TRUE(loaded.areaRegions[2].isEmpty());
    const TAlphaChannels &channels = loaded.document->GetAlphaChannels();
    for (qsizetype i = 0; i < channels.Count(); ++i)
        EXPECT_EQ(loaded.areaRegions[std::size_t(i)], channels.GetItem(i).GetRectangles().regionInside(QSize(w, h)))
            << i;

    // Not asked for (the albums' preview, the thumbnails), none is built.
    EXPECT_TRUE(loadPicture(path).areaRegions.empty());
}

// Large enough that the file and the picture are faulted in ahead by helper threads,
// and that the areas are built beside the decoding: every way it fails leaves nothing
// running and says why.
TEST_F(PictureLoaderTest, DamagedAndTruncatedDocumentsAreRefusedOrDecodeAsFarAsTheyGo)
{
    const int w = 2400, h = 1600;
    const tw::test::Fixture good = areasDocument(w, h);
    const QByteArray whole = tw::test::buildDocument(good);
    const auto load = [&](const QByteArray &bytes) {
        const QString path = write(QStringLiteral("damaged.qor"), bytes);
        return loadPicture(path, tw::document::kDefaultPixelLimit, tw::document::TAreaRegions::Build);
    };
    const tw::document::TLoadedPicture intact = load(whole);
    ASSERT_EQ(intact.bitmap.size(), QSize(w, h));
    ASSERT_EQ(intact.areaRegions.size(), 3u);

    const QString invalid = QString::fromLatin1(tw::document::kInvalidQORFormat);
    // Cut short, the document names its file and says so.
    const QString readError = tw::document::incompleteDocumentText(dir.filePath(QStringLiteral("damaged.qor")));
    EXPECT_EQ(readError.toStdString(), QStringLiteral("The document \"%1\" is incomplete: the file ends before the end "
                                                      "of the document.").arg(dir.filePath(QStringLiteral("damaged.qor"))).toStdString());
    const qsizetype jpegAt = 332, channelsAt = jpegAt + good.jpeg.size();
    struct Cut { const char *what; qsizetype keep; QString message; };
    const Cut cuts[] = {
        {"inside the header", 200, invalid},
        {"inside the picture", jpegAt + good.jpeg.size() / 2, readError},
        {"inside the areas", channelsAt + 40, readError},
        {"one byte short", whole.size() - 1, readError},
    };
    for (const Cut &cut : cuts)
        EXPECT_EQ(messageOf([&] { load(whole.left(cut.keep)); }), cut.message) << cut.what;

    // A picture whose start is damaged is refused with libjpeg's reason.
    tw::test::Fixture noStart = good;
    noStart.jpeg[1] = '\0';
    EXPECT_TRUE(messageOf([&] { load(tw::test::buildDocument(noStart)); }).startsWith(QStringLiteral("JPEG error: ")));

    // Damage inside the scan decodes as far as it goes: the picture and its areas open.
    tw::test::Fixture scratched = good;
    const qsizetype sos = scratched.jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    ASSERT_GT(sos, 0);
    const qsizetype middle = sos + (scratched.jpeg.size() - sos) / 2;
    for (qsizetype i = middle; i < middle + 64; ++i)
        scratched.jpeg[i] = char(0x5A);
    const tw::document::TLoadedPicture damaged = load(tw::test::buildDocument(scratched));
    EXPECT_EQ(damaged.bitmap.size(), QSize(w, h));
    EXPECT_EQ(damaged.areaRegions, intact.areaRegions);
    EXPECT_EQ(damaged.bitmap.pixel(10, 10), intact.bitmap.pixel(10, 10)); // before the damage
}

namespace {

// Every kind of picture, whole or small, stops with EAbort wherever its thread's scope
// asks: while the file is read, and inside each decoder (libjpeg between its steps,
// Qt's readers at their next read of the bytes). Nothing else is thrown, and no
// picture comes back from a load asked to stop.
TEST_F(PictureLoaderTest, EveryKindStopsWithEAbortWhereverItIsAskedTo)
{
    const QImage picture = tw::test::gradientPicture(96, 72);
    QByteArray bmp;
    {
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "bmp").write(picture);
    }
    tw::test::Fixture document;
    document.jpeg = tw::test::fixtureJpeg(96, 72, true);
    const QString paths[] = {
        write(QStringLiteral("a.jpg"), tw::test::fixtureJpeg(96, 72)),
        write(QStringLiteral("b.jpg"), tw::test::fixtureJpeg(96, 72, true)),
        write(QStringLiteral("c.qor"), tw::test::buildDocument(document)),
        write(QStringLiteral("d.png"), png(picture)),
        write(QStringLiteral("e.bmp"), bmp),
    };
    for (const QString &path : paths) {
        for (const bool small : {false, true}) {
            SCOPED_TRACE(path.toStdString() + (small ? " small" : " whole"));
            const auto load = [&] {
                if (small)
                    loadPictureScaled(path, QSize(24, 18));
                else
                    loadPicture(path);
            };
            // How often the file's reading alone asks, and the whole load.
            int reading = 0;
            {
                const tw::TStopScope counting([&] { return ++reading < 0; });
                tw::document::readPictureFile(path);
            }
            int whole = 0;
            {
                const tw::TStopScope counting([&] { return ++whole < 0; });
                load();
            }
            EXPECT_GT(whole, reading) << "the decoder never asked";
            for (int at = 1; at <= whole; ++at) {
                int asked = 0;
                const tw::TStopScope stopping([&] { return ++asked >= at; });
                EXPECT_THROW(load(), EAbort) << "asked to stop at " << at;
                EXPECT_EQ(asked, at) << "went on after being asked to stop at " << at;
            }
        }
    }
}

} // namespace

namespace {

// A picture and, after it, one area of `rects` one-pixel rectangles.
tw::test::Fixture documentOfRects(const QByteArray &jpeg, int rects)
{
    tw::test::Fixture document;
    document.jpeg = jpeg;
    tw::test::FixtureChannel wall{"Wall", "", -1, 0x1FFFFFFF, {}, {}};
    wall.rects.reserve(std::size_t(rects));
    for (int i = 0; i < rects; ++i)
        wall.rects.push_back({i % 800, i / 800 % 600, i % 800 + 1, i / 800 % 600 + 1});
    document.channels = {wall};
    return document;
}

} // namespace

// A document's thumbnail costs its picture: the areas after it are not read, however
// many rectangles they hold, nor looked at when damaged.
TEST_F(PictureLoaderTest, ADocumentsThumbnailReadsItsPictureBlockAlone)
{
    const QByteArray jpeg = tw::test::fixtureJpeg(800, 600);
    const QString many = write(QStringLiteral("many.qor"), tw::test::buildDocument(documentOfRects(jpeg, 400'000)));
    tw::test::Fixture claiming = documentOfRects(jpeg, 1);
    claiming.channels.front().rectCount = 100'000'000;
    const QString damaged = write(QStringLiteral("damaged.qor"), tw::test::buildDocument(claiming));
    ASSERT_GT(QFileInfo(many).size(), 6'400'000);
    for (const QString &path : {many, damaged}) {
        SCOPED_TRACE(path.toStdString());
        const qint64 before = tw::test::bytesReadSoFar();
        ASSERT_GE(before, 0);
        const tw::document::TScaledPicture small = loadPictureScaled(path, QSize(116, 116));
        const qint64 read = tw::test::bytesReadSoFar() - before;
        EXPECT_EQ(small.fullSize, QSize(800, 600));
        EXPECT_GE(small.image.width(), 116);
        // The header twice, the picture once, and some slack for whatever else runs.
        EXPECT_LE(read, 2 * 332 + jpeg.size() + (64 << 10));
        // As much as the same picture with one rectangle.
        EXPECT_EQ(tw::document::scaledLoadCost(path, QSize(116, 116)),
                  tw::document::scaledLoadCost(damaged, QSize(116, 116)));
    }
    // The whole open still reads and checks the areas.
    EXPECT_THROW(loadPicture(damaged), EQORImageError);
}

// What a small decode costs, judged from the header: a sequential JPEG is decoded at a
// reduced scale, a progressive one keeps its coefficients whatever the scale, and a
// document counts the picture it holds.
TEST_F(PictureLoaderTest, TheCostOfASmallDecodeIsJudgedFromTheHeader)
{
    const int w = 2000, h = 1000;
    const QByteArray baseline = tw::test::fixtureJpeg(w, h);
    const QByteArray progressive = tw::test::fixtureJpeg(w, h, true);
    tw::test::Fixture document;
    document.jpeg = progressive;
    const QString paths[] = {write(QStringLiteral("baseline.jpg"), baseline),
                             write(QStringLiteral("progressive.jpg"), progressive),
                             write(QStringLiteral("progressive.qor"), tw::test::buildDocument(document))};
    const QSize small(116, 116);
    const qint64 sequential = tw::document::scaledLoadCost(paths[0], small);
    EXPECT_GE(sequential, baseline.size());
    EXPECT_LE(sequential, baseline.size() + qint64(w) * h / 8); // 1/8 of the pixels at 4 bytes
    // The luminance's coefficients alone: 2 bytes a pixel.
    const qint64 kept = tw::document::scaledLoadCost(paths[1], small);
    EXPECT_GE(kept, progressive.size() + qint64(w) * h * 2);
    EXPECT_EQ(tw::document::scaledLoadCost(paths[2], small), kept + 332);
    // Nothing to decode, nothing counted.
    EXPECT_EQ(tw::document::scaledLoadCost(dir.filePath(QStringLiteral("missing.jpg")), small), 0);
    EXPECT_EQ(tw::document::scaledLoadCost(dir.path(), small), 0);
}
