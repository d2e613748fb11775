/*
 * Tests the Zonepic areas window against a fake picture host, whose area collection the list rows
 * mirror once RefreshAreaList runs. They cover how actions follow the picture, the mode and the
 * selection, and confirmation before deletion. They also cover how drops, pastes and typed codes
 * recolour the host's colorize image while empty or locked areas refuse, and how clearing restores
 * original pixels. Merging visible areas, including large merges done off the GUI thread, row
 * moves, row drags, the properties dialog and the two reports are tested too. The recorder
 * captures message boxes and supplies answers and printers.
 */
#include "toolWndZonepic.h"

#include "FakePictureHost.h"

#include "Checkerboard.h"

#include "ClientDataSet.h"
#include "ColorChipDlg.h"
#include "ColorManager.h"
#include "NullCurrentColor.h"
#include "DragColorObject.h"
#include "Exception.h"
#include "HeldWork.h"
#include "ImageViewer.h"
#include "Options.h"
#include "PictureHost.h"
#include "QORAreas.h"
#include "ReportFormV2.h"
#include "StringTable.h"
#include "TempHomeTest.h"
#include "UserInterfaceRecorder.h"
#include "ZonepicAreaList.h"
#include "ZonepicPropsDlg.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

using tw::test::FakePictureHost;

QString codeOf(TColor color)
{
    QString code;
    TColorManager::TColortoQOR(color, code, true);
    return code;
}

// Builds a one-colour drag payload with an empty material name, as a drop from another window
// would carry.
std::unique_ptr<TDragColorObject> payload(const QString &name, const QString &code)
{
    auto data = std::make_unique<TDragColorObject>();
    data->AddColor(name, code, QString());
    return data;
}

class ZonepicWindowTest : public tw::test::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        owner = std::make_unique<QWidget>();
        // The window is built on the host, then given the host's area collection; rows only appear
        // after RefreshAreaList.
        window = new TtoolWndZonepic(owner.get(), host);
        window->SetAreas(host.areas());
    }
    void TearDown() override
    {
        // The window is deleted before its owner so the owner does not delete it a second time as
        // a child.
        delete window;
        owner.reset();
        TempHomeTest::TearDown();
    }

    TQORArea &addArea(const QString &name, const QRect &rect)
    {
        TQORArea &area = host.areas()->Add();
        area.SetChannelName(name);
        // An empty rectangle leaves the area with no region, which the empty-area tests rely on.
        if (!rect.isEmpty())
            area.BuildArea(QRegion(rect), true);
        window->RefreshAreaList();
        return area;
    }
    TZonepicAreaList &list() { return *window->ZonepicAreaList1; }
    TZonepicItem &item(int i) { return list().Items().GetItem(i); }
    TQORArea &area(int i) { return host.areas()->GetItem(i); }
    // UpdateActions is called so action enabling reflects the new selection.
    void select(int i)
    {
        list().SetSelected(&item(i));
        window->UpdateActions();
    }
    QStringList names()
    {
        QStringList result;
        for (qsizetype i = 0; i < list().Items().Count(); ++i) {
            const TQORArea *a = item(int(i)).GetQORArea();
            // A row with no area shows as "-".
            result << (a ? a->GetChannelName() : QStringLiteral("-"));
        }
        return result;
    }

    tw::test::ScopedUserInterfaceRecorder recorder;
    FakePictureHost host;
    std::unique_ptr<QWidget> owner;
    TtoolWndZonepic *window = nullptr;
};

} // namespace

TEST_F(ZonepicWindowTest, IsTheOneAreasWindow)
{
    EXPECT_EQ(toolWndZonepic, window);
    EXPECT_EQ(window->objectName(), QStringLiteral("toolWndZonepic"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Zonepic Areas"));
    EXPECT_EQ(window->HelpContext(), 1121);
    EXPECT_FALSE(window->GenerateReport1->isEnabled());
    EXPECT_FALSE(window->GenerateChip1->isEnabled());
}

TEST_F(ZonepicWindowTest, ANewAreaTakesTheNextFreeNumberAndIsSelectedAlone)
{
    // Three areas named Area 1 to Area 3 make the new one Area 4, selected alone, with no sphere
    // and one modification.
    for (int n = 1; n <= 3; ++n)
        addArea(QStringLiteral("Area %1").arg(n), QRect(n, n, 5, 5));
    select(1);
    ASSERT_TRUE(window->NewZonepic1->isEnabled());
    window->NewZonepic1->trigger();
    EXPECT_EQ(names(), (QStringList{"Area 1", "Area 2", "Area 3", "Area 4"}));
    EXPECT_EQ(list().GetSelected(), &item(3));
    EXPECT_FALSE(area(1).GetSelected());
    EXPECT_EQ(area(3).GetSphereID(), -1);
    EXPECT_EQ(host.modified, 1);

    // After a deletion the count repeats a number in use: the next free one is taken.
    host.areas()->Delete(0);
    window->RefreshAreaList();
    window->UpdateActions();
    window->NewZonepic1->trigger();
    EXPECT_EQ(names(), (QStringList{"Area 2", "Area 3", "Area 4", "Area 5"}));

    // Only in Prepare with a picture.
    host.mode = TPictureHost::emColorize;
    window->UpdateActions();
    EXPECT_FALSE(window->NewZonepic1->isEnabled());
}

TEST_F(ZonepicWindowTest, DeletingAsksFirstAndNoChangesNothing)
{
    addArea(QStringLiteral("Wall"), QRect(0, 0, 5, 5));
    addArea(QStringLiteral("Door"), QRect(5, 5, 5, 5));
    addArea(QStringLiteral("Roof"), QRect(10, 10, 5, 5));
    select(1);
    ASSERT_TRUE(window->DeleteZonepic1->isEnabled());

    // Answering No leaves list, areas and the modified count untouched; Yes then removes the row
    // and the area with one modification and one repaint.
    recorder->answers = {mrNo};
    window->DeleteZonepic1->trigger();
    ASSERT_EQ(recorder->messages.size(), 1u);
    EXPECT_EQ(recorder->messages[0].text,
              QStringLiteral("Zonepic Area \n\r\"Door\"\n\ris about to be deleted. This operation is not reversible.\n\r"
                             "Are you sure you want to continue?"));
    EXPECT_EQ(recorder->messages[0].type, TMsgDlgType::mtWarning);
    EXPECT_EQ(recorder->messages[0].buttons, TMsgDlgButtons(TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo));
    EXPECT_EQ(names(), (QStringList{"Wall", "Door", "Roof"}));
    EXPECT_EQ(host.modified, 0);

    recorder->answers = {mrYes};
    window->DeleteZonepic1->trigger();
    EXPECT_EQ(names(), (QStringList{"Wall", "Roof"}));
    ASSERT_EQ(host.areas()->Count(), 2);
    EXPECT_EQ(area(1).GetChannelName(), QStringLiteral("Roof"));
    EXPECT_EQ(host.modified, 1);
    EXPECT_EQ(host.repaints, 1);
}

TEST_F(ZonepicWindowTest, AnEmptyAreaRefusesAColourWithWarning1021)
{
    // The area has no region, so the drop warns once, then aborts silently, leaving the code, the
    // pixels and the mode unchanged.
    TQORArea &empty = addArea(QStringLiteral("Empty"), QRect());
    const auto data = payload(QStringLiteral("Red"), codeOf(TColor::fromRgb(200, 0, 0)));
    EXPECT_THROW(window->DropColorOnItem(data.get(), &item(0)), EAbort); // silent after the warning
    ASSERT_EQ(recorder->messages.size(), 1u);
    EXPECT_EQ(recorder->messages[0].text, QStringLiteral("Could not apply color because the selected Zonepic area is empty."));
    EXPECT_EQ(recorder->messages[0].type, TMsgDlgType::mtWarning);
    EXPECT_EQ(recorder->messages[0].buttons, TMsgDlgButtons(TMsgDlgBtn::mbOK));
    EXPECT_TRUE(empty.GetQOR().isEmpty());
    EXPECT_EQ(host.colorize, host.original);
    EXPECT_TRUE(host.modeChanges.empty());
    EXPECT_EQ(host.modified, 0);
}

TEST_F(ZonepicWindowTest, ALockedAreaRefusesDropsPaintClicksAndPastes)
{
    TQORArea &locked = addArea(QStringLiteral("Wall"), QRect(4, 4, 10, 10));
    const QString code = codeOf(TColor::fromRgb(20, 90, 200));
    locked.SetQOR(code);
    locked.SetLocked(true);
    host.mode = TPictureHost::emColorize;
    select(0);
    QSignalSpy recorded(window, &TtoolWndZonepic::ColorRecorded);

    // Drag-over is refused, and drop, paint click and paste are no-ops with no message. Paste and
    // Clear are disabled while the area is locked.
    const auto data = payload(QStringLiteral("Red"), codeOf(TColor::fromRgb(200, 0, 0)));
    EXPECT_FALSE(window->ZonepicAreaList1DragOver(nullptr, data.get(), QPoint(60, 10)));
    window->DropColorOnItem(data.get(), &item(0));
    window->ZonepicAreaList1PaintClick(&item(0));
    QGuiApplication::clipboard()->setText(codeOf(TColor::fromRgb(0, 200, 0)));
    window->UpdateActions();
    EXPECT_FALSE(window->EditPaste1->isEnabled());
    window->EditPaste1Execute();
    EXPECT_FALSE(window->ClearColor1->isEnabled());

    EXPECT_EQ(locked.GetQOR(), code);
    EXPECT_EQ(host.colorize, host.original);
    EXPECT_EQ(recorded.count(), 0);
    EXPECT_EQ(host.modified, 0);
    EXPECT_TRUE(recorder->messages.empty());

    // Unlocked, the same drop lands.
    locked.SetLocked(false);
    EXPECT_TRUE(window->ZonepicAreaList1DragOver(nullptr, data.get(), QPoint(60, 10)));
    window->DropColorOnItem(data.get(), &item(0));
    EXPECT_EQ(area(0).GetQOR(), codeOf(TColor::fromRgb(200, 0, 0)));
    EXPECT_EQ(area(0).GetOriginalMaterialName(), QStringLiteral("Red"));
}

TEST_F(ZonepicWindowTest, ADropSwitchesToColorizeRecoloursAndClearingRestoresTheOriginalExactly)
{
    addArea(QStringLiteral("Wall"), QRect(5, 5, 20, 15));
    select(0);
    QSignalSpy recorded(window, &TtoolWndZonepic::ColorRecorded);
    const TColor red = TColor::fromRgb(220, 20, 10);
    const auto data = payload(QStringLiteral("Signal red"), codeOf(red));

    // A drop in Prepare switches the host to Colorize once and recolours only pixels inside the
    // region; (35,25) lies outside 5..24 by 5..19. The viewer shows the colorize image and one
    // colour is recorded.
    window->DropColorOnItem(data.get(), &item(0));
    EXPECT_EQ(host.modeChanges, std::vector<TPictureHost::TEditMode>{TPictureHost::emColorize});
    EXPECT_NE(host.colorize.pixel(10, 10), host.original.pixel(10, 10));
    EXPECT_GT(qRed(host.colorize.pixel(10, 10)), qBlue(host.colorize.pixel(10, 10)));
    EXPECT_EQ(host.colorize.pixel(35, 25), host.original.pixel(35, 25)); // outside
    EXPECT_EQ(host.viewer()->bitmap(), host.colorize);
    EXPECT_EQ(recorded.count(), 1);
    EXPECT_EQ(host.modified, 1);

    window->UpdateActions();
    ASSERT_TRUE(window->ClearColor1->isEnabled());
    // Clearing restores the original pixels exactly and empties code, material and sphere id
    // without recording. The history flag is set again, so the next drop records.
    window->ClearColor1->trigger();
    EXPECT_EQ(host.colorize, host.original);
    EXPECT_TRUE(area(0).GetQOR().isEmpty());
    EXPECT_TRUE(area(0).GetOriginalMaterialName().isEmpty());
    EXPECT_EQ(area(0).GetSphereID(), -1);
    EXPECT_EQ(recorded.count(), 1); // clearing adds nothing to the history
    EXPECT_TRUE(window->AddToHistory());

    window->DropColorOnItem(data.get(), &item(0));
    EXPECT_EQ(recorded.count(), 2);
}

TEST_F(ZonepicWindowTest, TheHistoryFlagComesBackWhenClearingIsAborted)
{
    // The area has a code but no region, so clearing fails with message 1021, the same one an
    // empty area gives. The history flag still comes back and the code stays.
    TQORArea &wall = addArea(QStringLiteral("Wall"), QRect());
    wall.SetQOR(codeOf(TColor::fromRgb(1, 100, 1)));
    select(0);
    window->UpdateActions();
    ASSERT_TRUE(window->ClearColor1->isEnabled());
    window->ClearColor1->trigger();
    ASSERT_EQ(recorder->messages.size(), 1u);
    EXPECT_EQ(recorder->messages[0].text, LoadStr(1021));
    EXPECT_TRUE(window->AddToHistory());
    EXPECT_FALSE(wall.GetQOR().isEmpty());
}

TEST_F(ZonepicWindowTest, APasteDecodesTheCodeBeforeStoringIt)
{
    TQORArea &wall = addArea(QStringLiteral("Wall"), QRect(2, 2, 10, 10));
    const QString before = codeOf(TColor::fromRgb(30, 30, 30));
    wall.SetQOR(before);
    select(0);

    // Not a code; and one that passes the symbol check but decodes beyond the range.
    for (const QString &bad : {QStringLiteral("not a code"), QStringLiteral("R3GF-4P4J-EFNM")}) {
        SCOPED_TRACE(bad.toStdString());
        recorder->messages.clear();
        QGuiApplication::clipboard()->setText(bad);
        window->UpdateActions();
        ASSERT_TRUE(window->EditPaste1->isEnabled());
        window->EditPaste1->trigger();
        ASSERT_EQ(recorder->messages.size(), 1u);
        EXPECT_EQ(recorder->messages[0].text, QStringLiteral("Invalid QOR code."));
        EXPECT_EQ(recorder->messages[0].type, TMsgDlgType::mtError);
        EXPECT_EQ(wall.GetQOR(), before);
        EXPECT_EQ(host.colorize, host.original);
    }

    QSignalSpy sync(window, &TtoolWndZonepic::SyncViewsRequested);
    const QString good = codeOf(TColor::fromRgb(0, 150, 60));
    // Lower case with a trailing newline is accepted and stored as the normal code; a paste
    // through the list also requests one sync of views.
    QGuiApplication::clipboard()->setText(good.toLower() + QLatin1Char('\n'));
    window->UpdateActions();
    window->EditPaste1->trigger();
    EXPECT_EQ(wall.GetQOR(), good);
    EXPECT_NE(host.colorize, host.original);
    EXPECT_EQ(sync.count(), 1); // pasted through the list: the colour window follows
}

TEST_F(ZonepicWindowTest, ACodeTypedIntoARowRecoloursTheAreaItWasTypedFor)
{
    owner->show();
    addArea(QStringLiteral("Wall"), QRect(2, 2, 10, 10));
    addArea(QStringLiteral("Door"), QRect(20, 10, 10, 10));
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QSignalSpy sync(window, &TtoolWndZonepic::SyncViewsRequested);

    // Rows are 32 pixels tall, so y 32 + 15 hits the second row, and x width - 40 lands on its
    // code column, which opens the row editor.
    const QPoint code = list().ClientToWidget(QPoint(list().PaintBuffer().width() - 40, 32 + 15));
    QTest::mouseClick(&list(), Qt::LeftButton, {}, code);
    ASSERT_TRUE(list().IsEditing());
    const QString typed = codeOf(TColor::fromRgb(240, 200, 0));
    // The code is typed without dashes. The row stores the dashed code, and only pixels inside
    // Door (20..29 by 10..19) change.
    QTest::keyClicks(list().Editor(), QString(typed).remove(QLatin1Char('-')));
    QTest::keyClick(list().Editor(), Qt::Key_Return);
    EXPECT_EQ(area(1).GetQOR(), typed);
    EXPECT_TRUE(area(0).GetQOR().isEmpty());
    EXPECT_EQ(host.colorize.pixel(25, 15) != host.original.pixel(25, 15), true);
    EXPECT_EQ(host.colorize.pixel(5, 5), host.original.pixel(5, 5));
    EXPECT_EQ(sync.count(), 1);
}

TEST_F(ZonepicWindowTest, MergingUnitesTheVisibleAreasIntoTheSelectedOne)
{
    addArea(QStringLiteral("A"), QRect(0, 0, 5, 5));
    addArea(QStringLiteral("B"), QRect(10, 0, 5, 5));
    TQORArea &hidden = addArea(QStringLiteral("C"), QRect(20, 0, 5, 5));
    addArea(QStringLiteral("D"), QRect(0, 10, 5, 5));
    hidden.SetVisible(false);
    // With B selected, the visible A and D are united into B and removed, while the hidden C stays
    // as it is.
    select(1);
    window->UpdateActions();
    ASSERT_TRUE(window->MergeVisible1->isEnabled());
    window->MergeVisible1->trigger();

    EXPECT_EQ(names(), (QStringList{"B", "C"}));
    ASSERT_EQ(host.areas()->Count(), 2);
    EXPECT_EQ(area(0).region(), QRegion(0, 0, 5, 5) | QRegion(10, 0, 5, 5) | QRegion(0, 10, 5, 5));
    EXPECT_EQ(area(1).region(), QRegion(20, 0, 5, 5));
    EXPECT_EQ(host.modified, 1);

    // Without a visible selection the first visible area is the target.
    window->NewZonepic1->trigger();
    area(2).BuildArea(QRegion(30, 20, 2, 2), true);
    area(2).SetVisible(false);
    hidden.SetVisible(true);
    select(2);
    window->MergeVisible1->trigger();
    EXPECT_EQ(names(), (QStringList{"B", "Area 3"}));
}

// Merging an area of many rectangles unites the shapes away from the GUI thread: the
// timers go on, the wait cursor shows and the rows and areas stay as they were until the
// union is made; the target then holds exactly the plain union.
TEST_F(ZonepicWindowTest, MergingALargeAreaWorksAwayFromTheGuiThread)
{
    const QRegion board = checkerboardRegion(TPictureHost::kRectsCombinedAtOnce);
    TQORArea &wall = addArea(QStringLiteral("Wall"), QRect());
    wall.BuildArea(board, true);
    addArea(QStringLiteral("Door"), QRect(100, 100, 20, 40));
    addArea(QStringLiteral("Hidden"), QRect(300, 300, 5, 5)).SetVisible(false);
    select(0);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(0);
    bool waitCursor = false;
    QStringList namesDuring;
    QRegion wallDuring;
    THeldWork held([&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }));
        waitCursor = QTest::qWaitFor([] {
            return QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
        });
        namesDuring = names();
        wallDuring = wall.region();
    });
    window->MergeVisible1->trigger();
    ASSERT_TRUE(held.ran);
    EXPECT_TRUE(waitCursor);
    EXPECT_EQ(namesDuring, (QStringList{"Wall", "Door", "Hidden"}));
    EXPECT_EQ(wallDuring, board);
    EXPECT_EQ(names(), (QStringList{"Wall", "Hidden"}));
    ASSERT_EQ(host.areas()->Count(), 2);
    const QRegion expected = board.united(QRegion(100, 100, 20, 40));
    EXPECT_EQ(area(0).region(), expected);
    // The target's rectangle list must equal the one built from the plain union region.
    TRectCollection rects;
    rects.appendRegion(expected);
    EXPECT_TRUE(area(0).GetRectangles() == rects);
    EXPECT_EQ(host.modified, 1);
}

// An area changed while the union was made (by another window) is merged as it is then.
TEST_F(ZonepicWindowTest, AnAreaChangedDuringALargeMergeIsMergedAsItIsThen)
{
    const QRegion board = checkerboardRegion(TPictureHost::kRectsCombinedAtOnce);
    addArea(QStringLiteral("Wall"), QRect()).BuildArea(board, true);
    TQORArea &door = addArea(QStringLiteral("Door"), QRect(100, 100, 20, 40));
    select(0);
    const QRegion moved(500, 300, 20, 40);
    // The door's region is replaced while the merge is in progress; the result is united with the
    // moved region, not the one at the start.
    THeldWork held([&] { door.BuildArea(moved, true); });
    window->MergeVisible1->trigger();
    ASSERT_TRUE(held.ran);
    EXPECT_EQ(names(), (QStringList{"Wall"}));
    ASSERT_EQ(host.areas()->Count(), 1);
    EXPECT_EQ(area(0).region(), board.united(moved));
}

TEST_F(ZonepicWindowTest, MovingAnAreaMovesItsRowWithIt)
{
    addArea(QStringLiteral("A"), QRect(0, 0, 5, 5));
    addArea(QStringLiteral("B"), QRect(10, 0, 5, 5));
    addArea(QStringLiteral("C"), QRect(20, 0, 5, 5));
    // From the first row only Down is enabled. Each move reorders both the rows and the host's
    // areas, with one modification and one repaint per move.
    select(0);
    EXPECT_FALSE(window->MoveAreaUp->isEnabled());
    ASSERT_TRUE(window->MoveAreaDown->isEnabled());
    window->MoveAreaDown->trigger();
    window->MoveAreaDown->trigger();
    EXPECT_EQ(names(), (QStringList{"B", "C", "A"}));
    EXPECT_EQ(host.areas()->GetItem(2).GetChannelName(), QStringLiteral("A"));
    EXPECT_FALSE(window->MoveAreaDown->isEnabled());
    window->MoveAreaUp->trigger();
    EXPECT_EQ(names(), (QStringList{"B", "A", "C"}));
    EXPECT_EQ(host.areas()->GetItem(1).GetChannelName(), QStringLiteral("A"));
    EXPECT_EQ(host.modified, 3);
    EXPECT_EQ(host.repaints, 3);
}

TEST_F(ZonepicWindowTest, ARowDraggedCarriesItsMaterialNameOrItsOwnName)
{
    TQORArea &wall = addArea(QStringLiteral("Wall"), QRect(0, 0, 5, 5));
    const QString code = codeOf(TColor::fromRgb(50, 60, 70));
    wall.SetQOR(code);
    // With no material name the drag's name is the channel name; once a material name is set it
    // takes its place.
    std::unique_ptr<QMimeData> data(window->ZonepicAreaList1StartDrag(item(0)));
    auto colors = TDragColorObject::colorsFrom(data.get());
    ASSERT_TRUE(colors && colors->size() == 1);
    EXPECT_EQ(colors->front().Name, QStringLiteral("Wall"));
    EXPECT_EQ(colors->front().Code, code);
    EXPECT_TRUE(colors->front().MaterialName.isEmpty());

    wall.SetOriginalMaterialName(QStringLiteral("Sandstone"));
    data.reset(window->ZonepicAreaList1StartDrag(item(0)));
    EXPECT_EQ(TDragColorObject::colorsFrom(data.get())->front().Name, QStringLiteral("Sandstone"));

    // Not dropped back onto the row it came from.
    addArea(QStringLiteral("Door"), QRect(10, 0, 5, 5));
    select(0);
    // Row 0 is the drag's source, so dropping on it (y 10) is refused, while row 1 (y 32 + 10)
    // accepts it.
    EXPECT_FALSE(window->ZonepicAreaList1DragOver(&list(), data.get(), QPoint(60, 10)));
    EXPECT_TRUE(window->ZonepicAreaList1DragOver(&list(), data.get(), QPoint(60, 32 + 10)));
}

TEST_F(ZonepicWindowTest, TheRowOfAnAreaASelectionMadeIsAppendedOnce)
{
    addArea(QStringLiteral("Wall"), QRect(0, 0, 5, 5));
    TQORArea &made = host.areas()->Add();
    made.SetChannelName(QStringLiteral("Area 2"));
    // Adding the same area id twice gives one row, and an unknown id adds none.
    window->AddAreaItem(made.id());
    window->AddAreaItem(made.id());
    window->AddAreaItem(9999);
    EXPECT_EQ(names(), (QStringList{"Wall", "Area 2"}));
}

TEST_F(ZonepicWindowTest, ActionsFollowThePictureTheModeAndTheSelection)
{
    TQORArea &wall = addArea(QStringLiteral("Wall"), QRect(0, 0, 5, 5));
    addArea(QStringLiteral("Door"), QRect(10, 0, 5, 5));
    QGuiApplication::clipboard()->setText(QStringLiteral("text"));

    struct Case
    {
        const char *what;
        bool image;
        TPictureHost::TEditMode mode;
        int selected; // -1 none
        bool coloured, locked;
        // New, Delete, Properties, LockAll (checked), Up, Down, Merge, Clear, ApplyAll, Copy, Paste
        const char *enabled;
    };
    const Case cases[] = {
        {"no selection, Prepare", true, TPictureHost::emPrepare, -1, false, false, "N.....M.A.."},
        {"first row, Prepare", true, TPictureHost::emPrepare, 0, false, false, "NDP..dM.A.V"},
        {"last row, Prepare", true, TPictureHost::emPrepare, 1, false, false, "NDP.u.M.A.V"},
        {"no picture", false, TPictureHost::emPrepare, 0, false, false, "..P.....A.V"},
        {"coloured, Colorize", true, TPictureHost::emColorize, 0, true, false, "..PL...CACV"},
        {"locked, Colorize", true, TPictureHost::emColorize, 0, true, true, "..PK....AC."},
        {"locked, Original", true, TPictureHost::emOriginal, 0, true, true, "..P.....AC."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        host.image = c.image;
        host.mode = c.mode;
        // The area is unlocked before its code is set and locked afterwards, so each case sets the
        // code on an unlocked area.
        wall.SetLocked(false);
        wall.SetQOR(c.coloured ? codeOf(TColor::fromRgb(9, 99, 199)) : QString());
        wall.SetLocked(c.locked);
        list().SetSelected(c.selected < 0 ? nullptr : &item(c.selected));
        window->UpdateActions();
        const QString got = QString() + (window->NewZonepic1->isEnabled() ? 'N' : '.')
                            + (window->DeleteZonepic1->isEnabled() ? 'D' : '.')
                            + (window->Properties1->isEnabled() ? 'P' : '.')
                            + (window->LockAll1->isEnabled() ? (window->LockAll1->isChecked() ? 'K' : 'L') : '.')
                            + (window->MoveAreaUp->isEnabled() ? 'u' : '.')
                            + (window->MoveAreaDown->isEnabled() ? 'd' : '.')
                            + (window->MergeVisible1->isEnabled() ? 'M' : '.')
                            + (window->ClearColor1->isEnabled() ? 'C' : '.')
                            + (window->ApplyAll1->isEnabled() ? 'A' : '.')
                            + (window->EditCopy1->isEnabled() ? 'C' : '.')
                            + (window->EditPaste1->isEnabled() ? 'V' : '.');
        EXPECT_EQ(got.toStdString(), c.enabled);
        // The check box mirrors the LockAll action's enabled and checked state in every case.
        EXPECT_EQ(window->chkLockAll->isEnabled(), window->LockAll1->isEnabled());
        EXPECT_EQ(window->chkLockAll->isChecked(), window->LockAll1->isChecked());
    }

    // The check box locks the selected area.
    wall.SetLocked(false);
    host.mode = TPictureHost::emColorize;
    list().SetSelected(&item(0));
    window->UpdateActions();
    window->chkLockAll->click();
    EXPECT_TRUE(wall.GetLocked());
    EXPECT_TRUE(window->LockAll1->isChecked());
}

TEST_F(ZonepicWindowTest, ThePopupMenuInItsOrderWithPropertiesAsDefault)
{
    QStringList entries;
    for (const QAction *action : window->mnuZonepicPopup->actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(entries, (QStringList{"&New Zonepic Area", "-", "Move Area Up", "Move Area Down", "-", "&Merge Visible",
                                    "-", "&Clear Color", "&Formulate Color...", "-", "&Apply All Colors", "-",
                                    "&Copy QOR", "&Paste QOR Code", "-", "&Delete Zonepic Area", "-",
                                    "&Properties..."}));
    // Properties is the default entry of the popup menu.
    EXPECT_EQ(window->mnuZonepicPopup->defaultAction(), window->Properties1);
}

TEST_F(ZonepicWindowTest, AnAreaSelectedOnThePictureIsShownSelectedInTheList)
{
    addArea(QStringLiteral("Wall"), QRect(0, 0, 5, 5));
    addArea(QStringLiteral("Door"), QRect(10, 0, 5, 5));
    host.mode = TPictureHost::emColorize;
    // Selecting Door on the picture highlights the second row (y 32 + 2) but not the first, and
    // enables Properties and LockAll.
    host.SelectArea(&area(1));
    QCoreApplication::processEvents();
    const QRgb highlight = list().palette().color(QPalette::Highlight).rgb();
    EXPECT_EQ(list().PaintBuffer().pixel(60, 32 + 2), highlight);
    EXPECT_NE(list().PaintBuffer().pixel(60, 2), highlight);
    EXPECT_TRUE(window->Properties1->isEnabled());
    EXPECT_TRUE(window->LockAll1->isEnabled());
}

TEST_F(ZonepicWindowTest, PropertiesRenameTheAreaAndRepaintItsLabel)
{
    TOptions options;
    options.ShowAreaLabels = true;
    TOptions *const previous = Options;
    Options = &options;
    addArea(QStringLiteral("Wall"), QRect(0, 0, 5, 5));
    select(0);

    struct Case
    {
        QString typed;
        bool ok;
        int repaints;
    };
    // A change of case only is no new label; Cancel changes nothing.
    for (const Case &c : {Case{QStringLiteral("WALL"), true, 0}, Case{QStringLiteral("Garage"), false, 0},
                          Case{QStringLiteral("Garage"), true, 1}}) {
        SCOPED_TRACE(c.typed.toStdString());
        host.repaints = 0;
        host.modified = 0;
        const QString before = area(0).GetChannelName();
        bool answered = false;
        // The dialog is modal, so a zero-delay timer answers it once the double-click has opened
        // it.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<TZonepicPropsDlg *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            answered = true;
            EXPECT_EQ(dialog->cbMaterial->count(), 0);
            dialog->edtName->setText(c.typed);
            (c.ok ? dialog->btnOK : dialog->btnCancel)->click();
        });
        QTest::mouseDClick(&list(), Qt::LeftButton, {}, list().ClientToWidget(QPoint(60, 10)));
        ASSERT_TRUE(answered);
        EXPECT_EQ(area(0).GetChannelName(), c.ok ? c.typed : before);
        EXPECT_EQ(host.modified, c.ok ? 1 : 0);
        EXPECT_EQ(host.repaints, c.repaints);
        EXPECT_EQ(area(0).GetSphereID(), -1);
    }
    Options = previous;
}

namespace {

// The colour window as the reports see it: material names by sphere id.
class FakeCurrentColor : public tw::test::TNullCurrentColor
{
public:
    // Only sphere id 7 has a material name, so only an area with that id gets a Material cell.
    TColor CurrentColor() const override { return clNone; }
    QString GetMaterialName(int id) const override { return id == 7 ? QStringLiteral("Eggshell") : QString(); }
};

class ZonepicReportTest : public ZonepicWindowTest
{
protected:
    TQORArea &addArea(const QString &name, TColor colour)
    {
        // Areas are added through the host and coloured only when a colour is given, without
        // refreshing the list; callers call RefreshAreaList themselves.
        TQORArea &area = host.AddArea(nullptr);
        area.SetChannelName(name);
        if (colour != clNone)
            area.SetColor(colour);
        return area;
    }

    // Once the next modal window of type W is shown and `ready` holds, runs `inspect`
    // on it and closes it.
    template <typename W>
    void whenModal(const std::function<bool(W &)> &ready, const std::function<void(W &)> &inspect)
    {
        // Polls every 10 ms for a modal W that is ready, inspects it and rejects it. A 10-second
        // single shot closes any modal and stops polling so a test cannot hang.
        auto *timer = new QTimer(window);
        QObject::connect(timer, &QTimer::timeout, timer, [=] {
            auto *modal = qobject_cast<W *>(QApplication::activeModalWidget());
            if (!modal || !ready(*modal))
                return;
            timer->stop();
            inspect(*modal);
            modal->reject();
        });
        timer->start(10);
        QTimer::singleShot(10000, timer, [timer] {
            if (auto *modal = QApplication::activeModalWidget())
                modal->close();
            timer->stop();
        });
    }
};

} // namespace

TEST_F(ZonepicReportTest, NoPrinterRefusesWith1114)
{
    addArea(QStringLiteral("Wall"), TColor::fromRgb(200, 30, 30));
    window->RefreshAreaList();
    window->UpdateActions();
    EXPECT_TRUE(window->GenerateReport1->isEnabled());
    // With no printers, both report actions warn with message 1114.
    recorder->printers.clear();
    for (QAction *report : {window->GenerateReport1, window->GenerateChip1}) {
        recorder->messages.clear();
        report->trigger();
        ASSERT_EQ(recorder->messages.size(), 1u);
        EXPECT_EQ(recorder->messages[0].text, LoadStr(1114));
        EXPECT_EQ(recorder->messages[0].type, TMsgDlgType::mtWarning);
    }
}

TEST_F(ZonepicReportTest, NoColouredAreaRefusesWith1041)
{
    // With no coloured area, both reports refuse with the empty-report message.
    addArea(QStringLiteral("Wall"), clNone);
    window->RefreshAreaList();
    for (QAction *report : {window->GenerateReport1, window->GenerateChip1}) {
        recorder->messages.clear();
        report->trigger();
        ASSERT_EQ(recorder->messages.size(), 1u);
        EXPECT_EQ(recorder->messages[0].text,
                  QStringLiteral("No colors have been applied to the image. The report is empty."));
    }
}

TEST_F(ZonepicReportTest, ReportGetsOneRowPerColouredArea)
{
    FakeCurrentColor colours;
    window->SetCurrentColorRole(&colours);
    TQORArea &wall = addArea(QStringLiteral("Wall"), TColor::fromRgb(200, 30, 30));
    wall.SetSphereID(7);
    wall.SetOriginalMaterialName(QStringLiteral("Barn Red"));
    wall.SetComments(QStringLiteral("two coats"));
    addArea(QStringLiteral("Bare"), clNone);
    addArea(QStringLiteral("Trim"), TColor::fromRgb(240, 240, 230));
    window->RefreshAreaList();

    QStringList rows;
    // The form is inspected only once it has edit rows, so the report data is filled.
    whenModal<TReportFormV2>([](TReportFormV2 &form) { return !form.EditRows().empty(); },
                                               [&](TReportFormV2 &form) {
                                                   auto &d = form.cdsReportData();
                                                   for (d.First(); !d.Eof(); d.Next()) {
                                                       QStringList cells;
                                                       for (const char *f : {"ID", "IncludeFlag", "AreaName", "Material",
                                                                             "QOR", "Comments", "Quantity", "Unit",
                                                                             "OriginalMaterialName"})
                                                           cells << d.value(QString::fromLatin1(f)).toString();
                                                       rows << cells.join(u'|');
                                                   }
                                               });
    window->GenerateReport1->trigger();
    EXPECT_TRUE(recorder->messages.empty());
    // The uncoloured Bare area gets no row, and IDs are numbered 1 and 2 consecutively. Trim has
    // no sphere id, so its Material cell is empty.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], QStringLiteral("1|1|Wall|Eggshell|%1|two coats|0|Gallon(s)|Barn Red").arg(wall.GetQOR()));
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("2|1|Trim||")));
    // The role is a local object, so it is removed before it goes out of scope.
    window->SetCurrentColorRole(nullptr);
}

TEST_F(ZonepicReportTest, ChipReportTakesTheColouredAreas)
{
    addArea(QStringLiteral("Wall"), TColor::fromRgb(20, 90, 160)).SetOriginalMaterialName(QStringLiteral("Harbour"));
    window->RefreshAreaList();
    QString firstCode;
    // The dialog is inspected once its master data exists; its first code must equal the coloured
    // area's code.
    whenModal<TColorChipDlg>([](TColorChipDlg &dialog) { return dialog.cdsMaster() != nullptr; },
                             [&](TColorChipDlg &dialog) { firstCode = dialog.ReportContent().codes[0]; });
    window->GenerateChip1->trigger();
    EXPECT_EQ(firstCode, area(0).GetQOR());
}
