#include "MainWindowFixture.h"
// Opening files that are not what their names say: FIFOs and devices, pictures too large
// for the program, hostile JPEGs, and CMYK photographs; and opening large ones while the
// window goes on answering.

#include "Branding.h"
#include "DocumentFixture.h"
#include "Exception.h"
#include "JpegCodec.h"
#include "Options.h"
#include "PictureLoader.h"
#include "Program.h"
#include "QORAreas.h"
#include "TestFiles.h"
#include "UserInterfaceRecorder.h"
#include "frmImage.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

class MainWindowOpen : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        makeMainWindow();
        photo = tempPath(QStringLiteral("photo.jpg"));
        tw::test::writeFile(photo, tw::test::fixtureJpeg(40, 30));
        window->OpenDocument(photo, true, QString(), false);
    }

    void TearDown() override
    {
        MainWindowFixture::TearDown();
    }

    // The message of a refused open, after checking that the photograph stayed.
    QString refusal(const QString &path)
    {
        const QString text = exceptionText([&] { window->OpenDocument(path, true, QString(), false); });
        EXPECT_EQ(window->FileName(), photo) << path.toStdString();
        EXPECT_EQ(window->FOriginalBitmap.size(), QSize(40, 30)) << path.toStdString();
        return text;
    }

    tw::test::ScopedUserInterfaceRecorder ui;
    QString photo;
};

// A Windows bitmap's headers claiming a size, without its pixels.
QByteArray bmpHeader(int width, int height)
{
    QByteArray out("BM", 2);
    const auto put32 = [&out](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    const auto put16 = [&out](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    put32(54 + 64);
    put32(0);
    put32(54);
    put32(40);
    put32(quint32(width));
    put32(quint32(height));
    put16(1);
    put16(24);
    for (int i = 0; i < 6; ++i)
        put32(0);
    out.append(64, '\0');
    return out;
}

} // namespace

TEST_F(MainWindowOpen, FifosAndDevicesNamedLikePicturesAreRefusedWithoutWaiting)
{
    QStringList refused;
    for (const char *name : {"fifo.jpg", "fifo.qor", "fifo.png"}) {
        refused << tempPath(QLatin1String(name));
        tw::test::makeFifo(refused.last());
    }
    std::vector<std::unique_ptr<tw::test::FifoReleaser>> releasers;
    for (const QString &fifo : refused)
        releasers.push_back(std::make_unique<tw::test::FifoReleaser>(fifo));
    const std::pair<const char *, const char *> links[] = {
        {"zero.jpg", "/dev/zero"}, {"null.bmp", "/dev/null"}, {"zero.qor", "/dev/zero"}};
    for (const auto &[name, target] : links) {
        refused << tempPath(QLatin1String(name));
        ASSERT_TRUE(QFile::link(QLatin1String(target), refused.last()));
    }
    refused << tempPath(QStringLiteral("folder.jpg"));
    ASSERT_TRUE(QDir().mkdir(refused.last()));

    for (const QString &path : refused)
        EXPECT_EQ(refusal(path).toStdString(),
                  QStringLiteral("Cannot open file \"%1\". It is not a regular file.").arg(path).toStdString());
    EXPECT_EQ(Options->RecentFiles(), QStringList{photo});

    // A link to a picture opens the picture.
    const QString link = tempPath(QStringLiteral("link.jpg"));
    ASSERT_TRUE(QFile::link(photo, link));
    window->OpenDocument(link, true, QString(), false);
    EXPECT_EQ(window->FileName(), link);
}

TEST_F(MainWindowOpen, PicturesTooLargeToOpenSaySoAndHostileOnesAreRefused)
{
    struct Row
    {
        const char *name;
        QByteArray bytes;
        QString message;
    };
    const QString tooLarge = QStringLiteral("The picture is too large to open: %1 x %2 pixels.");
    const Row rows[] = {
        {"over.jpg", tw::test::markerJpeg({11600, 11600, 3, false, 1}), tooLarge.arg(11600).arg(11600)},
        {"huge.jpg", tw::test::markerJpeg({40000, 40000, 3, false, 1}), tooLarge.arg(40000).arg(40000)},
        {"large.bmp", bmpHeader(12000, 12000), tooLarge.arg(12000).arg(12000)},
        // 660 bytes whose frame claims 134 megapixels in 10 scans.
        {"tiny.jpg", tw::test::markerJpeg({11585, 11585, 1, true, 10}), tooLarge.arg(11585).arg(11585)},
        {"scans.jpg", tw::test::markerJpeg({64, 64, 1, true, tw::document::kMaxScansPerComponent + 1}),
         QStringLiteral("Invalid file format.")},
    };
    for (const Row &row : rows) {
        const QString path = tempPath(QLatin1String(row.name));
        tw::test::writeFile(path, row.bytes);
        EXPECT_EQ(refusal(path).toStdString(), row.message.toStdString()) << row.name;
    }
}

TEST_F(MainWindowOpen, CmykPhotographsOpenInTheirColours)
{
    // Cyan beside red (magenta and yellow) beside half black, one 8 x 8 block each.
    const int inks[3][4] = {{255, 0, 0, 0}, {0, 255, 255, 0}, {0, 0, 0, 128}};
    const QRgb colours[3] = {qRgb(0, 255, 255), qRgb(255, 0, 0), qRgb(127, 127, 127)};
    for (const bool adobe : {false, true}) {
        QByteArray samples;
        for (int y = 0; y < 8; ++y)
            for (const auto &ink : inks)
                for (int x = 0; x < 8; ++x)
                    for (int v : ink)
                        samples.append(char(adobe ? 255 - v : v)); // Adobe's are stored inverted
        const QString path = tempPath(adobe ? QStringLiteral("adobe.jpg") : QStringLiteral("plain.jpg"));
        tw::test::writeFile(path, tw::test::libjpegEncode(samples, 24, 8,
                                                          adobe ? tw::test::LibjpegKind::YcckAdobe
                                                                : tw::test::LibjpegKind::Cmyk,
                                                          false));
        window->OpenDocument(path, true, QString(), false);
        ASSERT_EQ(window->FileName(), path);
        ASSERT_EQ(window->FOriginalBitmap.size(), QSize(24, 8));
        for (int i = 0; i < 3; ++i) {
            const QRgb got = window->FOriginalBitmap.pixel(8 * i + 4, 4);
            EXPECT_NEAR(qRed(got), qRed(colours[i]), 2) << adobe << " " << i;
            EXPECT_NEAR(qGreen(got), qGreen(colours[i]), 2) << adobe << " " << i;
            EXPECT_NEAR(qBlue(got), qBlue(colours[i]), 2) << adobe << " " << i;
        }
    }
}

// A large photograph decodes away from the GUI thread: the window goes on handling
// events (a timer keeps firing) while it opens, and the picture arrives whole.
TEST_F(MainWindowOpen, TheWindowKeepsHandlingEventsWhileALargePictureOpens)
{
    const QString large = tempPath(QStringLiteral("large.jpg"));
    tw::test::writeFile(large, tw::test::fixtureJpeg(6000, 4000));
    const QImage expected = tw::document::loadPicture(large).bitmap;
    int fired = 0;
    QTimer ticks;
    ticks.setInterval(0);
    QObject::connect(&ticks, &QTimer::timeout, [&] { ++fired; });
    ticks.start();
    window->OpenDocument(large, true, QString(), false);
    ticks.stop();
    EXPECT_GT(fired, 0);
    EXPECT_EQ(window->FileName(), large);
    EXPECT_EQ(window->FOriginalBitmap, expected);
}

// A document opened the same way brings every area with its rectangles, name and
// colour.
TEST_F(MainWindowOpen, ADocumentsAreasAndColoursArriveWhole)
{
    window->OpenDocument(tempPath(QStringLiteral("photo.jpg")), false, QString(), false);
    struct Area
    {
        QString name;
        QString code;
        std::vector<QRect> rects;
    };
    std::vector<Area> areas;
    for (int i = 0; i < 12; ++i) {
        Area a{QStringLiteral("Area %1").arg(i), QString(), {}};
        for (int k = 0; k <= i; ++k)
            a.rects.emplace_back(k * 3, i * 2, 2, 1);
        TQORArea &area = window->FQORAreas->Add();
        area.SetChannelName(a.name);
        area.SetColor(TColor::fromRgb(20 * i, 250 - 20 * i, 7 * i));
        a.code = area.GetQOR();
        areas.push_back(a);
        QRegion region;
        region.setRects(a.rects.data(), int(a.rects.size()));
        area.BuildArea(region, true);
    }
    const QString document = tempPath(QStringLiteral("rooms.qor"));
    window->SaveDocument(document);
    window->OpenDocument(photo, false, QString(), false);
    ASSERT_EQ(window->FQORAreas->Count(), 0);

    Options->ApplyOnOpen = 0;
    int fired = 0;
    QTimer ticks;
    ticks.setInterval(0);
    QObject::connect(&ticks, &QTimer::timeout, [&] { ++fired; });
    ticks.start();
    window->OpenDocument(document, false, QString(), false);
    ticks.stop();
    EXPECT_GT(fired, 0);
    ASSERT_EQ(window->FQORAreas->Count(), qsizetype(areas.size()));
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const TQORArea &area = window->FQORAreas->GetItem(qsizetype(i));
        EXPECT_EQ(area.GetChannelName(), areas[i].name);
        EXPECT_EQ(area.GetQOR(), areas[i].code);
        EXPECT_FALSE(area.GetQOR().isEmpty());
        QRegion region;
        region.setRects(areas[i].rects.data(), int(areas[i].rects.size()));
        EXPECT_EQ(area.GetRectangles().toRegion(), region) << i;
    }
}

// The areas' regions are built beside the decoding: each is still the part of its
// rectangles inside the picture, as the area builds it itself.
TEST_F(MainWindowOpen, ADocumentsAreasCoverTheirRectanglesInsideThePicture)
{
    tw::test::Fixture f;
    f.jpeg = tw::test::fixtureJpeg(60, 40);
    tw::test::FixtureChannel wall{"Wall", "", -1, 0x00112233, {}, {}};
    wall.rects = {{-5, -5, 10, 10}, {63, 4, 58, 9}, {3, 38, 7, 90}, {2, 2, 6, 6}};
    tw::test::FixtureChannel outside{"Outside", "", -1, 0x1FFFFFFF, {{60, 0, 70, 5}}, {}};
    tw::test::FixtureChannel empty{"Empty", "", -1, 0x1FFFFFFF, {}, {}};
    f.channels = {wall, outside, empty};
    const QString document = tempPath(QStringLiteral("clipped.qor"));
    tw::test::writeFile(document, tw::test::buildDocument(f));
    Options->ApplyOnOpen = 0;
    window->OpenDocument(document, false, QString(), false);

    ASSERT_EQ(window->FQORAreas->Count(), 3);
    QRegion expected(0, 0, 10, 10);
    expected += QRect(58, 4, 2, 5);
    expected += QRect(3, 38, 4, 2);
    const TQORArea &area = window->FQORAreas->GetItem(0);
    EXPECT_EQ(area.region(), expected);
    EXPECT_EQ(area.GetAreaRect(), QRect(0, 0, 60, 40));
    EXPECT_TRUE(window->FQORAreas->GetItem(1).region().isEmpty());
    EXPECT_FALSE(window->FQORAreas->GetItem(2).GetAreaRegion().has_value());
    // The rectangles stay as the file gave them, for saving.
    EXPECT_EQ(area.GetRectangles().Count(), 4);
}

// Making the outgoing picture's areas ready ahead pauses while another picture decodes,
// and takes up again when that open is refused.
TEST_F(MainWindowOpen, AreasAreNotMadeReadyAheadForAPictureBeingLeft)
{
    tw::test::Fixture f;
    f.jpeg = tw::test::fixtureJpeg(60, 40);
    f.channels = {tw::test::FixtureChannel{"Wall", "", -1, 0x00112233, {{0, 0, 30, 20}}, {}}};
    const QString document = tempPath(QStringLiteral("wall.qor"));
    tw::test::writeFile(document, tw::test::buildDocument(f));
    Options->ApplyOnOpen = 0;
    window->OpenDocument(document, false, QString(), false);
    ASSERT_EQ(window->FQORAreas->Count(), 1);
    EXPECT_TRUE(window->FQORAreas->IsPreparingAhead());

    const QString large = tempPath(QStringLiteral("large.jpg"));
    tw::test::writeFile(large, tw::test::fixtureJpeg(3000, 2000));
    std::optional<bool> whileDecoding;
    QTimer::singleShot(0, window.get(), [&] { whileDecoding = window->FQORAreas->IsPreparingAhead(); });
    window->OpenDocument(large, false, QString(), false);
    ASSERT_TRUE(whileDecoding.has_value());
    EXPECT_FALSE(*whileDecoding);
    EXPECT_EQ(window->FQORAreas->Count(), 0);

    window->OpenDocument(document, false, QString(), false);
    const QString broken = tempPath(QStringLiteral("broken.jpg"));
    tw::test::writeFile(broken, "not a picture");
    EXPECT_FALSE(exceptionText([&] { window->OpenDocument(broken, false, QString(), false); }).isEmpty());
    EXPECT_EQ(window->FileName(), document);
    EXPECT_TRUE(window->FQORAreas->IsPreparingAhead());
}

// Another file chosen while one decodes is the one that opens. A close asked for
// meanwhile does not wait for the decoding: the window closes at once, its settings
// saved, and the picture is never shown.
TEST_F(MainWindowOpen, ASecondOpenDuringDecodingIsTheOneOpenedAndACloseClosesAtOnce)
{
    const QString large = tempPath(QStringLiteral("large.jpg"));
    tw::test::writeFile(large, tw::test::fixtureJpeg(3000, 2000));
    const QString second = tempPath(QStringLiteral("second.jpg"));
    tw::test::writeFile(second, tw::test::fixtureJpeg(64, 48));

    QTimer::singleShot(0, window.get(), [&] { window->OpenDocument(second, false, QString(), false); });
    window->OpenDocument(large, false, QString(), false);
    EXPECT_EQ(window->FileName(), second);
    EXPECT_EQ(window->FOriginalBitmap.size(), QSize(64, 48));

    window->show();
    bool closed = false;
    bool closedWhileOpening = false;
    QObject::connect(window.get(), &TfrmImage::formClosed, [&] {
        closed = true;
        closedWhileOpening = QGuiApplication::overrideCursor() != nullptr;
    });
    Options->LastSaveFolder = tempPath(QStringLiteral("saved on close"));
    QTimer::singleShot(0, window.get(), [&] { window->close(); });
    window->OpenDocument(large, false, QString(), false);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(closedWhileOpening);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->FileName(), second);
    EXPECT_EQ(window->FOriginalBitmap.size(), QSize(64, 48));
    TOptions stored;
    EXPECT_EQ(stored.LastSaveFolder, tempPath(QStringLiteral("saved on close")));
}
