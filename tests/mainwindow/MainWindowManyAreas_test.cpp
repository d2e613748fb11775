#include "MainWindowFixture.h"
// Documents of many areas: the most a document may hold opens with every area listed and
// the areas window usable; one more is refused at open with a message.

#include "AlphaChannels.h"
#include "ColorManager.h"
#include "DocumentFixture.h"
#include "ModeTabBar.h"
#include "Options.h"
#include "QORAreas.h"
#include "TestFiles.h"
#include "UserInterfaceRecorder.h"
#include "ZonepicAreaList.h"
#include "frmImage.h"
#include "toolWndZonepic.h"

#include <QAction>
#include <QFile>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Resident memory of this process in bytes.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : 0;
}

class MainWindowManyAreas : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        Options->ApplyOnOpen = 0;
        makeMainWindow();
    }

    // A 64 x 64 picture with `count` areas "S0", "S1", ... of one 2 x 2 rectangle each,
    // every tenth one coloured.
    QString writeDocument(qsizetype count, const QString &name)
    {
        tw::test::Fixture document;
        document.jpeg = tw::test::fixtureJpeg(64, 64);
        QString code;
        TColorManager::TColortoQOR(TColor::fromRgb(180, 60, 20), code, true);
        const auto red = std::uint32_t(TColorManager::QORtoTColor(code, true).value());
        document.channels.reserve(std::size_t(count));
        for (qsizetype i = 0; i < count; ++i) {
            tw::test::FixtureChannel channel;
            channel.name = "S" + QByteArray::number(i);
            if (i % 10 == 0)
                channel.color = red;
            const int x = int(i % 32) * 2, y = int(i / 32 % 32) * 2;
            channel.rects.push_back({x, y, x + 2, y + 2});
            document.channels.push_back(std::move(channel));
        }
        const QString path = tempPath(name);
        tw::test::writeFile(path, tw::test::buildDocument(document));
        return path;
    }

    TZonepicAreaList &list() const { return *toolWndZonepic->ZonepicAreaList1; }

    tw::test::ScopedUserInterfaceRecorder ui;
};

TEST_F(MainWindowManyAreas, TheMostADocumentMayHoldOpensWithEveryAreaListedAndOnlyTheRowsInViewDrawn)
{
    constexpr qsizetype count = TAlphaChannels::MaxCount;
    const QString path = writeDocument(count, QStringLiteral("many.qor"));
    toolWndZonepic->resize(260, 400);
    toolWndZonepic->show();

    const qint64 before = residentBytes();
    window->OpenDocument(path, true, QString(), false);
    ASSERT_EQ(window->FQORAreas->Count(), count);
    ASSERT_EQ(list().Items().Count(), count);
    const QImage &rows = list().PaintBuffer();
    const qint64 grown = residentBytes() - before;
    // A few KB per area at most (one row picture of the whole list was about 49 KB each).
    EXPECT_LT(grown, count * 4 * 1024) << grown / count << " bytes per area";
    EXPECT_LE(rows.height(), list().ClientRect().height());
    EXPECT_TRUE(ui->messages.empty());

    // Scrolled to the end, a click selects the last area, which the window then finds.
    QScrollBar *bar = list().ScrollBar();
    ASSERT_TRUE(bar->isVisible());
    bar->setValue(bar->maximum());
    const QPoint lastRow(60, list().ClientRect().height() - 10);
    QTest::mouseClick(&list(), Qt::LeftButton, {}, list().ClientToWidget(lastRow));
    TQORArea &last = window->FQORAreas->GetItem(count - 1);
    EXPECT_TRUE(last.GetSelected());
    EXPECT_EQ(window->GetSelectedArea(), &last);
    EXPECT_EQ(list().GetSelected(), &list().Items().GetItem(count - 1));
    EXPECT_EQ(list().PaintBuffer().pixel(28, list().PaintBuffer().height() - 10),
              list().palette().color(QPalette::Highlight).rgb());

    // In Prepare the selected area moves up, is deleted, and no area is added past the most.
    window->SetEditMode(TfrmImage::emPrepare);
    // The actions follow the state when the event loop runs dry.
    const auto run = [](QAction *action) {
        toolWndZonepic->UpdateActions();
        action->trigger();
    };
    const TQORArea::Id lastId = last.id();
    run(toolWndZonepic->MoveAreaUp);
    EXPECT_EQ(window->FQORAreas->IndexOfId(lastId), count - 2);
    EXPECT_EQ(list().GetSelected()->Index(), count - 2);
    run(toolWndZonepic->NewZonepic1);
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text,
              QStringLiteral("The picture holds 5000 areas, the most a document may hold; no area is added."));
    EXPECT_EQ(window->FQORAreas->Count(), count);
    ui->answers = {mrYes};
    run(toolWndZonepic->DeleteZonepic1);
    EXPECT_EQ(window->FQORAreas->Count(), count - 1);
    EXPECT_EQ(window->FQORAreas->FindById(lastId), nullptr);
    EXPECT_EQ(list().Items().Count(), count - 1);
    run(toolWndZonepic->NewZonepic1);
    EXPECT_EQ(window->FQORAreas->Count(), count);
    EXPECT_EQ(window->GetSelectedArea(), &window->FQORAreas->GetItem(count - 1));
}

TEST_F(MainWindowManyAreas, OneAreaMoreIsRefusedAtOpenAndTheOpenDocumentStays)
{
    const QString small = writeDocument(3, QStringLiteral("small.qor"));
    window->OpenDocument(small, true, QString(), false);
    ASSERT_EQ(window->FQORAreas->Count(), 3);

    const QString path = writeDocument(TAlphaChannels::MaxCount + 1, QStringLiteral("too many.qor"));
    EXPECT_EQ(exceptionText([&] { window->OpenDocument(path, true, QString(), false); }),
              QStringLiteral("The document holds 5001 areas, more than the 5000 a document may hold; it is not "
                             "opened."));
    EXPECT_EQ(window->FileName(), small);
    EXPECT_EQ(window->FQORAreas->Count(), 3);
    EXPECT_EQ(list().Items().Count(), 3);
}

// A picture whose areas share a million one-pixel rectangles, each area a band of
// the picture as a wand click on a rough surface leaves it, opens with all its areas
// while the window goes on answering; what the areas keep once made ready ahead is
// bounded by the picture, as for the same picture with one rectangle per area, not by
// the rectangles.
TEST_F(MainWindowManyAreas, ADocumentOfAMillionRectanglesLeavesAheadWorkBoundedByItsPicture)
{
    constexpr int width = 1000, height = 800, areas = 1000, perArea = 1000;
    constexpr std::size_t pictureBytes = std::size_t(width) * height * 4;
    const auto write = [&](int rectsPerArea, const QString &name) {
        tw::test::Fixture document;
        document.jpeg = tw::test::fixtureJpeg(width, height);
        document.channels.resize(areas);
        for (int a = 0; a < areas; ++a) {
            tw::test::FixtureChannel &channel = document.channels[std::size_t(a)];
            channel.name = "S" + QByteArray::number(a);
            channel.rects.reserve(std::size_t(rectsPerArea));
            for (int r = 0; r < rectsPerArea; ++r) {
                // Every other pixel along the rows.
                const int g = a * rectsPerArea + r, x = g % (width / 2) * 2, y = g / (width / 2) % height;
                channel.rects.push_back({x, y, x + 1, y + 1});
            }
        }
        const QString path = tempPath(name);
        tw::test::writeFile(path, tw::test::buildDocument(document));
        return path;
    };
    const auto keptAhead = [&](const QString &path) {
        int ticks = 0;
        QTimer ticking;
        ticking.setInterval(1);
        QObject::connect(&ticking, &QTimer::timeout, [&] { ++ticks; });
        ticking.start();
        window->OpenDocument(path, false, QString(), false);
        ticking.stop();
        EXPECT_GT(ticks, 0) << "the window did not answer while the document was read";
        EXPECT_EQ(window->FQORAreas->Count(), areas);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->FQORAreas->IsPreparingAhead(); }, 60000));
        return window->FQORAreas->PreparedBytes();
    };
    const std::size_t plain = keptAhead(write(1, QStringLiteral("plain.qor")));
    const std::size_t speckled = keptAhead(write(perArea, QStringLiteral("speckled.qor")));
    EXPECT_LE(plain, pictureBytes);
    EXPECT_LE(speckled, pictureBytes);
}

} // namespace
