/*
 * Tests TColorSelector, a grid of up to six rows, one for each base colour, whose cells step
 * through a chosen variation such as tone, tint, shade or cold. It also tests the
 * ColorSelectorMath functions behind the grid. CellColor gives a cell's colour, and CellAt maps a
 * point to a cell 13 pixels wide and 20 tall. Picking moves an inverted frame and sets the
 * selected colour, and SetToNearestColor switches the shown variation by colour distance.
 */
#include "ColorSelector.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

using namespace ColorSelectorMath;

namespace {

constexpr TColor rgb(int r, int g, int b)
{
    return TColor::fromRgb(r, g, b);
}

const TColor kRed = rgb(255, 0, 0);

} // namespace

TEST(ColorSelectorMath, CellColoursGrowToTheBaseSaturation)
{
    // Tone rises from a pale cell at column 0 to the base colour itself at column 18.
    EXPECT_EQ(CellColor(kRed, TColorSelector::Tone, 0), rgb(255, 242, 242));
    EXPECT_EQ(CellColor(kRed, TColorSelector::Tone, 18), kRed);
    EXPECT_EQ(CellColor(kRed, TColorSelector::Tint, 18), rgb(255, 128, 128)); // 127 each, value 100
    // A white base in shade: every cell the same grey, halved to 127 before conversion.
    for (int j = 0; j < TColorSelector::kColumns; ++j)
        EXPECT_EQ(CellColor(rgb(255, 255, 255), TColorSelector::Shade, j), rgb(128, 128, 128)) << j;
    // A point on a grid line belongs to the next cell; x = 247 = 19 × 13 lies past the last
    // column, and y = 40 is row 2, which doesn't exist when there are only 2 rows.
    EXPECT_EQ(CellAt(QPoint(12, 19), 1), QPoint(0, 0));
    EXPECT_EQ(CellAt(QPoint(13, 20), 2), QPoint(1, 1));
    EXPECT_EQ(CellAt(QPoint(247, 0), 6), QPoint(-1, -1));
    EXPECT_EQ(CellAt(QPoint(5, 40), 2), QPoint(-1, -1));
}

TEST(ColorSelector, NewBaseColourSelectsTheFirstCell)
{
    TColorSelector selector;
    ASSERT_TRUE(selector.SetCount(6));
    ASSERT_TRUE(selector.SetColor(kRed, 0));
    EXPECT_EQ(selector.PickedPoint(), QPoint(1, 1));
    selector.DrawColorPicker();
    EXPECT_EQ(selector.GetSelectedColor(), rgb(255, 242, 242));
    const QImage &picture = selector.Picture();
    EXPECT_EQ(picture.pixel(6, 10), qRgb(255, 242, 242));
    EXPECT_EQ(picture.pixel(280, 10), qRgb(255, 242, 242)); // the swatch
    // The inverted frame from (0, 0) to (13, 20).
    EXPECT_EQ(picture.pixel(0, 5), qRgb(0, 13, 13));
    // At (13, 20) the frame covers cell (1, 1), in a row with no colour set, so it inverts the
    // default TColor's cell.
    EXPECT_EQ(picture.pixel(13, 20), ~CellColor(TColor{}, 0, 1).toQRgb() | 0xFF000000u);
}

TEST(ColorSelector, APickOnAGridLineSelectsThatCell)
{
    TColorSelector selector;
    selector.SetCount(2);
    selector.SetColor(kRed, 0);
    selector.SetColor(rgb(0, 0, 255), 1);
    selector.DrawColorPicker();
    QTest::mouseClick(&selector, Qt::LeftButton, {}, QPoint(13, 20));
    EXPECT_EQ(selector.GetSelectedColor(), CellColor(rgb(0, 0, 255), TColorSelector::Tone, 1));
    // The frame's corners are inclusive, so it shares its lines with the neighbouring cells.
    EXPECT_EQ(selector.Frame(), QRect(QPoint(13, 20), QPoint(26, 40)));
}

TEST(ColorSelector, RefusesCountsAndRowsItCannotShowAndPicksOutsideTheRows)
{
    TColorSelector selector;
    // Counts above 6 or below 0 and rows outside 0..5 are refused and change nothing.
    EXPECT_FALSE(selector.SetCount(7));
    EXPECT_FALSE(selector.SetCount(-1));
    EXPECT_FALSE(selector.SetColor(kRed, 6));
    EXPECT_FALSE(selector.SetColor(kRed, -1));
    EXPECT_EQ(selector.GetCount(), 0);
    selector.SetCount(1);
    selector.SetColor(kRed, 0);
    selector.DrawColorPicker();
    const TColor before = selector.GetSelectedColor();
    const QRect frame = selector.Frame();
    // (5, 25) lies in row 1, which is unused with one row; (250, 5) lies past the last column.
    for (QPoint p : {QPoint(5, 25), QPoint(250, 5)}) {
        QTest::mouseClick(&selector, Qt::LeftButton, {}, p);
        EXPECT_EQ(selector.GetSelectedColor(), before);
        EXPECT_EQ(selector.Frame(), frame);
    }
}

TEST(ColorSelector, NearestColourShowsItsVariationKeepingThePick)
{
    TColorSelector selector;
    selector.SetCount(1);
    selector.SetColor(kRed, 0);
    selector.DrawColorPicker();
    const TColor picked = selector.GetSelectedColor();
    const TColor target = CellColor(kRed, TColorSelector::Cold, 7);
    EXPECT_EQ(selector.SetToNearestColor(target), TColorSelector::Cold);
    EXPECT_EQ(selector.Variation(), TColorSelector::Cold);
    // Column 7 starts at 7 × 13 = 91; the frame moves there, but the selected colour and the pick
    // point stay.
    EXPECT_EQ(selector.Frame(), QRect(QPoint(91, 0), QPoint(104, 20)));
    EXPECT_EQ(selector.GetSelectedColor(), picked);
    EXPECT_EQ(selector.PickedPoint(), QPoint(1, 1));
    // Equidistant: red itself is the last tone cell and the last warm cell; tone is first.
    EXPECT_EQ(selector.SetToNearestColor(kRed), TColorSelector::Tone);
    // Here the distance is straight-line over the channels: √(3² + 4²) = 5.
    EXPECT_DOUBLE_EQ(TColorSelector::GetDeltaE(rgb(0, 0, 0), rgb(3, 4, 0)), 5.0);
}

TEST(ColorSelector, PressesChangeAndReleaseEnds)
{
    TColorSelector selector;
    selector.SetCount(1);
    selector.SetColor(kRed, 0);
    QSignalSpy changed(&selector, &TColorSelector::changed);
    QSignalSpy ended(&selector, &TColorSelector::endChanged);
    QTest::mousePress(&selector, Qt::LeftButton, {}, QPoint(30, 5));
    QTest::mouseMove(&selector, QPoint(240, 5));
    // x = 240 is column 18, the base red itself; the press and the move each emit changed, and
    // only the release emits endChanged.
    EXPECT_EQ(selector.GetSelectedColor(), kRed);
    EXPECT_EQ(ended.count(), 0);
    QTest::mouseRelease(&selector, Qt::LeftButton, {}, QPoint(240, 5));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(ended.count(), 1);
}
