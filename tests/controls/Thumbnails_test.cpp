#include "ThumbnailBudget.h"
#include "ThumbnailThread.h"
#include "ThumbnailsImageList.h"

#include "JpegCodec.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>

using namespace tw::thumbnails;

namespace {

struct RectCase
{
    QSize picture;
    QRect expected;
};

class ThumbnailRectTest : public ::testing::TestWithParam<RectCase>
{
};

TEST_P(ThumbnailRectTest, PlacesThePictureInTheInnerArea)
{
    EXPECT_EQ(ThumbnailRect(GetParam().picture), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Placement, ThumbnailRectTest,
    ::testing::Values(RectCase{{50, 30}, QRect(QPoint(35, 45), QPoint(84, 74))}, // (35,45)-(85,75) exclusive
                      RectCase{{116, 116}, QRect(2, 2, 116, 116)}, RectCase{{400, 200}, QRect(2, 31, 116, 58)},
                      RectCase{{640, 480}, QRect(2, 16, 116, 87)}, RectCase{{480, 640}, QRect(16, 2, 87, 116)},
                      RectCase{{1000, 747}, QRect(2, 17, 116, 86)}, RectCase{{1, 1000}, QRect(59, 2, 1, 116)},
                      RectCase{{1000, 1}, QRect(2, 59, 116, 1)}, RectCase{{117, 116}, QRect(2, 2, 116, 115)}));

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

QImage solid(QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A valid small PNG whose header claims `width` x `height` (checksum fixed).
QByteArray pngClaiming(quint32 width, quint32 height)
{
    QByteArray bytes = pngBytes(solid({4, 4}, qRgb(1, 2, 3)));
    auto put = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char(v >> (24 - 8 * i));
    };
    put(16, width);
    put(20, height);
    put(29, crc32(bytes.mid(12, 17)));
    return bytes;
}

class MakeThumbnailTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

void expectFrame(const QImage &thumbnail)
{
    ASSERT_EQ(thumbnail.size(), QSize(120, 120));
    for (const QPoint p : {QPoint(0, 0), QPoint(119, 0), QPoint(0, 119), QPoint(119, 119), QPoint(60, 0)})
        EXPECT_EQ(thumbnail.pixel(p), qRgb(0, 0, 0)) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(1, 1), QPoint(118, 118), QPoint(1, 60), QPoint(60, 118)})
        EXPECT_EQ(thumbnail.pixel(p), qRgb(0x80, 0x80, 0x80)) << p.x() << "," << p.y();
}

void expectBlank(const QImage &thumbnail)
{
    expectFrame(thumbnail);
    for (const QPoint p : {QPoint(2, 2), QPoint(60, 60), QPoint(117, 117)})
        EXPECT_EQ(thumbnail.pixel(p), qRgb(255, 255, 255));
}

TEST_F(MakeThumbnailTest, DrawsTheFrameAndThePictureInItsRect)
{
    struct Case
    {
        QSize size;
        const char *name;
    };
    for (const Case c : {Case{{50, 30}, "small.png"}, Case{{640, 480}, "wide.png"}, Case{{300, 900}, "tall.png"}}) {
        SCOPED_TRACE(c.name);
        tw::test::writeFile(path(QLatin1String(c.name)), pngBytes(solid(c.size, qRgb(200, 20, 40))));
        const QImage thumbnail = MakeThumbnail(path(QLatin1String(c.name)));
        expectFrame(thumbnail);
        const QRect rect = ThumbnailRect(c.size);
        EXPECT_EQ(thumbnail.pixel(rect.topLeft()), qRgb(200, 20, 40));
        EXPECT_EQ(thumbnail.pixel(rect.bottomRight()), qRgb(200, 20, 40));
        EXPECT_EQ(thumbnail.pixel(rect.center()), qRgb(200, 20, 40));
        if (rect.left() > 2) {
            EXPECT_EQ(thumbnail.pixel(rect.left() - 1, rect.center().y()), qRgb(255, 255, 255));
        }
        if (rect.top() > 2) {
            EXPECT_EQ(thumbnail.pixel(rect.center().x(), rect.top() - 1), qRgb(255, 255, 255));
        }
        if (rect.bottom() < 117) {
            EXPECT_EQ(thumbnail.pixel(rect.center().x(), rect.bottom() + 1), qRgb(255, 255, 255));
        }
    }
}

TEST_F(MakeThumbnailTest, JpegsOfAnyExtensionCaseAreDecodedSmall)
{
    // A 2000 x 1000 JPEG lands in the 116 x 58 rect (the DCT scale does the shrinking).
    tw::test::writeFile(path(QStringLiteral("IMG.JPG")),
                        tw::document::encodeJpeg(solid({2000, 1000}, qRgb(0, 0, 255)), 90));
    const QImage thumbnail = MakeThumbnail(path(QStringLiteral("IMG.JPG")));
    expectFrame(thumbnail);
    const QRgb inside = thumbnail.pixel(60, 60);
    EXPECT_LT(qRed(inside), 8);
    EXPECT_GT(qBlue(inside), 240);
    EXPECT_EQ(thumbnail.pixel(60, 30), qRgb(255, 255, 255)); // above the 58 rows at 31..88
}

TEST_F(MakeThumbnailTest, FailuresGiveTheFramedBlank)
{
    const QByteArray jpeg = tw::document::encodeJpeg(solid({300, 300}, qRgb(9, 9, 9)), 90);
    tw::test::writeFile(path(QStringLiteral("text.png")), "not a picture at all");
    tw::test::writeFile(path(QStringLiteral("empty.jpg")), QByteArray());
    tw::test::writeFile(path(QStringLiteral("truncated.jpg")), jpeg.left(40));
    tw::test::writeFile(path(QStringLiteral("huge.png")), pngClaiming(100000, 100000));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.jpg")));
    tw::test::makeFifo(path(QStringLiteral("fifo.jpg")));
    tw::test::FifoReleaser releaser(path(QStringLiteral("fifo.jpg")));
    for (const char *name : {"text.png", "empty.jpg", "truncated.jpg", "huge.png", "folder.jpg", "fifo.jpg",
                             "missing.jpg"}) {
        SCOPED_TRACE(name);
        expectBlank(MakeThumbnail(path(QLatin1String(name))));
    }
}

// A maker that holds every worker until released, counting the files it was asked for.
class GatedMaker
{
public:
    TThumbnailsImageList::TMaker maker()
    {
        return [state = m_state](const QString &path) {
            state->started.fetch_add(1);
            state->gate.acquire();
            state->made.fetch_add(1);
            QImage image = BlankThumbnail();
            image.setText(QStringLiteral("path"), path);
            return image;
        };
    }
    void release(int n) { m_state->gate.release(n); }
    int started() const { return m_state->started.load(); }
    int made() const { return m_state->made.load(); }

private:
    struct State
    {
        QSemaphore gate;
        std::atomic<int> started{0};
        std::atomic<int> made{0};
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

TEST(ThumbnailsImageListTest, SamePathSameIndexCaseVariantsTwo)
{
    GatedMaker gate;
    TThumbnailsImageList list;
    list.SetMaker(gate.maker());
    list.SetPathName(QStringLiteral("/pics/a.jpg"));
    EXPECT_EQ(list.PathName(), QStringLiteral("/pics/"));
    EXPECT_EQ(list.AddThumbnailImage(QStringLiteral("/pics/Photo.jpg")), 0);
    EXPECT_EQ(list.AddThumbnailImage(QStringLiteral("/pics/photo.jpg")), 1);
    EXPECT_EQ(list.AddThumbnailImage(QStringLiteral("/pics/Photo.jpg")), 0);
    EXPECT_EQ(list.Count(), 2);
    // The same folder again keeps what is there.
    list.SetPathName(QStringLiteral("/pics/b.jpg"));
    EXPECT_EQ(list.Count(), 2);
    gate.release(2);
    QSignalSpy arrived(&list, &TThumbnailsImageList::ThumbnailArrived);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.Pending() == 0; }));
    EXPECT_EQ(gate.made(), 2);
    EXPECT_EQ(arrived.count(), 2);
    EXPECT_EQ(list.Image(0).text(QStringLiteral("path")), QStringLiteral("/pics/Photo.jpg"));
    EXPECT_EQ(list.Image(1).text(QStringLiteral("path")), QStringLiteral("/pics/photo.jpg"));
    // Another folder clears, and the first one again starts afresh.
    list.SetPathName(QStringLiteral("/other/x.jpg"));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.Image(0).isNull());
}

TEST(ThumbnailsImageListTest, NothingOfAnEarlierFolderLands)
{
    GatedMaker gate;
    TThumbnailsImageList list;
    list.Pool().setMaxThreadCount(2);
    list.SetMaker(gate.maker());
    list.SetPathName(QStringLiteral("/old/"));
    for (int i = 0; i < 6; ++i)
        list.AddThumbnailImage(QStringLiteral("/old/%1.jpg").arg(i));
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.started() == 2; }));

    list.SetPathName(QStringLiteral("/new/"));
    const int newIndex = list.AddThumbnailImage(QStringLiteral("/new/n.jpg"));
    EXPECT_EQ(newIndex, 0);
    QSignalSpy arrived(&list, &TThumbnailsImageList::ThumbnailArrived);
    gate.release(10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.Pending() == 0; }));
    list.Pool().waitForDone();
    QCoreApplication::processEvents();
    // The two held jobs finished but were dropped; the four queued ones never ran.
    EXPECT_EQ(gate.made(), 3);
    ASSERT_EQ(arrived.count(), 1);
    EXPECT_EQ(arrived.at(0).at(0).toInt(), 0);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Image(0).text(QStringLiteral("path")), QStringLiteral("/new/n.jpg"));
}

TEST(ThumbnailsImageListTest, DestroyedWhileWorkersRunIsClean)
{
    GatedMaker gate;
    auto list = std::make_unique<TThumbnailsImageList>();
    list->Pool().setMaxThreadCount(2);
    list->SetMaker(gate.maker());
    list->SetPathName(QStringLiteral("/d/"));
    for (int i = 0; i < 5; ++i)
        list->AddThumbnailImage(QStringLiteral("/d/%1.jpg").arg(i));
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.started() == 2; }));
    // Enough for every job: a queued one may start before the list goes.
    gate.release(5);
    list.reset(); // waits for those running; their hand-overs go with the list
    QCoreApplication::processEvents();
    EXPECT_GE(gate.made(), 2);
    EXPECT_LE(gate.made(), 5);
}

// A large folder: the first files' thumbnails are made at once, the others only when
// asked for; no more than the bound are kept, those asked for longest ago going first,
// and one let go is made again when asked for again.
TEST(ThumbnailsImageListTest, MakesTheFirstAtOnceTheRestWhenAskedAndKeepsABoundedNumber)
{
    TThumbnailsImageList list;
    std::atomic<int> made{0};
    list.SetMaker([&made](const QString &path) {
        ++made;
        QImage image = BlankThumbnail().copy();
        image.setText(QStringLiteral("path"), path);
        return image;
    });
    list.SetPathName(QStringLiteral("/many/"));
    const int count = TThumbnailsImageList::kMadeAtOnce + TThumbnailsImageList::kKept + 100;
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(list.AddThumbnailImage(QStringLiteral("/many/%1.jpg").arg(i)), i);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.Pending() == 0; }));
    EXPECT_EQ(made.load(), TThumbnailsImageList::kMadeAtOnce);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(list.Made(i), i < TThumbnailsImageList::kMadeAtOnce) << i;

    QSignalSpy dropped(&list, &TThumbnailsImageList::ThumbnailDropped);
    for (int i = TThumbnailsImageList::kMadeAtOnce; i < count; ++i)
        list.Request(i);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.Pending() == 0; }));
    EXPECT_EQ(made.load(), count);
    int kept = 0;
    for (int i = 0; i < count; ++i)
        kept += list.Made(i) ? 1 : 0;
    EXPECT_LE(kept, TThumbnailsImageList::kKept);
    EXPECT_EQ(dropped.count(), count - kept);
    EXPECT_FALSE(list.Made(0));
    EXPECT_TRUE(list.Made(count - 1));
    EXPECT_EQ(list.Image(count - 1).text(QStringLiteral("path")), QStringLiteral("/many/%1.jpg").arg(count - 1));
    // A dropped one shows the blank and is made again when asked for.
    EXPECT_EQ(list.Image(0), BlankThumbnail());
    list.Request(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.Made(0); }));
    EXPECT_EQ(made.load(), count + 1);
    EXPECT_EQ(list.Image(0).text(QStringLiteral("path")), QStringLiteral("/many/0.jpg"));
}

// A 1-bit PNG of `size`, every pixel the first of its two colours: a few hundred bytes
// that Qt's reader decodes whole whatever the scaled size asked for.
QByteArray monoPng(QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_Mono);
    image.setColorTable({colour, qRgb(0, 0, 0)});
    image.fill(0);
    return pngBytes(image);
}

// An 8-bit RLE BMP of `size` whose data ends at once: every pixel is palette entry 0.
QByteArray rleBmp(QSize size, QRgb colour)
{
    QByteArray bytes;
    auto put16 = [&](int v) { bytes.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto put32 = [&](qint64 v) {
        for (int i = 0; i < 4; ++i)
            bytes.append(char((v >> (8 * i)) & 0xFF));
    };
    const int paletteBytes = 2 * 4;
    const int dataAt = 14 + 40 + paletteBytes;
    const QByteArray data("\x00\x01", 2); // end of the bitmap
    bytes.append("BM");
    put32(dataAt + data.size());
    put32(0);
    put32(dataAt);
    put32(40);
    put32(size.width());
    put32(size.height());
    put16(1);
    put16(8);
    put32(1); // BI_RLE8
    put32(data.size());
    put32(2835);
    put32(2835);
    put32(2);
    put32(0);
    put32(qint64(qBlue(colour)) | (qint64(qGreen(colour)) << 8) | (qint64(qRed(colour)) << 16));
    put32(0);
    bytes.append(data);
    return bytes;
}

// Lowers the program's thumbnail budget for one test.
class BudgetLimit
{
public:
    explicit BudgetLimit(qint64 bytes) : m_was(TThumbnailBudget::Instance().Limit())
    {
        TThumbnailBudget::Instance().SetLimit(bytes);
    }
    ~BudgetLimit() { TThumbnailBudget::Instance().SetLimit(m_was); }
    BudgetLimit(const BudgetLimit &) = delete;
    BudgetLimit &operator=(const BudgetLimit &) = delete;

private:
    qint64 m_was;
};

TEST_F(MakeThumbnailTest, PicturesMadeToBeBigCostTheirPixelsEvenInAFewBytes)
{
    const QSize size(2000, 1500);
    const qint64 pixels = qint64(size.width()) * size.height();
    tw::test::writeFile(path(QStringLiteral("mono.png")), monoPng(size, qRgb(200, 20, 40)));
    tw::test::writeFile(path(QStringLiteral("rle.bmp")), rleBmp(size, qRgb(200, 20, 40)));
    for (const char *name : {"mono.png", "rle.bmp"}) {
        SCOPED_TRACE(name);
        EXPECT_LT(QFileInfo(path(QLatin1String(name))).size(), 2048);
        // Decoded whole and made RGB32 to be scaled down.
        EXPECT_GE(ThumbnailCost(path(QLatin1String(name))), pixels * 4);
        const QImage thumbnail = MakeThumbnail(path(QLatin1String(name)));
        expectFrame(thumbnail);
        EXPECT_EQ(thumbnail.pixel(60, 60), qRgb(200, 20, 40));
    }
}

// A folder of pictures made to be big beside small ones, the budget lowered below each
// big one's cost: the big ones are made one at a time, while the small ones go on
// beside them, and the whole work holds at most the budget and one big picture.
TEST(ThumbnailBudgetTest, AFolderOfPicturesMadeToBeBigIsMadeWithinTheBudget)
{
    QTemporaryDir dir;
    const QSize bigSize(1600, 1200);
    QStringList files;
    for (int i = 0; i < 2; ++i) {
        files << dir.filePath(QStringLiteral("big%1.png").arg(i)) << dir.filePath(QStringLiteral("big%1.bmp").arg(i));
        tw::test::writeFile(files.at(files.size() - 2), monoPng(bigSize, qRgb(200, 20, 40)));
        tw::test::writeFile(files.last(), rleBmp(bigSize, qRgb(200, 20, 40)));
    }
    for (int i = 0; i < 6; ++i) {
        files << dir.filePath(QStringLiteral("small%1.png").arg(i));
        tw::test::writeFile(files.last(), pngBytes(solid({60, 40}, qRgb(20, 200, 40))));
    }
    qint64 largest = 0;
    for (const QString &file : files)
        largest = std::max(largest, ThumbnailCost(file));
    const qint64 bigCost = qint64(bigSize.width()) * bigSize.height() * 4;
    const BudgetLimit limit(bigCost / 2);

    struct Watch
    {
        std::atomic<int> bigNow{0};
        std::atomic<int> bigPeak{0};
        std::atomic<qint64> costNow{0};
        std::atomic<qint64> costPeak{0};
    };
    auto watch = std::make_shared<Watch>();
    TThumbnailsImageList list;
    list.Pool().setMaxThreadCount(6);
    list.SetMaker([watch](const QString &file) {
        const bool big = QFileInfo(file).fileName().startsWith(QLatin1String("big"));
        const qint64 cost = ThumbnailCost(file);
        const qint64 costNow = watch->costNow += cost;
        qint64 peak = watch->costPeak.load();
        while (costNow > peak && !watch->costPeak.compare_exchange_weak(peak, costNow)) {
        }
        if (big) {
            const int now = ++watch->bigNow;
            int bigPeak = watch->bigPeak.load();
            while (now > bigPeak && !watch->bigPeak.compare_exchange_weak(bigPeak, now)) {
            }
            // Long enough for another big one to come in beside it, were it let in.
            const QDeadlineTimer deadline(150);
            while (watch->bigNow.load() < 2 && !deadline.hasExpired())
                QThread::msleep(5);
        }
        QImage thumbnail = MakeThumbnail(file);
        if (big)
            --watch->bigNow;
        watch->costNow -= cost;
        return thumbnail;
    });
    list.SetPathName(files.first());
    for (const QString &file : files)
        list.AddThumbnailImage(file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.Pending() == 0; }, 60000));
    EXPECT_EQ(watch->bigPeak.load(), 1);
    EXPECT_LE(watch->costPeak.load(), bigCost / 2 + largest);
    for (int i = 0; i < list.Count(); ++i) {
        SCOPED_TRACE(list.FileName(i).toStdString());
        ASSERT_TRUE(list.Made(i));
        EXPECT_NE(list.Image(i).pixel(60, 60), qRgb(255, 255, 255));
    }
}

// Workers waiting for room give up when their folder is left: the list goes at once
// although a big picture holds the budget.
TEST(ThumbnailBudgetTest, WorkersWaitingForRoomGiveUpWhenTheirFolderIsLeft)
{
    const BudgetLimit limit(1000);
    TThumbnailBudget &budget = TThumbnailBudget::Instance();
    TThumbnailBudget::TTicket held = budget.Acquire(2000);
    ASSERT_TRUE(held);
    QTemporaryDir dir;
    std::atomic<int> made{0};
    auto list = std::make_unique<TThumbnailsImageList>();
    list->SetMaker([&made](const QString &) {
        ++made;
        return BlankThumbnail();
    });
    list->SetPathName(dir.filePath(QStringLiteral("x")));
    for (int i = 0; i < 4; ++i) {
        const QString file = dir.filePath(QStringLiteral("big%1.png").arg(i));
        tw::test::writeFile(file, monoPng({100, 100}, qRgb(1, 2, 3)));
        list->AddThumbnailImage(file);
    }
    QTest::qWait(100);
    EXPECT_EQ(made.load(), 0);
    list.reset(); // the waiting workers see their folder is gone
    EXPECT_EQ(made.load(), 0);
    // Once the room is given back, the next one in gets it.
    held = {};
    EXPECT_TRUE(budget.Acquire(2000));
}

} // namespace
