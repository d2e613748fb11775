#include "MainWindowFixture.h"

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
