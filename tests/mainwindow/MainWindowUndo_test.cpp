#include "MainWindowFixture.h"

#include "AreaPainter.h"
#include "ImageViewer.h"
#include "MoveUndo.h"
#include "Options.h"
#include "SelectionTool.h"
#include "QORAreas.h"
#include "UndoManager.h"
#include "UserInterfaceRecorder.h"
#include "ZoomTool.h"
#include "frmToolToolBars.h"
#include "frmImage.h"
#include "toolWndTools.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QPainter>
#include <QScrollBar>
#include <QGuiApplication>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

class MainWindowUndoTest : public MainWindowFixture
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
        window->tsEdit->setCurrentIndex(TfrmImage::emPrepare);
    }

    // A rectangle marked with the rectangle tool, client pixels.
    void mark(QPoint from, QPoint to)
    {
        if (toolWndTools->CurrentToolIndex() != tiRectangle)
            toolWndTools->AllBtnClick(toolWndTools->ToolButton(tiRectangle));
        TImageViewer *viewer = window->imgvMain;
        QTest::mousePress(viewer, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewer, (from + to) / 2);
        QTest::mouseMove(viewer, to);
        QTest::mouseRelease(viewer, Qt::LeftButton, {}, to);
    }

    // The picture in the viewer, the document and both work pictures.
    void expectPicture(const QImage &picture)
    {
        EXPECT_EQ(window->imgvMain->bitmap(), picture);
        EXPECT_EQ(window->FOriginalBitmap, picture);
        EXPECT_EQ(window->PrepareBitmap(), picture);
        EXPECT_EQ(window->GetColorizeBitmap(), picture);
        EXPECT_EQ(window->ImageInformation().Width, picture.width());
    }

    void useTool(int index) { toolWndTools->AllBtnClick(toolWndTools->ToolButton(index)); }
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {})
    {
        TImageViewer *viewer = window->imgvMain;
        QTest::mousePress(viewer, Qt::LeftButton, modifiers, from);
        QTest::mouseMove(viewer, (from + to) / 2);
        QTest::mouseMove(viewer, to);
        QTest::mouseRelease(viewer, Qt::LeftButton, modifiers, to);
    }
    QString zoomBox() const { return frmToolToolBars->tbZoom.cbZoom->currentText(); }

    tw::test::ScopedUserInterfaceRecorder ui;
};

TEST_F(MainWindowUndoTest, StartsEmptyWithUndoAndRedoDisabled)
{
    EXPECT_FALSE(window->UndoManager().CanUndo());
    EXPECT_FALSE(window->EditUndo2->isEnabled());
    EXPECT_FALSE(window->EditRedo1->isEnabled());
}

TEST_F(MainWindowUndoTest, PasteIsUndoneAndRedoneInEveryPicture)
{
    const QImage first = filled(40, 30, qRgb(10, 200, 30));
    openPicture(first);
    const QImage pasted = filled(16, 12, qRgb(200, 10, 30));
    QGuiApplication::clipboard()->setImage(pasted);
    window->EditPaste2Execute();
    expectPicture(pasted);
    window->FModified = false;
    window->UpdateActions();
    ASSERT_TRUE(window->EditUndo2->isEnabled());

    window->EditUndo2->trigger();
    expectPicture(first);
    EXPECT_TRUE(window->FModified);
    EXPECT_TRUE(window->EditRedo1->isEnabled());
    EXPECT_FALSE(window->EditUndo2->isEnabled());

    window->EditRedo1->trigger();
    expectPicture(pasted);
    // Colorize shows the restored picture too.
    window->tsEdit->setCurrentIndex(TfrmImage::emColorize);
    EXPECT_EQ(window->imgvMain->bitmap(), pasted);
    EXPECT_FALSE(window->EditUndo2->isEnabled());
}

TEST_F(MainWindowUndoTest, CutIsUndoneAndItsRedoShowsTheWhitePicture)
{
    const QImage first = filled(40, 30, qRgb(10, 200, 30));
    openPicture(first);
    window->EditCut2Execute();
    const QImage white = filled(40, 30, qRgb(255, 255, 255));
    expectPicture(white);
    window->EditUndo2->trigger();
    expectPicture(first);
    window->EditRedo1->trigger();
    expectPicture(white);
}

TEST_F(MainWindowUndoTest, OpeningClosingAndSavingAsChosenClearTheList)
{
    openPicture(filled(200, 150, qRgb(128, 128, 128)));
    mark(QPoint(10, 10), QPoint(60, 40));
    ASSERT_TRUE(window->UndoManager().CanUndo());
    window->FModified = false;
    openPicture(filled(200, 150, qRgb(90, 90, 90)), QStringLiteral("other.bmp"));
    EXPECT_FALSE(window->UndoManager().CanUndo());
    EXPECT_EQ(window->UndoManager().Count(), 0);

    mark(QPoint(10, 10), QPoint(60, 40));
    Options->UndoAfterSave = false;
    window->SaveDocument(tempPath(QStringLiteral("kept.qor")));
    EXPECT_TRUE(window->UndoManager().CanUndo());
    Options->UndoAfterSave = true;
    window->SaveDocument(tempPath(QStringLiteral("cleared.qor")));
    EXPECT_EQ(window->UndoManager().Count(), 0);

    mark(QPoint(10, 10), QPoint(60, 40));
    window->FModified = false;
    window->FileClose1Execute();
    EXPECT_EQ(window->UndoManager().Count(), 0);
}

TEST_F(MainWindowUndoTest, AMarkedAreaIsDeletedByUndoAndComesBackByRedo)
{
    openPicture(filled(200, 150, qRgb(128, 128, 128)));
    mark(QPoint(10, 10), QPoint(60, 40));
    ASSERT_EQ(window->FQORAreas->Count(), 1);
    const QString name = window->FQORAreas->GetItem(0).GetChannelName();
    window->FModified = false;
    window->EditUndo2->trigger();
    EXPECT_EQ(window->FQORAreas->Count(), 0);
    EXPECT_TRUE(window->FModified);
    window->EditRedo1->trigger();
    ASSERT_EQ(window->FQORAreas->Count(), 1);
    EXPECT_EQ(window->FQORAreas->GetItem(0).GetChannelName(), name);
    EXPECT_EQ(window->FQORAreas->GetItem(0).GetAreaRect(), QRect(10, 10, 50, 30));
    EXPECT_TRUE(ui->messages.empty());
}

namespace {

// Something different in every pixel, so that a pixel out of place shows.
QImage textured(int w, int h)
{
    QImage picture(w, h, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 3) & 0xFF, (y * 5) & 0xFF, (x ^ y) & 0xFF));
    return picture;
}

// The viewer's client area as it paints it: into a picture of its own, and through a
// pixmap as a grab does (Qt's fills draw the frames there).
std::pair<QImage, QImage> shownTwice(TImageViewer &viewer)
{
    const QRect client = viewer.CalculateClientRect();
    QImage direct(viewer.size(), QImage::Format_RGB32);
    direct.fill(Qt::black);
    viewer.render(&direct, QPoint(), QRegion(client));
    const QImage grabbed = viewer.grab(client).toImage().convertToFormat(QImage::Format_RGB32);
    return {direct.copy(client), grabbed};
}

// What the viewer must show in Prepare: the picture as it shows it without areas, and
// over it each visible area's zoomed edge pixels in the brush's stripes.
QImage expectedView(TImageViewer &viewer, TQORAreas &areas)
{
    std::vector<bool> visible;
    for (qsizetype i = 0; i < areas.Count(); ++i) {
        visible.push_back(areas.GetItem(i).GetVisible());
        areas.GetItem(i).SetVisible(false);
    }
    QImage view = shownTwice(viewer).first;
    const QImage brushes[2] = {AreaBrushBitmap(false), AreaBrushBitmap(true)};
    const QRect client = viewer.CalculateClientRect();
    for (qsizetype i = 0; i < areas.Count(); ++i) {
        TQORArea &area = areas.GetItem(i);
        area.SetVisible(visible[std::size_t(i)]);
        if (!area.GetVisible())
            continue;
        area.CalcDisplayRgn(viewer.GetOffsetX(), viewer.GetOffsetY(), viewer.zoom());
        const QImage &brush = brushes[area.GetSelected() ? 1 : 0];
        for (const QRect &r : TAreaPainter::FrameRegion(area.displayRegion()) & client)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    view.setPixel(x - client.left(), y - client.top(), brush.pixel(x % 100, y % 100));
    }
    return view;
}

} // namespace

// Marking, undoing and redoing the mark and zooming with the tool, the viewer shows at
// once the area as it now is: nothing kept from an earlier paint shows.
TEST_F(MainWindowUndoTest, TheViewerShowsEachChangeOfAnAreaAtOnce)
{
    openPicture(textured(400, 300));
    TImageViewer *viewer = window->imgvMain;
    viewer->SetZoom(100.0);
    TQORAreas &areas = *window->FQORAreas;
    const auto expectShown = [&](const char *step) {
        SCOPED_TRACE(step);
        const auto [direct, grabbed] = shownTwice(*viewer);
        // Hiding the areas for the picture alone lets the painter drop what it kept:
        // paint once more, so that the next step meets frames kept from this one.
        const QImage expected = expectedView(*viewer, areas);
        shownTwice(*viewer);
        EXPECT_EQ(direct, expected);
        EXPECT_EQ(grabbed, expected);
    };
    mark(QPoint(10, 10), QPoint(60, 40));
    ASSERT_EQ(areas.Count(), 1);
    expectShown("marked");
    mark(QPoint(40, 30), QPoint(90, 70));
    ASSERT_EQ(areas.Count(), 1);
    expectShown("added to");
    window->EditUndo2->trigger();
    EXPECT_EQ(areas.GetItem(0).GetAreaRect(), QRect(10, 10, 50, 30));
    expectShown("undone");
    window->EditRedo1->trigger();
    expectShown("redone");
    useTool(tiZoomIn);
    QTest::mouseClick(viewer, Qt::LeftButton, {}, QPoint(50, 40));
    EXPECT_EQ(viewer->zoom(), 200.0);
    expectShown("zoomed in");
    window->tsEdit->setCurrentIndex(TfrmImage::emColorize);
    window->tsEdit->setCurrentIndex(TfrmImage::emPrepare);
    mark(QPoint(100, 100), QPoint(130, 120));
    expectShown("added at 200 %");
    window->EditUndo2->trigger();
    expectShown("undone at 200 %");
    EXPECT_TRUE(ui->messages.empty());
}

// While the move tool drags an area, the viewer shows the area's one-pixel edge moved
// with the pointer, in white and black dots, over what it showed before the press;
// scrolled and zoomed in, the part of a large jagged area that is in view.
TEST_F(MainWindowUndoTest, TheMoveToolShowsTheDraggedEdgeWhereThePointerIs)
{
    openPicture(textured(600, 400));
    TImageViewer *viewer = window->imgvMain;
    struct Case
    {
        const char *name;
        double zoom;
        QPoint scroll;
        QPoint from, to;
    };
    const Case cases[] = {
        {"at 100 %", 100, {0, 0}, {30, 20}, {95, 70}},
        {"zoomed in and scrolled", 300, {250, 140}, {60, 50}, {20, 10}},
    };
    mark(QPoint(10, 10), QPoint(60, 40));
    // Holes and bays, so that the edge runs inside as well.
    TQORArea &area = window->FQORAreas->GetItem(0);
    QRegion jagged = QRegion(5, 5, 300, 200);
    for (int k = 0; k < 40; ++k)
        jagged -= QRegion((k * 37) % 290 + 7, (k * 53) % 190 + 7, 3 + k % 5, 2 + k % 4);
    area.BuildArea(jagged, true);
    useTool(tiMove);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        viewer->SetZoom(c.zoom);
        viewer->horizontalScrollBar()->setValue(c.scroll.x());
        viewer->verticalScrollBar()->setValue(c.scroll.y());
        const QRect client = viewer->CalculateClientRect();
        const QImage before = shownTwice(*viewer).first;
        QTest::mousePress(viewer, Qt::LeftButton, {}, c.from);
        QTest::mouseMove(viewer, (c.from + c.to) / 2);
        QTest::mouseMove(viewer, c.to);
        const auto [direct, grabbed] = shownTwice(*viewer);
        QImage expected = before;
        area.CalcDisplayRgn(viewer->GetOffsetX(), viewer->GetOffsetY(), viewer->zoom());
        const QRegion edge =
            TAreaPainter::FrameRegion(area.displayRegion()).translated(c.to - c.from) & client;
        ASSERT_FALSE(edge.isEmpty());
        QPainter p(&expected);
        p.translate(-client.topLeft());
        p.setClipRegion(edge);
        p.fillRect(edge.boundingRect(), QBrush(Qt::white));
        p.fillRect(edge.boundingRect(), QBrush(Qt::black, Qt::Dense4Pattern));
        p.end();
        EXPECT_EQ(direct, expected);
        EXPECT_EQ(grabbed, expected);
        QTest::mouseRelease(viewer, Qt::LeftButton, {}, c.to);
        window->EditUndo2->trigger();
        ASSERT_EQ(area.region(), jagged);
    }
    EXPECT_TRUE(ui->messages.empty());
}

TEST_F(MainWindowUndoTest, TheLimitKeepsTheNewestSteps)
{
    Options->UndoLimit = 1;
    openPicture(filled(200, 150, qRgb(128, 128, 128)));
    mark(QPoint(10, 10), QPoint(60, 40));
    mark(QPoint(70, 10), QPoint(90, 40));
    EXPECT_EQ(window->UndoManager().Count(), 1);
    window->EditUndo2->trigger();
    // The second mark is undone; the first, no longer in the list, stays.
    EXPECT_EQ(window->FQORAreas->GetItem(0).GetAreaRect(), QRect(10, 10, 50, 30));
    EXPECT_FALSE(window->UndoManager().CanUndo());
}

TEST_F(MainWindowUndoTest, TheHandScrollsUpToTheScrollBarsMaximum)
{
    openPicture(filled(2000, 1500, qRgb(128, 128, 128)));
    window->imgvMain->SetZoom(100.0);
    useTool(tiHand);
    QScrollBar *bar = window->imgvMain->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 100);
    bar->setValue(bar->maximum() - 5);
    drag(QPoint(300, 200), QPoint(295, 200));
    EXPECT_EQ(bar->value(), bar->maximum());
    // Overshooting stops at the end instead of being dropped.
    bar->setValue(bar->maximum() - 5);
    drag(QPoint(300, 200), QPoint(280, 200));
    EXPECT_EQ(bar->value(), bar->maximum());
    drag(QPoint(100, 200), QPoint(140, 200));
    EXPECT_EQ(bar->value(), bar->maximum() - 40);
}

TEST_F(MainWindowUndoTest, AZoomClickStepsAndCentresAltStepsOutAndAMarqueeFills)
{
    openPicture(filled(2000, 1500, qRgb(128, 128, 128)));
    TImageViewer *viewer = window->imgvMain;
    viewer->SetZoom(100.0);
    viewer->horizontalScrollBar()->setValue(0);
    viewer->verticalScrollBar()->setValue(0);
    useTool(tiZoomIn);
    QTest::mouseClick(viewer, Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_EQ(viewer->zoom(), 200.0);
    const QSize client = viewer->CalculateClientRect().size();
    EXPECT_EQ(viewer->horizontalScrollBar()->value(),
              std::clamp(800 - client.width() / 2, 0, viewer->horizontalScrollBar()->maximum()));
    EXPECT_EQ(viewer->verticalScrollBar()->value(),
              std::clamp(600 - client.height() / 2, 0, viewer->verticalScrollBar()->maximum()));
    EXPECT_EQ(zoomBox(), QStringLiteral("200%"));

    viewer->SetZoom(100.0);
    QTest::mouseClick(viewer, Qt::LeftButton, Qt::AltModifier, QPoint(400, 300));
    EXPECT_EQ(zoomBox(), QStringLiteral("75%"));

    // 10 x 10 is a click; 20 x 10 zooms so that the marquee fills the view.
    viewer->SetZoom(100.0);
    drag(QPoint(100, 100), QPoint(110, 110));
    EXPECT_EQ(viewer->zoom(), 200.0);
    viewer->SetZoom(100.0);
    viewer->horizontalScrollBar()->setValue(0);
    viewer->verticalScrollBar()->setValue(0);
    drag(QPoint(100, 100), QPoint(120, 110));
    const double fill = std::clamp(100.0 / std::max(10.0 / client.height(), 20.0 / client.width()), 1.0, 1600.0);
    EXPECT_DOUBLE_EQ(viewer->zoom(), fill);
}

// A grey wall with dark specks scattered over it: the wand's area on it is jagged.
QImage speckledWall(int w, int h)
{
    QImage picture(w, h, QImage::Format_RGB32);
    std::uint32_t seed = 12345;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            picture.setPixel(x, y, (seed >> 24) % 4 == 0 ? qRgb(30, 30, 30) : qRgb(128, 128, 128));
        }
    }
    picture.setPixel(140, 100, qRgb(128, 128, 128));
    return picture;
}

// The redo of a wand's area gives what the click gave: the same rectangles and region,
// the area selected under its name, and the same view, at a zoom below 100 % as the
// fitted view of a photograph has, and at 300 %; each time again.
TEST_F(MainWindowUndoTest, TheRedoOfAWandAreaGivesWhatTheClickGave)
{
    openPicture(speckledWall(300, 200));
    TImageViewer *viewer = window->imgvMain;
    TQORAreas &areas = *window->FQORAreas;
    for (const double zoom : {50.0, 300.0}) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom);
        while (areas.Count() > 0)
            areas.Delete(0);
        window->UndoManager().Clear();
        viewer->SetZoom(zoom);
        useTool(tiMagicWand);
        // On picture pixel (140, 100), kept grey.
        viewer->ScrollTo(0, 0);
        const QPoint at = viewer->ImageToWorkspace(QPoint(140, 100));
        QTest::mouseClick(viewer, Qt::LeftButton, {}, at);
        QTRY_COMPARE_WITH_TIMEOUT(areas.Count(), qsizetype(1), 20000);
        window->UpdateActions();
        ASSERT_TRUE(window->EditUndo2->isEnabled());
        const TRectCollection rects = areas.GetItem(0).GetRectangles();
        const QRegion region = areas.GetItem(0).region();
        const QString name = areas.GetItem(0).GetChannelName();
        ASSERT_GT(region.rectCount(), 20);
        const auto clicked = shownTwice(*viewer);
        EXPECT_EQ(clicked.first, expectedView(*viewer, areas));
        shownTwice(*viewer);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            window->EditUndo2->trigger();
            ASSERT_EQ(areas.Count(), 0);
            shownTwice(*viewer);
            window->UpdateActions();
            window->EditRedo1->trigger();
            ASSERT_EQ(areas.Count(), 1);
            const TQORArea &again = areas.GetItem(0);
            EXPECT_TRUE(again.GetRectangles() == rects);
            EXPECT_EQ(again.region(), region);
            EXPECT_EQ(again.GetChannelName(), name);
            EXPECT_TRUE(again.GetSelected());
            const auto [direct, grabbed] = shownTwice(*viewer);
            EXPECT_EQ(direct, clicked.first);
            EXPECT_EQ(grabbed, clicked.second);
            window->UpdateActions();
        }
    }
    EXPECT_TRUE(ui->messages.empty());
}

TEST_F(MainWindowUndoTest, TheZoomBoxShowsTheZoomWithUpToTwoDecimals)
{
    openPicture(filled(200, 150, qRgb(128, 128, 128)));
    TZoomToolBar &bar = frmToolToolBars->tbZoom;
    ApplyZoom(*window, bar, 12.5);
    EXPECT_EQ(zoomBox(), QStringLiteral("12.5%"));
    ApplyZoom(*window, bar, 33.333);
    EXPECT_EQ(zoomBox(), QStringLiteral("33.33%"));
    EXPECT_EQ(window->imgvMain->zoom(), 33.333);
}

TEST_F(MainWindowUndoTest, TheMoveToolStopsAtTheRightEdgeCopiesWithCtrlAndUndoes)
{
    openPicture(filled(100, 80, qRgb(128, 128, 128)));
    window->imgvMain->SetZoom(100.0);
    TQORArea &area = window->AddArea(nullptr);
    area.BuildArea(QRegion(10, 10, 10, 10), true);
    window->SelectArea(&area);
    useTool(tiMove);

    drag(QPoint(15, 15), QPoint(515, 15));
    ASSERT_EQ(area.GetRectangles().Count(), 1);
    EXPECT_EQ(area.GetRectangles().GetItem(0).rect(), (tw::ExclusiveRect{98, 10, 108, 20}));
    window->EditUndo2->trigger();
    EXPECT_EQ(area.GetRectangles().GetItem(0).rect(), (tw::ExclusiveRect{10, 10, 20, 20}));

    drag(QPoint(15, 15), QPoint(20, 15), Qt::ControlModifier);
    EXPECT_EQ(area.GetRectangles().rects(), (std::vector<tw::ExclusiveRect>{{10, 10, 25, 20}}));
    EXPECT_EQ(area.GetRectangles().CalculateArea(), 150);
    window->EditUndo2->trigger();
    EXPECT_EQ(area.GetRectangles().CalculateArea(), 100);
    window->EditRedo1->trigger();
    EXPECT_EQ(area.GetRectangles().CalculateArea(), 150);
}

// A move step holds its offset, not the area's rectangles; an offset clamped at the
// picture's edge is stored as applied, and undo and redo give back each list exactly,
// also for a shape moved off the picture.
TEST_F(MainWindowUndoTest, MoveStepsHoldTheAppliedOffsetAndUndoAndRedoExactly)
{
    openPicture(filled(100, 80, qRgb(128, 128, 128)));
    window->imgvMain->SetZoom(100.0);
    TQORArea &area = window->AddArea(nullptr);
    // A comb of 12 teeth and its back: many rectangles.
    QRegion comb(0, 30, 48, 4);
    for (int tooth = 0; tooth < 12; ++tooth)
        comb += QRegion(tooth * 4, 10, 2, 20);
    area.BuildArea(comb, true);
    window->SelectArea(&area);
    useTool(tiMove);
    const int steps = window->UndoManager().Count();

    struct Row
    {
        QPoint from, to;
        QPoint applied;
    };
    const Row rows[] = {
        {{15, 15}, {515, 15}, {98, 0}},     // clamped: the left edge stops at width - 2
        {{400, 15}, {100, 15}, {-300, 0}},  // off the picture to the left: no limit there
        {{300, 15}, {300, 515}, {0, 68}},   // clamped: the top stops at height - 2
        {{300, 300}, {507, 299}, {207, -1}}, // back onto the picture
    };
    std::vector<TRectCollection> lists{area.GetRectangles()};
    for (const Row &row : rows) {
        drag(row.from, row.to);
        lists.push_back(area.GetRectangles());
        ASSERT_EQ(window->UndoManager().Count(), steps + int(lists.size()) - 1);
        const auto *step = dynamic_cast<const TMoveUndo *>(
            window->UndoManager().GetCommand(window->UndoManager().Caret()));
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->Offset(), row.applied);
        EXPECT_FALSE(step->IsCopy());
        EXPECT_EQ(step->CopiedShape().Count(), 0u);
    }
    EXPECT_EQ(area.GetRectangles().toRegion(), comb.translated(5, 67));

    for (std::size_t i = lists.size() - 1; i > 0; --i) {
        window->EditUndo2->trigger();
        ASSERT_EQ(area.GetRectangles(), lists[i - 1]) << i;
        window->EditRedo1->trigger();
        ASSERT_EQ(area.GetRectangles(), lists[i]) << i;
        window->EditUndo2->trigger();
    }
    EXPECT_EQ(area.GetRectangles(), lists.front());
    EXPECT_TRUE(ui->messages.empty());
}

// A shape wholly beside the photograph marks nothing, with every selection tool and in
// every combine mode: the wall keeps its shape, no empty area appears and no step is
// recorded. A drag partly outside keeps its part on the photograph.
TEST_F(MainWindowUndoTest, AShapeBesideThePictureChangesNoArea)
{
    openPicture(filled(320, 240, qRgb(128, 128, 128)));
    TImageViewer *viewer = window->imgvMain;
    viewer->SetZoom(100.0);
    ASSERT_GT(viewer->CalculateClientRect().width(), 520);
    ASSERT_GT(viewer->CalculateClientRect().height(), 200);
    TQORArea &wall = window->AddArea(nullptr);
    wall.SetChannelName(QStringLiteral("Wall"));
    wall.BuildArea(QRegion(20, 20, 100, 80), true);
    const TRectCollection shape = wall.GetRectangles();

    // Each tool's way of outlining the patch (400, 50)-(500, 150) right of the picture.
    const std::pair<int, std::function<void()>> tools[] = {
        {tiRectangle, [&] { drag(QPoint(400, 50), QPoint(500, 150)); }},
        {tiEllipse, [&] { drag(QPoint(400, 50), QPoint(500, 150)); }},
        {tiPolygon,
         [&] {
             QTest::mouseClick(viewer, Qt::LeftButton, {}, QPoint(400, 50));
             QTest::mouseClick(viewer, Qt::LeftButton, {}, QPoint(500, 50));
             QTest::mouseDClick(viewer, Qt::LeftButton, {}, QPoint(450, 150));
         }},
        {tiFreehand,
         [&] {
             QTest::mousePress(viewer, Qt::LeftButton, {}, QPoint(400, 50));
             QTest::mouseMove(viewer, QPoint(500, 50));
             QTest::mouseMove(viewer, QPoint(450, 150));
             QTest::mouseRelease(viewer, Qt::LeftButton, {}, QPoint(450, 150));
         }},
        {tiMagicWand, [&] { QTest::mouseClick(viewer, Qt::LeftButton, {}, QPoint(450, 100)); }},
    };
    const std::pair<int, bool> modes[] = {
        {scmNew, true}, {scmIntersect, true}, {scmAdd, false}, {scmNew, false}, {scmSubtract, true}};
    for (const auto &[tool, outline] : tools) {
        useTool(tool);
        for (const auto &[mode, wallSelected] : modes) {
            SCOPED_TRACE(testing::Message() << "tool " << tool << ", mode " << mode << ", wall selected "
                                            << wallSelected);
            SelectionCombineMode = mode;
            window->SelectArea(wallSelected ? &wall : nullptr);
            outline();
            ASSERT_EQ(window->FQORAreas->Count(), 1);
            EXPECT_EQ(wall.GetRectangles(), shape);
            EXPECT_EQ(window->UndoManager().Count(), 0);
        }
    }

    // Partly outside: the part on the picture replaces the wall's shape.
    useTool(tiRectangle);
    SelectionCombineMode = scmNew;
    window->SelectArea(&wall);
    drag(QPoint(300, 200), QPoint(400, 300));
    EXPECT_EQ(wall.region(), QRegion(300, 200, 20, 40));
    EXPECT_EQ(window->UndoManager().Count(), 1);
    SelectionCombineMode = scmAdd;
    EXPECT_TRUE(ui->messages.empty());
}

} // namespace
