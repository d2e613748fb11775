/*
 * Tests TZonepicAreaList, a widget that draws one 32-pixel row per bound area into a paint buffer
 * and turns mouse input into signals, selection, an inline code editor, hints and drags. The
 * fixture owns a TQORAreas collection and the list, and binds one list item to each area it adds.
 * Each test goes through the same coordinates: a point inside a row is built in buffer coordinates
 * (row * 32 + y), hit-tested with GetHitTestInfoAt, then clicked after ClientToWidget. What a
 * click does depends on the mode set with SetMode and on the area's locked flag. Tests that send
 * real mouse or key events, or grab the widget, call showList first; pixel tests that read only
 * PaintBuffer do not.
 */
#include "ZonepicAreaList.h"

#include "ColorManager.h"
#include "QORAreas.h"
#include "QORColorModel.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

namespace {

// Turns a colour into its code through TColorManager, with the same true flag that QORtoTColor is
// given elsewhere. The tests rely on the round trip: after SetQOR(codeOf(c)) the area's colour is
// c, which the text colour test asserts before it checks any pixels.
QString codeOf(TColor color)
{
    QString code;
    TColorManager::TColortoQOR(color, code, true);
    return code;
}

// A code the editor's mask lets through that passes the symbol check yet decodes to
// values beyond the code's range.
const QString kUndecodable = QStringLiteral("R3GF-4P4J-EFNM");

// A list of `count` areas named "Wall 0", "Wall 1", ..., bound one row each.
class ZonepicAreaListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Four rows would need 128 pixels, more than the widget's 120, so this size is what keeps
        // the scroll bar hidden in the default fixture.
        list.resize(212, 120); // three rows fit
        fill(3);
    }

    // Clears the items but not the areas: a second fill, as the scroll and large-list tests make,
    // leaves the earlier areas in the collection while the items are bound only to the new ones.
    void fill(int count)
    {
        list.Items().BeginUpdate();
        list.Items().Clear();
        for (int i = 0; i < count; ++i) {
            TQORArea &area = areas.Add();
            area.SetChannelName(QStringLiteral("Wall %1").arg(i));
            list.Items().Add().SetQORArea(&area);
        }
        list.Items().EndUpdate();
    }

    // Mouse, cursor, key and grab checks need a shown, active window; without the wait, QTest
    // events could reach a window that is not yet active.
    void showList()
    {
        list.show();
        list.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
    }

    // Items are looked up by position, so after Move or Delete the same index can name a different
    // item.
    TZonepicItem &item(int i) { return list.Items().GetItem(i); }
    // Dereferences the bound area, so it is only valid for an item that still has one; once its
    // area is deleted an item returns nullptr here.
    TQORArea &area(int i) { return *item(i).GetQORArea(); }

    // A point of row `row` in widget coordinates, from the row's top left in the buffer.
    QPoint at(int row, int x, int y) const { return list.ClientToWidget(QPoint(x, row * 32 + y)); }
    // Inside the code box of row `row`.
    QPoint codeAt(int row) const { return at(row, list.PaintBuffer().width() - 40, 15); }

    // Items hold plain pointers into this collection. Because it is declared before the list, it
    // is destroyed after the list.
    TQORAreas areas;
    TZonepicAreaList list;
};

} // namespace

// Drives one table through every hit kind in each of the three modes, checking both the hit test
// and what a click at the same point does.
TEST_F(ZonepicAreaListTest, ButtonRowCodeAndNowhereByMode)
{
    showList();
    area(2).SetLocked(true);
    // The buffer is as wide as the client only while no scroll bar takes space, so the code box
    // positions below are measured from this width.
    const int width = list.PaintBuffer().width();
    ASSERT_EQ(width, list.ClientRect().width()); // three rows fit: no scroll bar

    // One click: the counts are the expected emissions of each signal. selectedRow -2 means the
    // selection set before the click must stay.
    struct Case
    {
        TVNMode mode;
        int row;
        QPoint point; // in the row
        TZonepicHit hit;
        int visibleClicks, paintClicks, selects;
        int selectedRow; // -1 none, -2 unchanged
        bool editor;
    };
    // b and bLast are the first and last pixels of the button, code and codeLast those of the code
    // box. One pixel outside each, as in the cases at (23, 27) and (width - 2, 15), hits the row
    // instead.
    const QPoint b(3, 7), bLast(22, 26), code(width - 92, 5), codeLast(width - 3, 25), name(40, 15);
    // In Prepare a button click toggles visibility, in Colorize it asks for paint unless the row
    // is locked, and in Original it does nothing. A code box click selects and opens the editor in
    // every mode, except on a locked row. Row 3 does not exist, so it hits nothing and clears the
    // selection.
    const Case cases[] = {
        {TVNMode::Original, 0, b, TZonepicHit::Button, 0, 0, 0, -2, false},
        {TVNMode::Prepare, 0, b, TZonepicHit::Button, 1, 0, 0, -2, false},
        {TVNMode::Prepare, 0, bLast, TZonepicHit::Button, 1, 0, 0, -2, false},
        {TVNMode::Colorize, 1, b, TZonepicHit::Button, 0, 1, 0, -2, false},
        {TVNMode::Colorize, 2, b, TZonepicHit::Button, 0, 0, 0, -2, false}, // locked
        {TVNMode::Original, 1, name, TZonepicHit::Row, 0, 0, 1, 1, false},
        {TVNMode::Prepare, 1, QPoint(23, 27), TZonepicHit::Row, 0, 0, 1, 1, false},
        {TVNMode::Original, 0, code, TZonepicHit::Code, 0, 0, 1, 0, true},
        {TVNMode::Colorize, 1, codeLast, TZonepicHit::Code, 0, 0, 1, 1, true},
        {TVNMode::Colorize, 2, code, TZonepicHit::Code, 0, 0, 1, 2, false}, // locked: no editor
        {TVNMode::Prepare, 1, QPoint(width - 2, 15), TZonepicHit::Row, 0, 0, 1, 1, false},
        {TVNMode::Prepare, 3, QPoint(40, 5), TZonepicHit::Nowhere, 0, 0, 1, -1, false},
    };
    // Each case starts from the same state: CancelEdit drops any editor left open by the case
    // before, and item 0 is selected so that -2 can be checked as row 0.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " row " << c.row << " at "
                                        << c.point.x() << "," << c.point.y());
        list.CancelEdit();
        list.SetSelected(&item(0));
        list.SetMode(c.mode);
        // Row 3 has no area, so row 0 stands in to keep the index valid; its value is only
        // compared when row < 3.
        const bool wasVisible = area(c.row < 3 ? c.row : 0).GetVisible();
        // The spies are made after the reset, so the SetSelected call above is not counted.
        QSignalSpy visible(&list, &TZonepicAreaList::OnVisibleClick);
        QSignalSpy paint(&list, &TZonepicAreaList::OnPaintClick);
        QSignalSpy selects(&list, &TZonepicAreaList::OnSelectItem);

        // For example row 2 with point b gives client (3, 7 + 64) = (3, 71).
        const QPoint client(c.point.x(), c.row * 32 + c.point.y());
        EXPECT_EQ(list.GetHitTestInfoAt(client.x(), client.y()), c.hit);
        QTest::mouseClick(&list, Qt::LeftButton, {}, list.ClientToWidget(client));

        EXPECT_EQ(visible.count(), c.visibleClicks);
        EXPECT_EQ(paint.count(), c.paintClicks);
        EXPECT_EQ(selects.count(), c.selects);
        if (c.row < 3) {
            // Only a visible-click toggles the flag; every other case must leave it as it was.
            EXPECT_EQ(area(c.row).GetVisible(), c.visibleClicks ? !wasVisible : wasVisible);
        }
        // -2 becomes 0 because item 0 was selected before the click.
        const int expected = c.selectedRow == -2 ? 0 : c.selectedRow;
        TZonepicItem *selected = list.GetSelected();
        EXPECT_EQ(selected ? selected->Index() : -1, expected);
        EXPECT_EQ(list.IsEditing(), c.editor);
    }
}

// A hand cursor marks a button that does something in the current mode: none in Original and none
// on a locked row.
TEST_F(ZonepicAreaListTest, HandCursorOverButtonsButNotOverALockedOneOrInOriginal)
{
    showList();
    area(1).SetLocked(true);
    struct Case
    {
        TVNMode mode;
        int row;
        Qt::CursorShape shape;
    };
    for (const Case &c : {Case{TVNMode::Original, 0, Qt::ArrowCursor}, Case{TVNMode::Prepare, 1, Qt::PointingHandCursor},
                          Case{TVNMode::Colorize, 0, Qt::PointingHandCursor}, Case{TVNMode::Colorize, 1, Qt::ArrowCursor}}) {
        list.SetMode(c.mode);
        // (12, 16) lies inside the button's pixels, which run from (3, 7) to (22, 26).
        QTest::mouseMove(&list, at(c.row, 12, 16));
        EXPECT_EQ(list.cursor().shape(), c.shape) << int(c.mode) << " row " << c.row;
        // x 60 lies in the row's name area, where the cursor is always an arrow.
        QTest::mouseMove(&list, at(c.row, 60, 16));
        EXPECT_EQ(list.cursor().shape(), Qt::ArrowCursor);
    }
}

// The code's text turns from white to black between grey 103 and grey 104 as fill. Only
// PaintBuffer is read, so the widget is never shown.
TEST_F(ZonepicAreaListTest, CodeTextIsWhiteUpToValueFortyAndBlackAbove)
{
    struct Case
    {
        int grey;
        bool white;
    };
    for (const Case &c : {Case{103, true}, Case{104, false}}) {
        SCOPED_TRACE(c.grey);
        const TColor grey = TColor::fromRgb(c.grey, c.grey, c.grey);
        area(0).SetQOR(codeOf(grey));
        // Checks that the code decodes back to exactly this grey, so the boundary under test is
        // not moved by the round trip.
        ASSERT_EQ(area(0).GetColor(), grey);
        list.Repaint();

        // The box's interior: grey, with the code's text in it.
        const int width = list.PaintBuffer().width();
        // Counts light (above 200) and dark (below 50) pixels inside the box. The fill itself,
        // grey 103 or 104, falls in neither range, so only text pixels are counted.
        int light = 0, dark = 0;
        for (int y = 7; y < 24; ++y) {
            for (int x = width - 110; x < width - 4; ++x) {
                const int v = qGray(list.PaintBuffer().pixel(x, y));
                light += v > 200;
                dark += v < 50;
            }
        }
        EXPECT_EQ(light > 0, c.white);
        EXPECT_EQ(dark > 0, !c.white);
        // A pixel just inside the box's left edge, where no text is drawn, must be the fill
        // colour.
        EXPECT_EQ(list.PaintBuffer().pixel(width - 109, 8), grey.toQRgb());
    }
}

// Changes in a burst, each with its repaint: what the list shows next is the last state.
TEST_F(ZonepicAreaListTest, RepaintsInABurstShowTheLastStateOnTheNextPaint)
{
    // Two rows change, one of them twice, each change with its own Repaint and no event processing
    // in between.
    showList();
    // Reads the rendered widget, not the buffer, so it shows what the next real paint puts on
    // screen.
    const auto shownBox = [&](int row) {
        return list.grab().toImage().pixel(list.ClientToWidget(QPoint(list.ClientRect().width() - 109, row * 32 + 8)));
    };
    const TColor first = TColor::fromRgb(200, 30, 30), last = TColor::fromRgb(30, 30, 200);
    // Row 1 must not already show the final colour, or the check at the end would pass without any
    // repaint.
    ASSERT_NE(shownBox(1), last.toQRgb());
    for (const TColor color : {first, last}) {
        area(1).SetQOR(codeOf(color));
        list.Repaint();
    }
    area(2).SetQOR(codeOf(first));
    list.Repaint();
    // The burst's last colour is shown, not the first.
    EXPECT_EQ(shownBox(1), last.toQRgb());
    EXPECT_EQ(shownBox(2), first.toQRgb());
    EXPECT_EQ(list.PaintBuffer().pixel(list.ClientRect().width() - 109, 32 + 8), last.toQRgb());
}

// Opening the editor on a row without a code, then typing a full code and pressing Return, stores
// the code once and reports it.
TEST_F(ZonepicAreaListTest, AnEmptyCodeOpensAnEmptyEditorAndATypedCodeIsStoredWithItsColour)
{
    showList();
    QSignalSpy changes(&list, &TZonepicAreaList::OnItemQORChanged);
    QTest::mouseClick(&list, Qt::LeftButton, {}, codeAt(1));
    ASSERT_TRUE(list.IsEditing());
    EXPECT_EQ(list.Editor()->text(), QStringLiteral("--"));
    // Placed over the code box: C.left - 20, row top + 5.
    EXPECT_EQ(list.WidgetToClient(list.Editor()->pos()), QPoint(list.PaintBuffer().width() - 112, 32 + 5));

    // The test types this code without its dashes and in lower case; the stored value must still
    // equal it as written, dashes included.
    const QString code = codeOf(TColor::fromRgb(200, 40, 10));
    // Typing and storing a code prints nothing (a trace would land on standard error).
    static QStringList printed;
    // The static list lives for the whole process, so it is emptied each time the test runs.
    printed.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type == QtDebugMsg || type == QtInfoMsg)
                printed << text;
        });
    QTest::keyClicks(list.Editor(), QString(code).remove(QLatin1Char('-')).toLower());
    QTest::keyClick(list.Editor(), Qt::Key_Return);
    // The earlier handler is put back before the checks, so output after this point is handled as
    // before.
    qInstallMessageHandler(previous);
    EXPECT_EQ(printed, QStringList());
    EXPECT_FALSE(list.IsEditing());
    EXPECT_EQ(area(1).GetQOR(), code);
    // Exactly one change, carrying the edited item and the colour decoded from the stored code.
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][0].value<TZonepicItem *>(), &item(1));
    EXPECT_EQ(changes[0][1].value<TColor>(), TColorManager::QORtoTColor(code, true));
}

// Four ways of closing the editor that must leave the area, its material name and the change count
// as they were.
TEST_F(ZonepicAreaListTest, EscapeTheSameCodeAndAnUndecodableCodeChangeNothing)
{
    showList();
    const QString before = codeOf(TColor::fromRgb(10, 120, 200));
    area(0).SetQOR(before);
    // Set only to check, in every case, that closing the editor leaves other area fields alone.
    area(0).SetOriginalMaterialName(QStringLiteral("Chart blue"));
    const QString bad = kUndecodable;
    // IsValid gets its own copy, so whatever it does with its argument leaves bad as written.
    QString checked = bad;
    // Together these two checks show the code passes the symbol check yet fails to decode, so the
    // case reaches the decode step rather than being stopped earlier.
    ASSERT_TRUE(TQORColorModel::IsValid(checked));
    ASSERT_ANY_THROW(TColorManager::QORtoTColor(bad, true));
    QSignalSpy changes(&list, &TZonepicAreaList::OnItemQORChanged);

    struct Case
    {
        const char *what;
        QString typed; // empty: keep the text
        Qt::Key key;
    };
    const Case cases[] = {
        {"escape", codeOf(TColor::fromRgb(1, 2, 3)), Qt::Key_Escape},
        {"same code", QString(), Qt::Key_Return},
        {"undecodable", bad, Qt::Key_Return},
        {"half typed", QStringLiteral("ABC"), Qt::Key_Return},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTest::mouseClick(&list, Qt::LeftButton, {}, codeAt(0));
        ASSERT_TRUE(list.IsEditing());
        EXPECT_EQ(list.Editor()->text(), before);
        // Select-all and backspace clear the old code, and the cursor returns to 0 so typing
        // starts at the first place. The dashes are stripped because the editor supplies them.
        if (!c.typed.isEmpty()) {
            list.Editor()->selectAll();
            QTest::keyClick(list.Editor(), Qt::Key_Backspace);
            list.Editor()->setCursorPosition(0);
            QTest::keyClicks(list.Editor(), QString(c.typed).remove(QLatin1Char('-')));
        }
        QTest::keyClick(list.Editor(), c.key);
        EXPECT_FALSE(list.IsEditing());
        EXPECT_EQ(area(0).GetQOR(), before);
        EXPECT_EQ(area(0).GetOriginalMaterialName(), QStringLiteral("Chart blue"));
        // The spy runs across all four cases, so any single case that stores a code makes this
        // fail in that case and every later one.
        EXPECT_EQ(changes.count(), 0);
    }
}

// The editor stores its code into the item it was opened on, whatever happens to the selection
// while it is open, and stores nothing once the rows are rebuilt.
TEST_F(ZonepicAreaListTest, TheEditorAppliesToTheAreaItOpenedForWhateverIsSelectedWhenItCloses)
{
    showList();
    QSignalSpy changes(&list, &TZonepicAreaList::OnItemQORChanged);
    const QString code = codeOf(TColor::fromRgb(90, 160, 20));

    // The picture selects another area while the editor is open.
    QTest::mouseClick(&list, Qt::LeftButton, {}, codeAt(0));
    QTest::keyClicks(list.Editor(), QString(code).remove(QLatin1Char('-')));
    // The selection moves to row 2 while row 0's editor still holds the typed code.
    list.SetSelected(&item(2));
    QTest::keyClick(list.Editor(), Qt::Key_Return);
    EXPECT_EQ(area(0).GetQOR(), code);
    EXPECT_TRUE(area(2).GetQOR().isEmpty());
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][0].value<TZonepicItem *>(), &item(0));

    // A click on another row applies the open editor to its own area first.
    QTest::mouseClick(&list, Qt::LeftButton, {}, codeAt(1));
    QTest::keyClicks(list.Editor(), QString(code).remove(QLatin1Char('-')));
    // A click on row 2's name while row 1's editor is open stores row 1's code and then selects
    // row 2.
    QTest::mouseClick(&list, Qt::LeftButton, {}, at(2, 60, 15));
    EXPECT_EQ(area(1).GetQOR(), code);
    EXPECT_TRUE(area(2).GetQOR().isEmpty());
    EXPECT_EQ(list.GetSelected(), &item(2));

    // The area is deleted and the rows rebuilt while the editor is open: nothing applies.
    QTest::mouseClick(&list, Qt::LeftButton, {}, codeAt(2));
    QTest::keyClicks(list.Editor(), QString(codeOf(TColor::fromRgb(5, 5, 5))).remove(QLatin1Char('-')));
    // Deleting an area rebuilds the rows under the open editor.
    areas.Delete(2);
    QTest::keyClick(list.Editor(), Qt::Key_Return);
    // Still the two stores from the first two parts; the third added none.
    EXPECT_EQ(changes.count(), 2);
}

// 212 by 97 with ten rows gives 320 pixels of content, more than the view, so the bar appears.
TEST_F(ZonepicAreaListTest, TheScrollBarNarrowsTheBufferAndHitsAndTheEditorFollowIt)
{
    list.resize(212, 97);
    fill(10);
    showList();
    ASSERT_TRUE(list.ScrollBar()->isVisible());
    const int extent = list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list.ScrollBar());
    // The bar's width comes from the style's metric, so the check holds on any style.
    EXPECT_EQ(list.PaintBuffer().width(), list.ClientRect().width() - extent);
    // The rows in view only, never the whole list.
    EXPECT_EQ(list.PaintBuffer().height(), list.ClientRect().height());
    // For example, with a client 95 pixels high the range would be 0 to 225.
    EXPECT_EQ(list.ScrollBar()->maximum(), 10 * 32 - list.ClientRect().height());

    list.ScrollBar()->setValue(100);
    // Client y 10 is buffer y 110: the fourth row, 14 pixels into it.
    EXPECT_EQ(list.GetItemAt(40, 10), &item(3));
    // x 12 is inside the button, so hits are offset by the scroll value vertically but not
    // horizontally.
    EXPECT_EQ(list.GetHitTestInfoAt(12, 10), TZonepicHit::Button);
    const int codeX = list.PaintBuffer().width() - 40;
    EXPECT_EQ(list.GetHitTestInfoAt(codeX, 10), TZonepicHit::Code);
    EXPECT_EQ(list.GetHitTestInfoAt(list.PaintBuffer().width() - 1, 10), TZonepicHit::Row);
    // One pixel past the buffer is over the bar, which belongs to no row.
    EXPECT_EQ(list.GetHitTestInfoAt(list.PaintBuffer().width() + 1, 10), TZonepicHit::Nowhere); // the bar

    QSignalSpy selects(&list, &TZonepicAreaList::OnSelectItem);
    QTest::mouseClick(&list, Qt::LeftButton, {}, list.ClientToWidget(QPoint(codeX, 10)));
    ASSERT_EQ(selects.count(), 1);
    EXPECT_EQ(selects[0][0].value<TZonepicItem *>(), &item(3));
    ASSERT_TRUE(list.IsEditing());
    // Row 3 starts at buffer y 96; scrolled by 100 it starts at client y -4, and the editor sits 5
    // below that, at 1.
    EXPECT_EQ(list.WidgetToClient(list.Editor()->pos()).y(), 96 - 100 + 5);

    // Scrolled to the end, the last row is shown at the bottom.
    list.ScrollBar()->setValue(list.ScrollBar()->maximum());
    // Two pixels above the bottom of the client falls in the last row when fully scrolled.
    EXPECT_EQ(list.GetItemAt(40, list.ClientRect().height() - 2), &item(9));
}

// A hint line reads "Label: value", with lines joined by "\n\r". An empty material name and empty
// comments both read N/A, while an empty code stays empty.
TEST_F(ZonepicAreaListTest, HintNamesTheAreaWithNotAvailableForMissingMaterialAndComments)
{
    showList();
    area(0).SetQOR(codeOf(TColor::fromRgb(0, 0, 255)));
    area(1).SetOriginalMaterialName(QStringLiteral("Sky"));
    area(1).SetComments(QStringLiteral("north side"));

    // Row 0 has a code but no material or comments.
    QTest::mouseMove(&list, at(0, 60, 15));
    EXPECT_EQ(list.Hint(), QStringLiteral("Area: Wall 0\n\rOriginal Material Name: N/A\n\rQOR: %1\n\rComments: \n\rN/A")
                               .arg(area(0).GetQOR()));
    QTest::mouseMove(&list, at(1, 60, 15));
    EXPECT_EQ(list.Hint(), QStringLiteral("Area: Wall 1\n\rOriginal Material Name: Sky\n\rQOR: \n\rComments: \n\rnorth side"));
    // Over the code box the hint is a fixed prompt, not the area's details.
    QTest::mouseMove(&list, codeAt(1));
    EXPECT_EQ(list.Hint(), QStringLiteral("Click to paste a QOR Code onto this area."));
    // Row 3 has no area, so there is no hint.
    QTest::mouseMove(&list, at(3, 60, 15));
    EXPECT_EQ(list.Hint(), QString());
}

// Moving the mouse with the button held starts a drag only once it has moved the platform's start
// distance, and only on a row whose area has a code.
TEST_F(ZonepicAreaListTest, ADragStartsAfterTheStartDistanceAndOnlyForACodedRow)
{
    showList();
    area(0).SetQOR(codeOf(TColor::fromRgb(10, 20, 30)));
    int starts = 0;
    // Builds the data for the drag. Here it also checks that only row 0 ever gets this far.
    list.SetOnStartDrag([&](TZonepicItem &it) -> QMimeData * {
        ++starts;
        EXPECT_EQ(&it, &item(0));
        return new QMimeData;
    });
    int runs = 0;
    // Runs the drag with the data it is given. In the test the runner takes ownership and deletes
    // it.
    list.SetDragRunner([&](QMimeData *data) {
        ++runs;
        delete data;
    });
    const int distance = QApplication::startDragDistance();

    // Row 1, which has no code, goes first, so a drag started there would show up before row 0's.
    for (int row : {1, 0}) {
        const QPoint start = at(row, 60, 12);
        QTest::mousePress(&list, Qt::LeftButton, {}, start);
        // One pixel short of the start distance, so no drag starts yet.
        QTest::mouseMove(&list, start + QPoint(distance - 1, 0));
        EXPECT_EQ(starts, 0);
        // Exactly the start distance, along the other axis.
        QTest::mouseMove(&list, start + QPoint(0, distance));
        QTest::mouseRelease(&list, Qt::LeftButton, {}, start + QPoint(0, distance));
    }
    EXPECT_EQ(starts, 1); // row 1 has no code
    // The runner is called once for each drag that started.
    EXPECT_EQ(runs, 1);
}

// A right click below the last row clears the selection and reports null, and a double click is
// reported once through OnDblClick.
TEST_F(ZonepicAreaListTest, ARightClickOnEmptySpaceDeselectsAllAndADoubleClickOnlyReports)
{
    showList();
    list.SetSelected(&item(1));
    QSignalSpy selects(&list, &TZonepicAreaList::OnSelectItem);
    QSignalSpy doubles(&list, &TZonepicAreaList::OnDblClick);
    QTest::mouseClick(&list, Qt::RightButton, {}, at(3, 40, 5));
    EXPECT_EQ(list.GetSelected(), nullptr);
    ASSERT_EQ(selects.count(), 1);
    // The report carries nullptr, not the item that was selected before.
    EXPECT_EQ(selects[0][0].value<TZonepicItem *>(), nullptr);

    list.SetSelected(&item(2));
    QTest::mouseDClick(&list, Qt::LeftButton, {}, at(0, 40, 5));
    EXPECT_EQ(doubles.count(), 1);
}

// An item whose area has been deleted takes no row and no hits, and its accessors return empty
// values.
TEST_F(ZonepicAreaListTest, RowsWithoutAnAreaTakeNoRowAndNoHits)
{
    showList();
    // The items are not rebuilt here, so item 0 stays in the list with no area.
    areas.Delete(0);
    list.Repaint();
    // The second area now draws in the first row; the stale item takes nothing.
    EXPECT_EQ(list.GetItemAt(40, 10), &item(1));
    EXPECT_EQ(item(0).GetQORArea(), nullptr);
    EXPECT_EQ(item(0).GetQOR(), QString());
    // With no area, the colour is clNone and the code is empty.
    EXPECT_EQ(item(0).GetColor(), clNone);
    EXPECT_FALSE(item(0).GetLocked());
    item(0).SetQOR(QStringLiteral("X")); // nothing to forward to
    // Only two areas are left, so the third row is empty.
    EXPECT_EQ(list.GetItemAt(40, 2 * 32 + 10), nullptr);
}

// Thousands of rows: what shows is the part the scroll bar points at, drawn row for row
// as at the top, and a click there hits the row drawn under it.
TEST_F(ZonepicAreaListTest, AScrolledListOfThousandsShowsAndHitsTheRowsInView)
{
    // Thousands of rows make a 128000-pixel list; the buffer still holds only the view.
    list.resize(212, 200);
    fill(4000);
    area(2999).SetQOR(codeOf(TColor::fromRgb(20, 160, 40)));
    showList();
    const int height = list.ClientRect().height();
    // The range is the full content height minus the view, so the last row can reach the bottom.
    ASSERT_EQ(list.ScrollBar()->maximum(), 4000 * 32 - height);

    // Scrolling to exactly 2999 * 32 puts row 2999's top at client y 0.
    list.ScrollBar()->setValue(2999 * 32);
    const QImage shown = list.grab().toImage();
    EXPECT_EQ(list.PaintBuffer().height(), height);
    EXPECT_EQ(list.GetItemAt(40, 10), &item(2999));
    // Client y 42 is buffer y 2999 * 32 + 42, which falls in row 3000.
    EXPECT_EQ(list.GetItemAt(40, 32 + 10), &item(3000));
    // The code box of the row at the top is the area's colour.
    const QPoint box = list.ClientToWidget(QPoint(list.PaintBuffer().width() - 109, 8));
    EXPECT_EQ(shown.pixel(box), TColor::fromRgb(20, 160, 40).toQRgb());
    EXPECT_EQ(list.PaintBuffer().pixel(list.PaintBuffer().width() - 109, 8), TColor::fromRgb(20, 160, 40).toQRgb());
    // The next row has no code: no box.
    EXPECT_NE(shown.pixel(box + QPoint(0, 32)), TColor::fromRgb(20, 160, 40).toQRgb());

    QSignalSpy selects(&list, &TZonepicAreaList::OnSelectItem);
    QTest::mouseClick(&list, Qt::LeftButton, {}, list.ClientToWidget(QPoint(60, 32 + 10)));
    ASSERT_EQ(selects.count(), 1);
    EXPECT_EQ(selects[0][0].value<TZonepicItem *>(), &item(3000));
    EXPECT_EQ(list.GetSelected(), &item(3000));
    // Selecting through the list also sets the selected flag on the bound area.
    EXPECT_TRUE(area(3000).GetSelected());

    // A row moved and deleted: the index and the lookup by area follow.
    list.Items().Move(3000, 0);
    EXPECT_EQ(item(0).Index(), 0);
    EXPECT_EQ(list.Items().FindByAreaId(area(0).id()), &item(0));
    EXPECT_EQ(list.GetSelected(), &item(0));
    const TQORArea::Id gone = area(1).id();
    // After the delete, 3999 items remain; the positions close up, so the last item is now at 3998
    // and the lookup finds it there.
    list.Items().Delete(1);
    EXPECT_EQ(list.Items().FindByAreaId(gone), nullptr);
    EXPECT_EQ(item(1).Index(), 1);
    EXPECT_EQ(list.Items().FindByAreaId(area(3998).id()), &item(3998));
}
