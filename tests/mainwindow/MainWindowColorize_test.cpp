#include "MainWindowFixture.h"

#include "AreaMask.h"
#include "BaseDrawingTool.h"
#include "Colorizer.h"
#include "ImageViewer.h"
#include "MessageDlg.h"
#include "PreparedArea.h"
#include "QORAreas.h"
#include "UserInterfaceRecorder.h"
#include "ZonepicAreaList.h"
#include "frmImage.h"
#include "toolWndTools.h"
#include "toolWndZonepic.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QTabBar>
#include <QToolButton>
#include <QPaintEvent>
#include <QTest>

#include <vector>

namespace {

// Shading with grain: the analysis finds real peaks.
QImage photo(int w, int h, int seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int grain = ((x * 7919 + y * 104729 + seed * 31) >> 3) % 23 - 11;
            const int base = 70 + (x + 2 * y + seed) % 120;
            line[x] = qRgb(base + grain, base + 15 + grain, std::max(0, base - 20 + grain));
        }
    }
    return image;
}

// What the areas window wrote before areas kept anything: masks, analysis, recolour.
QImage plainApply(const QRegion &region, const QImage &original, const QImage &before, TColor color)
{
    QImage target = before.copy();
    TAreaMasks masks;
    BuildAreaMask(masks, region, original.width(), original.height());
    TColorizer c;
    if (color == clNone)
        c.Region = region;
    else
        c.Analyze(region, original, masks);
    c.Recolor(original, target, masks, color);
    return target;
}

class MainWindowColorizeTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        showMainWindow();
    }

    void openPicture(const QImage &picture, const QString &name = QStringLiteral("photo.bmp"))
    {
        MainWindowFixture::openPicture(picture, name);
        window->imgvMain->SetZoom(100.0);
        prepare();
    }
    void prepare() { window->tsEdit->setCurrentIndex(TfrmImage::emPrepare); }
    void useTool(int index) { toolWndTools->AllBtnClick(toolWndTools->ToolButton(index)); }

    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {})
    {
        TImageViewer *viewer = window->imgvMain;
        QTest::mousePress(viewer, Qt::LeftButton, modifiers, from);
        QTest::mouseMove(viewer, (from + to) / 2);
        QTest::mouseMove(viewer, to);
        QTest::mouseRelease(viewer, Qt::LeftButton, modifiers, to);
    }
    // A rectangle marked with the rectangle tool (client pixels); it replaces the
    // selected area's shape, or makes a new area.
    void mark(QPoint from, QPoint to)
    {
        prepare();
        useTool(tiRectangle);
        drag(from, to);
    }

    TQORArea &area() { return window->FQORAreas->GetItem(0); }

    // A colour reaching the first row's area (as a drop does): the viewer and the Colorize picture must
    // hold what the plain path gives from the picture shown before, and the area keeps
    // what it was recoloured from, for its present shape and picture.
    void applyAndCheck(TColor color)
    {
        window->tsEdit->setCurrentIndex(TfrmImage::emColorize);
        const QImage before = window->imgvMain->bitmap();
        TZonepicItem *item = &toolWndZonepic->ZonepicAreaList1->Items().GetItem(0);
        ASSERT_EQ(item->GetQORArea(), &area());
        toolWndZonepic->ZonepicAreaList1ItemQORChanged(nullptr, item, color);
        const QImage expected = plainApply(area().region(), window->FOriginalBitmap, before, color);
        ASSERT_EQ(window->imgvMain->bitmap(), expected);
        ASSERT_EQ(window->GetColorizeBitmap(), expected);
        ASSERT_NE(area().KeptPrepared(), nullptr);
        EXPECT_TRUE(area().KeptPrepared()->isFor(area().region(), window->FOriginalBitmap));
    }

    tw::test::ScopedUserInterfaceRecorder ui;
};

const TColor kRed = TColor::fromRgb(200, 40, 30);
const TColor kBlue = TColor::fromRgb(30, 60, 210);

TEST_F(MainWindowColorizeTest, LaterColoursReuseWhatTheAreaKept)
{
    openPicture(photo(240, 180, 1));
    mark(QPoint(20, 20), QPoint(120, 90));
    applyAndCheck(kRed);
    const TPreparedArea *kept = area().KeptPrepared();
    applyAndCheck(kBlue);
    EXPECT_EQ(area().KeptPrepared(), kept);
    applyAndCheck(clNone);
    EXPECT_EQ(area().KeptPrepared(), kept);
    EXPECT_EQ(window->imgvMain->bitmap(), window->FOriginalBitmap);
}

// After each change of the area's shape or of the picture, what the area kept is gone
// and the next colour is worked out afresh.
TEST_F(MainWindowColorizeTest, WhatTheAreaKeptGoesWithEachChangeOfShapeOrPicture)
{
    openPicture(photo(240, 180, 1));
    mark(QPoint(20, 20), QPoint(120, 90));
    applyAndCheck(kRed);

    // A selection committed to the area.
    const QRect first = area().GetAreaRect();
    mark(QPoint(40, 30), QPoint(150, 120));
    const QRect second = area().GetAreaRect();
    ASSERT_NE(second, first);
    EXPECT_EQ(area().KeptPrepared(), nullptr);
    applyAndCheck(kBlue);

    // Undo and redo are Prepare's.
    prepare();
    window->EditUndo2->trigger();
    EXPECT_EQ(area().KeptPrepared(), nullptr);
    EXPECT_EQ(area().GetAreaRect(), first);
    applyAndCheck(kRed);

    prepare();
    window->EditRedo1->trigger();
    EXPECT_EQ(area().KeptPrepared(), nullptr);
    EXPECT_EQ(area().GetAreaRect(), second);
    applyAndCheck(kBlue);

    // Moved with the move tool.
    prepare();
    window->SelectArea(&area());
    useTool(tiMove);
    drag(QPoint(60, 60), QPoint(90, 70));
    EXPECT_EQ(area().KeptPrepared(), nullptr);
    EXPECT_EQ(area().GetAreaRect(), second.translated(30, 10));
    applyAndCheck(kRed);

    // The picture saved with its area and opened again: a new picture and new areas.
    const QString document = tempPath(QStringLiteral("house.qor"));
    window->SaveDocument(document);
    window->FModified = false;
    window->OpenDocument(document, false, QString(), false);
    ASSERT_EQ(window->FQORAreas->Count(), 1);
    EXPECT_EQ(area().KeptPrepared(), nullptr);
    applyAndCheck(kBlue);

    // Another picture pasted over it (the areas go with the old one), then taken back.
    window->FModified = false;
    const QImage opened = window->FOriginalBitmap;
    ui->answers.push_back(mrYes);
    QGuiApplication::clipboard()->setImage(photo(240, 180, 2));
    window->EditPaste2Execute();
    mark(QPoint(20, 20), QPoint(120, 90));
    applyAndCheck(kRed);
    prepare();
    window->EditUndo2->trigger(); // the marking
    window->EditUndo2->trigger(); // the paste: the first picture, the same size
    ASSERT_EQ(window->FOriginalBitmap, opened);
    mark(QPoint(20, 20), QPoint(120, 90));
    applyAndCheck(kRed);
}

// The areas made ready ahead while the user pauses, on the opened picture and on a
// second one of another size opened after it, give the plain path's colours.
TEST_F(MainWindowColorizeTest, AreasMadeReadyWhileTheUserPausesGiveThePlainColours)
{
    for (const QSize size : {QSize(240, 180), QSize(180, 260)}) {
        window->FModified = false;
        openPicture(photo(size.width(), size.height(), size.width()));
        mark(QPoint(20, 20), QPoint(150, 120));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->FQORAreas->isPreparingAhead(); }, 10000));
        applyAndCheck(kRed);
        applyAndCheck(kBlue);
    }
}

// The picture of the same size and the same area shape: only the picture tells the
// kept work apart.
TEST_F(MainWindowColorizeTest, ThePictureAloneChangingStillRebuilds)
{
    openPicture(photo(240, 180, 1));
    mark(QPoint(20, 20), QPoint(120, 90));
    applyAndCheck(kRed);
    const TPreparedArea *kept = area().KeptPrepared();
    window->FOriginalBitmap = photo(240, 180, 3);
    applyAndCheck(kRed);
    EXPECT_NE(area().KeptPrepared(), kept);
}

// Records the regions the viewer paints.
class PaintSpy : public QObject
{
public:
    std::vector<QRegion> regions;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent *>(event)->region());
        return false;
    }
};

TEST_F(MainWindowColorizeTest, TheViewerRepaintsOnlyTheAreasPart)
{
    openPicture(photo(240, 180, 1));
    mark(QPoint(20, 20), QPoint(120, 90));
    window->tsEdit->setCurrentIndex(TfrmImage::emColorize);
    QCoreApplication::processEvents();
    PaintSpy spy;
    window->imgvMain->installEventFilter(&spy);
    TZonepicItem *item = &toolWndZonepic->ZonepicAreaList1->Items().GetItem(0);
    toolWndZonepic->ZonepicAreaList1ItemQORChanged(nullptr, item, kRed);
    QCoreApplication::processEvents();
    window->imgvMain->removeEventFilter(&spy);
    ASSERT_FALSE(spy.regions.empty());
    // At 100 % without scrolling, client pixels are picture pixels: the area and the
    // pixel around it that its softened edge may reach.
    const QRegion allowed(QRect(19, 19, 102, 72));
    for (const QRegion &painted : spy.regions)
        EXPECT_TRUE(painted.subtracted(allowed).isEmpty()) << painted.boundingRect().x() << ","
                                                           << painted.boundingRect().y() << " "
                                                           << painted.boundingRect().width() << "x"
                                                           << painted.boundingRect().height();
}

} // namespace
