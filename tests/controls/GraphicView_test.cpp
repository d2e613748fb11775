/*
 * Checks the item view's layout math and its widget behaviour. LayoutFor, ItemRect and IndexAt are
 * tested as free functions over item counts and sizes. TGraphicView is driven by synthetic mouse
 * events on its viewport and inspected through its Render image, its scroll-bar policies and its
 * selection queries. The fill helper adds items between BeginUpdate and EndUpdate, and rowPoint
 * relies on text-style rows being 19 pixels high with no scrolling. In the drag test, the
 * start-drag handler creates the payload and the runner takes ownership of it.
 */
#include "ConvertError.h"
#include "DragColorObject.h"
#include "GraphicView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace GraphicViewMath;

namespace {

void fill(TGraphicView &view, int count)
{
    // Caption i is "Item i"; later checks compare against these texts, e.g. GetItem(1) after
    // Assign reads "Item 0".
    view.Items().BeginUpdate();
    for (int i = 0; i < count; ++i)
        view.Items().Add().SetCaption(QStringLiteral("Item %1").arg(i));
    view.Items().EndUpdate();
}

// The middle of item i's row in viewport coordinates (text style, no scrolling).
QPoint rowPoint(int i)
{
    // Rows are 19 pixels high, so 9 is a row's middle: row 2 spans y 38 to 56 and gives (20, 47).
    return {20, i * 19 + 9};
}

} // namespace

TEST(GraphicViewMath, LayoutsByStyle)
{
    struct Case
    {
        TDisplayStyle style;
        qsizetype n;
        QSize client;
        int caption;
        QSize content;
        int columns;
        bool hBar, vBar;
    };
    // Scroll-bar extent passed to LayoutFor; a vertical bar takes it from the width, so a client
    // width of 100 leaves 84.
    const int bar = 16;
    // Small thumbnails use 32-pixel cells: 84 / 32 gives 2 columns and 9 items fill 5 rows, 160
    // high. In a 20-wide client a single 32 column needs a horizontal bar. Large thumbnails use
    // 64: 140 holds 2 columns, and 5 items make 3 rows, 192, which is under 200.
    for (const Case &c : {
             // Text rows are 19 high: 3 rows make 57 and fit in 80, while 10 make 190, which needs
             // a vertical bar and leaves 84 of width. A 150-wide caption exceeds 100 and needs a
             // horizontal bar instead. Small-list rows are also 19 (4 make 76), and large-list
             // rows are 33 (3 make 99).
             Case{dsText, 3, {100, 80}, 50, {100, 57}, 1, false, false},
             Case{dsText, 10, {100, 80}, 50, {84, 190}, 1, false, true},
             Case{dsText, 2, {100, 80}, 150, {150, 38}, 1, true, false},
             Case{dsSmallList, 4, {100, 80}, 0, {100, 76}, 1, false, false},
             Case{dsLargeList, 3, {100, 80}, 0, {84, 99}, 1, false, true},
             Case{dsLargeThumbnails, 5, {140, 200}, 0, {140, 192}, 2, false, false},
             Case{dsSmallThumbnails, 9, {100, 80}, 0, {84, 160}, 2, false, true},
             Case{dsSmallThumbnails, 2, {20, 80}, 0, {32, 64}, 1, true, false},
             Case{dsText, 0, {100, 80}, 0, {100, 0}, 1, false, false},
         }) {
        const Layout l = LayoutFor(c.style, c.n, c.client, c.caption, bar);
        EXPECT_EQ(l.content, c.content) << c.style << " n " << c.n;
        EXPECT_EQ(l.columns, c.columns) << c.style << " n " << c.n;
        EXPECT_EQ(l.horizontalBar, c.hBar) << c.style << " n " << c.n;
        EXPECT_EQ(l.verticalBar, c.vBar) << c.style << " n " << c.n;
    }
    // Index 3 with 2 columns lands at row 1, column 1, so its 64-pixel cell starts at (64, 64). A
    // large-list row is 33 high, so row 2 starts at 66 and spans the given width.
    EXPECT_EQ(ItemRect(dsLargeThumbnails, 3, 2, 140), QRect(64, 64, 64, 64));
    EXPECT_EQ(ItemRect(dsLargeList, 2, 1, 90), QRect(0, 66, 90, 33));
    // x 70 gives column 70 / 32 = 2, one past the last of 2 columns.
    EXPECT_EQ(IndexAt(dsSmallThumbnails, 9, 2, 84, QPoint(70, 40)), -1); // beyond the columns
    // (40, 40) is column 1, row 1, so the index is 1 * 2 + 1 = 3.
    EXPECT_EQ(IndexAt(dsSmallThumbnails, 9, 2, 84, QPoint(40, 40)), 3);
    EXPECT_EQ(IndexAt(dsSmallThumbnails, 9, 2, 84, QPoint(10, 140)), 8);
    // Row 4, column 1 would be index 9, but with 9 items only 0 to 8 exist.
    EXPECT_EQ(IndexAt(dsSmallThumbnails, 9, 2, 84, QPoint(40, 140)), -1); // past the last item
}

TEST(GraphicView, EmptyViewShowsOnlyTheBackground)
{
    TGraphicView view;
    EXPECT_EQ(view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // With no items, the rendered image shows the palette's Button colour at its corners and
    // middle.
    const QImage image = view.Render();
    const QRgb face = view.palette().color(QPalette::Button).rgb();
    for (QPoint p : {QPoint(0, 0), QPoint(50, 40), QPoint(image.width() - 1, image.height() - 1)})
        EXPECT_EQ(image.pixel(p), face);
}

TEST(GraphicView, RowsShowSelectionAndTheirWhiteLine)
{
    TGraphicView view;
    fill(view, 3);
    view.SetSelected(&view.Items().GetItem(1));
    const QImage image = view.Render();
    // Row 1 starts at y 19, so y 20 lies inside the selected row. y 18 is the last pixel line of
    // row 0, which is expected to be white.
    EXPECT_EQ(image.pixel(100, 19 + 1), view.palette().color(QPalette::Highlight).rgb());
    EXPECT_EQ(image.pixel(100, 1), view.palette().color(QPalette::Button).rgb());
    EXPECT_EQ(image.pixel(100, 18), qRgb(255, 255, 255));

    // In small thumbnails the 4 by 4 green bitmap is expected to fill the middle of the first
    // 32-pixel cell, with black at its right and bottom edges, x or y 31.
    view.SetStyle(dsSmallThumbnails);
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    view.Items().GetItem(0).SetBitmap(picture);
    const QImage thumbs = view.Render();
    EXPECT_EQ(thumbs.pixel(15, 15), qRgb(10, 200, 30));
    EXPECT_EQ(thumbs.pixel(31, 10), qRgb(0, 0, 0));
    EXPECT_EQ(thumbs.pixel(10, 31), qRgb(0, 0, 0));
}

TEST(GraphicView, SelectionByPointer)
{
    TGraphicView view;
    fill(view, 4);
    view.SetMultiSelect(true);
    auto &items = view.Items();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rowPoint(0));
    // Ctrl toggles one item and leaves the others, so items 0 and 2 are both selected and walking
    // from 0 reaches 2.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(2));
    EXPECT_TRUE(items.GetItem(0).Selected());
    EXPECT_TRUE(items.GetItem(2).Selected());
    EXPECT_EQ(view.GetNextSelectedItem(&items.GetItem(0)), &items.GetItem(2));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(0));
    EXPECT_FALSE(items.GetItem(0).Selected());
    // With item 0 toggled off, GetSelected reports the first item still selected, item 2.
    EXPECT_EQ(view.GetSelected(), &items.GetItem(2));
    // Adds item 3, so the plain click below has another selected item to drop.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(3));
    // A plain click on the first selected item reduces the selection to it.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rowPoint(2));
    EXPECT_EQ(view.GetSelected(), &items.GetItem(2));
    EXPECT_EQ(view.GetNextSelectedItem(&items.GetItem(2)), nullptr);
    // Empty space clears; a right press selects.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(20, 4 * 19 + 5));
    EXPECT_EQ(view.GetSelected(), nullptr);
    // A right-button press selects the row under it, just as a left click would.
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, rowPoint(1));
    EXPECT_EQ(view.GetSelected(), &items.GetItem(1));
    // A double click only reports.
    // A double click only reports: the selection is what its first press made.
    QSignalSpy dbl(&view, &TGraphicView::doubleClicked);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rowPoint(3));
    // The Ctrl on the double click must not toggle item 3 off; doubleClicked fires once.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(3));
    EXPECT_EQ(dbl.count(), 1);
    EXPECT_EQ(view.GetSelected(), &items.GetItem(3));
    EXPECT_TRUE(items.GetItem(3).Selected());
}

TEST(GraphicView, DragStartsOnlyBeyondTheThresholdWithAPayload)
{
    TGraphicView view;
    fill(view, 4);
    view.SetDragMode(TGraphicView::dmAutomatic);
    int runs = 0;
    // The runner receives ownership of the payload and frees it; runs counts the drags that
    // started.
    view.SetDragRunner([&runs](TDragColorObject *payload) {
        ++runs;
        delete payload;
    });
    const int t = QApplication::startDragDistance();
    // Keeps the first move, to 17 + t - 1, at most y 34, so it stays within row 0 or row 1.
    ASSERT_LT(t, 19);
    // Within the threshold the selection follows the pointer.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(20, 17));
    QTest::mouseMove(view.viewport(), QPoint(20, 17 + t - 1));
    // For example, t 10 gives y 26, so item 1 becomes selected.
    EXPECT_EQ(view.GetSelected(), &view.Items().GetItem((17 + t - 1) / 19));
    // Beyond it without a handler: no drag.
    QTest::mouseMove(view.viewport(), QPoint(20, 17 + t + 30));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(20, 17 + t + 30));
    // No OnStartDrag handler is set yet, so there is no payload and the runner is not called.
    EXPECT_EQ(runs, 0);

    // The handler builds a payload from the selected item's caption; returning it lets the drag
    // start.
    view.SetOnStartDrag([](TGraphicView &v) {
        auto *payload = new TDragColorObject;
        payload->AddColor(v.GetSelected()->Caption(), QString(), QString());
        return payload;
    });
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, rowPoint(0));
    // These moves are horizontal and stay in row 0, so only the distance can start the drag.
    QTest::mouseMove(view.viewport(), rowPoint(0) + QPoint(t + 1, 0));
    QTest::mouseMove(view.viewport(), rowPoint(0) + QPoint(t + 5, 0));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, rowPoint(0) + QPoint(t + 5, 0));
    EXPECT_EQ(runs, 1);

    // In manual mode, a move of two rows only moves the selection and no drag runs.
    view.SetDragMode(TGraphicView::dmManual);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, rowPoint(0));
    QTest::mouseMove(view.viewport(), rowPoint(2));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, rowPoint(2));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(view.GetSelected(), &view.Items().GetItem(2));
}

TEST(GraphicView, ThirtyTwoThousandItemsPaintTheVisiblePartOnly)
{
    TGraphicView view;
    fill(view, 32767);
    // 32767 rows of 19 pixels give 622573 pixels of content, so the vertical bar is always on.
    EXPECT_EQ(view.ContentSize().height(), 32767 * 19);
    EXPECT_EQ(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    const QSize shown = view.ShownSize();
    // With the bar at its maximum, the last shown pixel line belongs to the last item, index
    // 32766.
    EXPECT_EQ(view.GetItemAt(5, shown.height() - 1), &view.Items().GetItem(32766));
    // The visible part is what a whole buffer would show there.
    const QRect part(0, 190 + 7, view.ContentSize().width(), shown.height());
    // Renders content from y 190 to 390 in one image, then only the shown-height band starting at
    // y 197. The band must equal the big image cropped at offset 7, so painting a part depends
    // only on its content rectangle.
    const QImage big = GraphicViewMath::Render(view.Items(), dsText, 1, view.ContentSize().width(),
                                               QRect(0, 190, view.ContentSize().width(), 200), view.palette(),
                                               view.font());
    const QImage visible = GraphicViewMath::Render(view.Items(), dsText, 1, view.ContentSize().width(), part,
                                                   view.palette(), view.font());
    EXPECT_EQ(visible, big.copy(QRect(QPoint(0, 7), part.size())));
}

TEST(GraphicView, ItemsCopyOnlyFromItems)
{
    TGraphicView view;
    fill(view, 2);
    TGraphicItem &a = view.Items().GetItem(0);
    a.SetTag(5);
    // Assign copies the caption but not the tag: item 1 reads "Item 0" and keeps tag 0.
    view.Items().GetItem(1).Assign(a);
    EXPECT_EQ(view.Items().GetItem(1).Caption(), QStringLiteral("Item 0"));
    EXPECT_EQ(view.Items().GetItem(1).Tag(), 0);
    QTimer timer;
    try {
        // Assigning from a QObject that is not an item throws EConvertError naming both classes.
        a.Assign(&timer);
        FAIL() << "no error";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot assign QTimer to TGraphicItem."));
    }
    // Inserting at 1 shifts the former item 1, now captioned "Item 0", to index 2.
    TGraphicItem &inserted = view.Items().Insert(1);
    EXPECT_EQ(inserted.Index(), 1);
    EXPECT_EQ(view.Items().GetItem(2).Caption(), QStringLiteral("Item 0"));
}
