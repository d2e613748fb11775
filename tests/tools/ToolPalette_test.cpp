#include "FakePictureHost.h"
#include "SelectionTool.h"
#include "TabHostForm.h"
#include "frmToolToolBars.h"
#include "ToolWindowTitleBar.h"
#include "toolWndTools.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>
#include <vector>

namespace {

class ToolPaletteTest : public ::testing::Test
{
protected:
    void SetUp() override { SelectionCombineMode = scmAdd; }
    void TearDown() override { SelectionCombineMode = scmAdd; }

    // The bars that are not hidden (their holder is never shown, so isVisible cannot tell).
    QStringList shownBars() const
    {
        QStringList names;
        for (const QToolBar *bar : toolBars.findChildren<QToolBar *>()) {
            if (!bar->isHidden())
                names << bar->objectName();
        }
        return names;
    }
    QList<int> pressedButtons() const
    {
        QList<int> pressed;
        for (int i = 0; i < DrawingToolCount; ++i) {
            if (palette.ToolButton(i) && palette.ToolButton(i)->isChecked())
                pressed << i;
        }
        return pressed;
    }

    FakePictureHost host;
    TfrmToolToolBars toolBars;
    TtoolWndTools palette{nullptr, host, toolBars};
};

TEST_F(ToolPaletteTest, StartsWithTheHandAndOneBar)
{
    EXPECT_EQ(palette.objectName(), QStringLiteral("toolWndTools"));
    EXPECT_EQ(palette.HelpContext(), 1122);
    // As wide as its caption needs to show "Toolbox" whole beside its buttons (the
    // layouts' 54 pixels would show only "…").
    palette.show();
    EXPECT_EQ(palette.TitleBar()->ShownCaption(), QStringLiteral("Toolbox"));
    EXPECT_EQ(palette.width(), palette.minimumSizeHint().width());
    palette.hide();
    EXPECT_FALSE(palette.AcceptsClients());
    EXPECT_FALSE(palette.IsDockSite());
    EXPECT_EQ(palette.CurrentToolIndex(), int(tiHand));
    EXPECT_EQ(palette.GetCurrentTool(), palette.Tool(tiHand));
    EXPECT_EQ(pressedButtons(), QList<int>{tiHand});
    EXPECT_EQ(shownBars(), QStringList{QStringLiteral("tbHand")});
    // Every slot holds its tool and button; the hand and the zoom tools navigate.
    for (int i = 0; i < DrawingToolCount; ++i) {
        ASSERT_NE(palette.Tool(i), nullptr) << i;
        EXPECT_NE(palette.ToolButton(i), nullptr) << i;
        EXPECT_EQ(palette.Tool(i)->Navigation(), i == tiHand || i == tiZoomIn || i == tiZoomOut) << i;
    }
    const std::pair<int, int> cursors[] = {{tiHand, 5001}, {tiZoomIn, 5003}, {tiZoomOut, 5004}, {tiMove, 5005}};
    for (const auto &[index, cursor] : cursors)
        EXPECT_EQ(palette.Tool(index)->Cursor(), cursor) << index;
    // The built-in layouts give the palette 148 pixels of height; its buttons fit.
    EXPECT_LE(palette.minimumSizeHint().height(), 148);
    EXPECT_EQ(palette.ToolButton(tiPolygon)->toolTip(), QStringLiteral("Polygon Marquee Tool (P)"));
    EXPECT_EQ(palette.Tool(DrawingToolCount), nullptr);
    EXPECT_EQ(palette.Tool(-1), nullptr);
}

TEST_F(ToolPaletteTest, ShortCutsSelectPlainLettersOnly)
{
    struct Row
    {
        int key;
        TShiftState shift;
        int selected; // -1: refused
    };
    const Row rows[] = {
        {Qt::Key_E, {}, tiEllipse},
        {Qt::Key_M, TShiftStateFlag::ssCtrl, -1},
        {Qt::Key_M, TShiftStateFlag::ssShift, -1},
        {Qt::Key_P, TShiftStateFlag::ssAlt, -1},
        {Qt::Key_P, {}, tiPolygon},
        {Qt::Key_Z, {}, tiZoomIn}, // the first of the two zoom tools
        {Qt::Key_V, {}, tiMove},
        {Qt::Key_W, {}, tiMagicWand},
        {Qt::Key_H, {}, tiHand},
        {Qt::Key_F, {}, tiFreehand},
        {Qt::Key_M, {}, tiRectangle},
    };
    int current = palette.CurrentToolIndex();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.key);
        const bool taken = palette.SelectToolByShortCut(TtoolWndTools::ShortCutOf(row.key, row.shift));
        EXPECT_EQ(taken, row.selected >= 0);
        if (taken)
            current = row.selected;
        EXPECT_EQ(palette.CurrentToolIndex(), current);
        EXPECT_EQ(pressedButtons(), QList<int>{current});
        EXPECT_EQ(shownBars().size(), 1);
        EXPECT_EQ(shownBars().value(0), palette.GetCurrentTool()->GetToolbar()->objectName());
    }
}

TEST_F(ToolPaletteTest, CombineModeIsSharedByEveryBar)
{
    // Chosen on the rectangle's bar, pressed on each bar that shows next.
    toolBars.tbRectSelection.modeButtons[scmSubtract]->trigger();
    EXPECT_EQ(SelectionCombineMode, int(scmSubtract));
    const std::pair<int, const TSelectionToolBar *> tools[] = {
        {tiPolygon, &toolBars.tbPolygonSelection},
        {tiEllipse, &toolBars.tbEllipseSelection},
        {tiFreehand, &toolBars.tbFreehandSelection},
    };
    for (const auto &[index, bar] : tools) {
        palette.AllBtnClick(palette.ToolButton(index));
        EXPECT_EQ(palette.CurrentToolIndex(), index);
        EXPECT_FALSE(bar->bar->isHidden());
        for (int mode = 0; mode < 4; ++mode)
            EXPECT_EQ(bar->modeButtons[std::size_t(mode)]->isChecked(), mode == scmSubtract) << index;
    }
    toolBars.tbFreehandSelection.modeButtons[scmIntersect]->trigger();
    palette.AllBtnClick(palette.ToolButton(tiRectangle));
    EXPECT_TRUE(toolBars.tbRectSelection.modeButtons[scmIntersect]->isChecked());
    EXPECT_EQ(toolBars.tbRectSelection.modeButtons[scmIntersect]->toolTip(), QStringLiteral("Intersect with selection"));
}

TEST_F(ToolPaletteTest, ClickingTheCurrentToolKeepsItAndItsBar)
{
    QToolButton *button = palette.ToolButton(tiRectangle);
    palette.AllBtnClick(button);
    palette.show();
    button->click(); // a checkable button toggles itself up first
    EXPECT_EQ(palette.CurrentToolIndex(), int(tiRectangle));
    EXPECT_TRUE(button->isChecked());
    EXPECT_EQ(shownBars(), QStringList{QStringLiteral("tbRectSelection")});
    palette.ToolButton(tiFreehand)->click();
    EXPECT_EQ(pressedButtons(), QList<int>{tiFreehand});
    EXPECT_EQ(shownBars(), QStringList{QStringLiteral("tbFreehandSelection")});
}

TEST(ToolPaletteLifetime, BarsThatOutliveTheirToolsCallNothing)
{
    SelectionCombineMode = scmAdd;
    FakePictureHost host;
    TfrmToolToolBars toolBars;
    auto palette = std::make_unique<TtoolWndTools>(nullptr, host, toolBars);
    palette.reset();
    // The main window may free the palette before the panel holding a bar.
    toolBars.tbRectSelection.modeButtons[scmSubtract]->trigger();
    toolBars.tbEllipseSelection.cbSelectionStyle->setCurrentIndex(1);
    EXPECT_EQ(SelectionCombineMode, int(scmAdd));
}

// Every button shows a glyph drawn the same way: black lines on a clear 16 x 16
// picture, and no two tools alike. The hand and the move tool once had none.
TEST_F(ToolPaletteTest, EveryToolButtonShowsAGlyphOfItsOwn)
{
    std::vector<QImage> glyphs;
    for (int i = 0; i < DrawingToolCount; ++i) {
        SCOPED_TRACE(i);
        const QIcon icon = palette.ToolButton(i)->icon();
        ASSERT_FALSE(icon.isNull());
        const QImage glyph = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(glyph.size(), QSize(16, 16));
        int dark = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const QRgb pixel = glyph.pixel(x, y);
                if (qAlpha(pixel) > 128 && qGray(pixel) < 64)
                    ++dark;
            }
        }
        // A visible drawing that leaves most of the button clear.
        EXPECT_GE(dark, 12);
        EXPECT_LE(dark, 128);
        EXPECT_EQ(glyph.pixel(0, 15), 0u);
        for (const QImage &other : glyphs)
            EXPECT_NE(glyph, other);
        glyphs.push_back(glyph);
    }
}

// The user drags the palette's corner, floating at the size of the layouts and docked in
// a tab host made smaller, in as far as it goes: every tool button stays whole, apart
// from the others, and takes its own clicks.
TEST_F(ToolPaletteTest, DraggedSmallerEveryButtonStaysWholeApartAndClickable)
{
    const auto dragCornerIn = [](QWidget *frame) {
        const QPoint corner(frame->width() - 1, frame->height() - 1);
        QTest::mousePress(frame, Qt::LeftButton, {}, corner);
        QTest::mouseMove(frame, corner - QPoint(300, 300));
        QTest::mouseRelease(frame, Qt::LeftButton, {}, corner - QPoint(300, 300));
        QCoreApplication::processEvents();
    };
    const auto expectWholeButtons = [this](QWidget *frame) {
        std::vector<QRect> placed;
        for (int i = 0; i < DrawingToolCount; ++i) {
            SCOPED_TRACE(i);
            QToolButton *button = palette.ToolButton(i);
            const QRect r(button->mapTo(frame, QPoint(0, 0)), button->size());
            // What the frame shows of the button: its parents up to the frame cut it off.
            QRect shown = r & frame->rect();
            for (const QWidget *p = button->parentWidget(); p != frame; p = p->parentWidget())
                shown &= QRect(p->mapTo(frame, QPoint(0, 0)), p->size());
            EXPECT_EQ(shown, r);
            for (const QRect &other : placed)
                EXPECT_FALSE(r.intersects(other));
            placed.push_back(r);
            ASSERT_EQ(frame->childAt(r.center()), button);
            QTest::mouseClick(button, Qt::LeftButton, {}, button->mapFrom(frame, r.center()));
            EXPECT_EQ(palette.CurrentToolIndex(), i);
        }
    };

    palette.setGeometry(100, 100, TtoolWndTools::DesignWidth, TtoolWndTools::DesignHeight);
    palette.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&palette));
    QCoreApplication::processEvents();
    {
        SCOPED_TRACE("floating");
        dragCornerIn(&palette);
        EXPECT_EQ(palette.size(), palette.minimumSize());
        expectWholeButtons(&palette);
    }
    {
        SCOPED_TRACE("docked");
        TDockingForm other(nullptr, QStringLiteral("Other"), QSize(120, 90));
        other.setGeometry(300, 100, 120, 90);
        other.show();
        ASSERT_TRUE(TBaseToolWindowForm::DropToolWindow(&palette, &other));
        QPointer<TTabHostForm> host = palette.HostDockSite();
        ASSERT_NE(host, nullptr);
        QTabBar *tabs = host->PageControl1()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        ASSERT_EQ(host->PageControl1()->currentWidget(), &palette);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.data()));
        QCoreApplication::processEvents();
        dragCornerIn(host.data());
        EXPECT_EQ(host->size(), host->minimumSize());
        expectWholeButtons(host.data());
        delete host.data(); // floats both windows out
    }
}

} // namespace
