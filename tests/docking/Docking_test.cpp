/*
 * Exercises the tool-window docking layer through its static calls and form methods. It drops
 * windows and tab hosts onto each other and floats them out again by CMFloat, UndockByDrag or real
 * mouse drags. It also rolls windows up to their caption, follows the owner's minimize and
 * restore, and clears and reloads trees around a re-dock. Each fixture derives from
 * ToolWindowTest, whose makeWindow, owner and flushEvents build the windows and let deferred work
 * run before checks. The fixed rectangles passed to makeWindow are the numbers most geometry
 * expectations are computed from.
 */
#include "ToolWindowTest.h"

#include "QORTreeView.h"
#include "TabHostForm.h"
#include "TinyButton.h"
#include "ToolWindowTitleBar.h"

#include <QAction>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

using Windows = QList<TBaseToolWindowForm *>;

// Keeps two floating windows at known rectangles, so each test can check host geometry and
// remembered undock sizes against them.
class Docking : public ToolWindowTest
{
protected:
    // A sits at 100,100 with 300x200 and B at 500,150 with 250x180. Expected rectangles below are
    // derived from these, so changing them means changing those expectations.
    void makeAB()
    {
        a = makeWindow(QStringLiteral("A"), QRect(100, 100, 300, 200));
        b = makeWindow(QStringLiteral("B"), QRect(500, 150, 250, 180));
    }
    // Uses EXPECT_TRUE, since an ASSERT cannot return from a non-void helper. A failed drop
    // therefore still returns whatever HostDockSite gives, and callers that dereference it check
    // it with ASSERT_NE.
    TTabHostForm *dockBOntoA()
    {
        EXPECT_TRUE(TBaseToolWindowForm::DropToolWindow(b, a));
        return a->HostDockSite();
    }

    // Set by makeAB. The undocking test deletes and re-creates both on each round of its loop.
    TDockingForm *a = nullptr;
    TDockingForm *b = nullptr;
};

// The host takes A's rectangle, not B's, and lists the target first. It joins the titles with a
// comma and keeps each client's floating size (A 300x200, B 250x180) for a later undock.
TEST_F(Docking, DroppingBOntoAMakesAHostAtAsBoundsWithTabsAThenB)
{
    makeAB();
    TTabHostForm *host = dockBOntoA();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(b->HostDockSite(), host);
    EXPECT_EQ(host->geometry(), QRect(100, 100, 300, 200));
    EXPECT_EQ(host->DockedWindows(), (Windows{a, b}));
    EXPECT_EQ(host->windowTitle(), QStringLiteral("A, B"));
    EXPECT_EQ(host->objectName(), QStringLiteral("TabHostForm"));
    EXPECT_TRUE(host->IsShown());
    EXPECT_TRUE(host->isVisible());
    EXPECT_EQ(QSize(a->QORUnDockWidth(), a->QORUnDockHeight()), QSize(300, 200));
    EXPECT_EQ(QSize(b->QORUnDockWidth(), b->QORUnDockHeight()), QSize(250, 180));
    EXPECT_TRUE(TBaseToolWindowForm::GetToolWindowList().contains(host));
}

TEST_F(Docking, UndockingEitherOfTwoFloatsBothAtTheHostWithTheirSizesAndFreesIt)
{
    // Runs the scenario twice, once undocking the drop target and once the dropped window, since
    // either path must dissolve a two-tab host.
    for (bool undockA : {true, false}) {
        SCOPED_TRACE(undockA ? "undocking A" : "undocking B");
        makeAB();
        QPointer<TTabHostForm> host = dockBOntoA();
        // Moving the host to 50,60 shows that the window left behind floats at the host's
        // position, not at its own earlier one.
        host->move(50, 60);
        TDockingForm *client = undockA ? a : b;
        TDockingForm *other = undockA ? b : a;

        // CMFloat uses only the position of the rectangle. The client comes out at 700,500 with
        // its remembered size, so the 10x10 plays no part.
        client->CMFloat(QRect(700, 500, 10, 10)); // dropped on the empty desktop
        EXPECT_FALSE(a->IsDocked());
        EXPECT_FALSE(b->IsDocked());
        // Off the list and nameless at once, so that nothing reuses it before it goes.
        EXPECT_FALSE(TBaseToolWindowForm::GetToolWindowList().contains(host.data()));
        EXPECT_TRUE(host->objectName().isEmpty());
        // Worked case: undocking B leaves A at 50,60 with 300x200, the undock size recorded when
        // the host was made.
        EXPECT_EQ(other->geometry(), QRect(QPoint(50, 60), other == a ? QSize(300, 200) : QSize(250, 180)));
        EXPECT_EQ(client->geometry(), QRect(QPoint(700, 500), client == a ? QSize(300, 200) : QSize(250, 180)));
        EXPECT_TRUE(a->isVisible() && a->IsShown());
        EXPECT_TRUE(b->isVisible() && b->IsShown());
        // The host is still alive after CMFloat and only goes once events are flushed, so the
        // guarded pointer is null only after this call. The manual deletes let the next round
        // start from fresh windows.
        flushEvents();
        EXPECT_TRUE(host.isNull());
        delete a;
        delete b;
    }
}

// Minimized, the window the palettes belong to takes them along whatever the window
// manager does (offscreen there is none to do it): floating palettes and tab hosts hide,
// one the user had closed stays closed, one shown meanwhile (as a layout load shows them)
// waits; restored, each comes back where it was, rolled up only if it was.
TEST_F(Docking, MinimizingTheOwnerTakesItsPalettesAlongAndRestoringBringsThemBack)
{
    makeAB();
    TTabHostForm *host = dockBOntoA();
    ASSERT_NE(host, nullptr);
    // C is rolled up before the owner minimizes, to check that restoring keeps it rolled up rather
    // than unrolling it.
    TDockingForm *rolledUp = makeWindow(QStringLiteral("C"), QRect(600, 300, 200, 150));
    rolledUp->SetMinimized(true);
    TDockingForm *closed = makeWindow(QStringLiteral("D"), QRect(50, 400, 150, 100));
    closed->hide();
    // The false argument leaves E hidden, so it can be shown while the owner is minimized.
    TDockingForm *later = makeWindow(QStringLiteral("E"), QRect(300, 420, 160, 120), false);
    // Snapshots taken before minimizing, compared after the restore.
    const QRect hostAt = host->geometry();
    const QRect rolledUpAt = rolledUp->geometry();

    owner()->showMinimized();
    ASSERT_TRUE(owner()->isMinimized());
    for (TBaseToolWindowForm *form : Windows{host, rolledUp, closed})
        EXPECT_FALSE(form->isVisible()) << form->objectName().toStdString();
    // IsShown keeps the intent apart from isVisible. Hiding for the owner's minimize must not
    // clear it, or the restore would have nothing to bring back.
    EXPECT_TRUE(host->IsShown());
    EXPECT_TRUE(rolledUp->IsShown());
    // Showing during the minimize only records the intent; E stays hidden until the owner is
    // restored.
    later->show();
    EXPECT_FALSE(later->isVisible());
    EXPECT_TRUE(later->IsShown());

    owner()->showNormal();
    // The checks follow flushEvents so that anything the restore queues has run.
    flushEvents();
    EXPECT_TRUE(host->isVisible());
    EXPECT_EQ(host->geometry(), hostAt);
    EXPECT_EQ(host->DockedWindows(), (Windows{a, b}));
    EXPECT_TRUE(rolledUp->isVisible());
    EXPECT_TRUE(rolledUp->Minimized());
    EXPECT_EQ(rolledUp->geometry(), rolledUpAt);
    // D was hidden by hand before the minimize, so the restore must leave it hidden and its shown
    // flag unset.
    EXPECT_FALSE(closed->isVisible());
    EXPECT_FALSE(closed->IsShown());
    EXPECT_TRUE(later->isVisible());
    EXPECT_EQ(later->pos(), QPoint(300, 420));
}

TEST_F(Docking, UndockingTheMiddleOfThreeTabsLeavesAHostOfTwo)
{
    makeAB();
    TTabHostForm *host = dockBOntoA();
    TDockingForm *c = makeWindow(QStringLiteral("C"), QRect(900, 100, 200, 150));
    // Dropping onto the host itself appends C as a third tab.
    ASSERT_TRUE(TBaseToolWindowForm::DropToolWindow(c, host));
    EXPECT_EQ(host->windowTitle(), QStringLiteral("A, B, C"));

    // Worked case: B floats at 40,700 with its own 250x180, and its remembered undock width then
    // reads -1.
    b->CMFloat(QRect(40, 700, 10, 10));
    flushEvents();
    EXPECT_EQ(host->DockedWindows(), (Windows{a, c}));
    EXPECT_EQ(host->windowTitle(), QStringLiteral("A, C"));
    // With two tabs left, the host survives and stays listed, unlike the two-tab case where one
    // undock dissolves it.
    EXPECT_TRUE(TBaseToolWindowForm::GetToolWindowList().contains(host));
    EXPECT_EQ(b->geometry(), QRect(40, 700, 250, 180));
    EXPECT_EQ(b->QORUnDockWidth(), -1);
}

// Dropping a host onto a plain window makes a new host at C's rectangle, 900,300 200x150. C comes
// first, then the old host's windows in reverse, B before A, and the old host is left empty and
// not shown.
TEST_F(Docking, DroppingAHostOntoAWindowMovesItsWindowsIntoANewHostAndHidesTheOldOne)
{
    makeAB();
    TTabHostForm *old = dockBOntoA();
    TDockingForm *c = makeWindow(QStringLiteral("C"), QRect(900, 300, 200, 150));
    ASSERT_TRUE(TBaseToolWindowForm::DropToolWindow(old, c));

    TTabHostForm *host = c->HostDockSite();
    ASSERT_NE(host, nullptr);
    EXPECT_NE(host, old);
    EXPECT_EQ(host->DockedWindows(), (Windows{c, b, a}));
    EXPECT_EQ(host->windowTitle(), QStringLiteral("C, B, A"));
    EXPECT_EQ(host->geometry(), QRect(900, 300, 200, 150));
    // The new host gets the suffixed name while the old host, only hidden, still exists.
    EXPECT_EQ(host->objectName(), QStringLiteral("TabHostForm_1"));
    EXPECT_TRUE(old->DockedWindows().isEmpty());
    EXPECT_FALSE(old->IsShown());
}

// Host onto host appends the dropped host's windows in reverse of its own tab order. D was dropped
// onto C, giving C, D, so the target gets D then C, and the dropped host is freed.
TEST_F(Docking, DroppingAHostOntoAHostMovesItsWindowsAndFreesIt)
{
    makeAB();
    TTabHostForm *target = dockBOntoA();
    TDockingForm *c = makeWindow(QStringLiteral("C"), QRect(900, 300, 200, 150));
    TDockingForm *d = makeWindow(QStringLiteral("D"), QRect(900, 600, 200, 150));
    ASSERT_TRUE(TBaseToolWindowForm::DropToolWindow(d, c));
    // A guarded pointer, because the drop frees this host and a raw pointer would dangle in the
    // checks below.
    QPointer<TTabHostForm> dropped = c->HostDockSite();

    ASSERT_TRUE(TBaseToolWindowForm::DropToolWindow(dropped, target));
    EXPECT_EQ(target->DockedWindows(), (Windows{a, b, d, c}));
    EXPECT_EQ(target->windowTitle(), QStringLiteral("A, B, D, C"));
    EXPECT_FALSE(TBaseToolWindowForm::GetToolWindowList().contains(dropped.data()));
    // As in the undocking test, delisting and clearing the name happen at once, while the deletion
    // waits for the event loop.
    EXPECT_TRUE(dropped->objectName().isEmpty());
    flushEvents();
    EXPECT_TRUE(dropped.isNull());
    EXPECT_EQ(c->HostDockSite(), target);
}

// A rolled-up window or host is no dock site, so drops onto it fail and the dropped window stays
// floating. A window that accepts no clients also refuses a host.
TEST_F(Docking, RolledUpWindowsAndHostsRefuseDrops)
{
    makeAB();
    a->SetMinimized(true);
    EXPECT_FALSE(a->IsDockSite());
    EXPECT_FALSE(TBaseToolWindowForm::DropToolWindow(b, a));
    EXPECT_FALSE(b->IsDocked());
    a->SetMinimized(false);
    EXPECT_TRUE(a->IsDockSite());

    TTabHostForm *host = dockBOntoA();
    TDockingForm *c = makeWindow(QStringLiteral("C"), QRect(900, 300, 200, 150));
    host->SetMinimized(true);
    // Rolling the host up hides its tab widget along with the pages.
    EXPECT_FALSE(host->PageControl1()->isVisible());
    EXPECT_FALSE(TBaseToolWindowForm::DropToolWindow(c, host));
    EXPECT_FALSE(c->IsDocked());

    c->SetAcceptsClients(false);
    EXPECT_FALSE(TBaseToolWindowForm::DropToolWindow(host, c));
}

// Hiding the host keeps B's shown flag but makes B unavailable. MakeVisible on a docked window
// shows its host, which makes B available again.
TEST_F(Docking, ADockedWindowKeepsItsShownStateWhileItsHostIsHidden)
{
    makeAB();
    TTabHostForm *host = dockBOntoA();
    host->hide();
    EXPECT_TRUE(b->IsShown());
    EXPECT_FALSE(b->isVisible());
    EXPECT_FALSE(b->GetAvailable());
    b->MakeVisible();
    EXPECT_TRUE(host->isVisible());
    EXPECT_TRUE(b->GetAvailable());
}

// Deleting a host floats its clients at the host's position, 20,30, instead of deleting them, so a
// and b remain usable after the delete.
TEST_F(Docking, FreeingAHostFloatsItsWindowsOutInsteadOfFreeingThem)
{
    makeAB();
    TTabHostForm *host = dockBOntoA();
    host->move(20, 30);
    delete host;
    EXPECT_FALSE(a->IsDocked());
    EXPECT_FALSE(b->IsDocked());
    EXPECT_EQ(b->pos(), QPoint(20, 30));
    EXPECT_TRUE(b->isVisible());
}

// Docks through real mouse events on B's title bar, so the drag-to-move and drop-on-release paths
// are covered, not only DropToolWindow.
TEST_F(Docking, ARealTitleBarDragOntoAnotherWindowDocksThere)
{
    makeAB();
    QWidget *bar = b->TitleBar();
    const QPoint grab(30, 8);
    const QPoint startGlobal = bar->mapToGlobal(grab);
    const QPoint target(200, 150); // inside A
    QTest::mousePress(bar, Qt::LeftButton, {}, grab);
    // Four moves, each a further quarter of the way, rather than one jump. At step 4 the integer
    // arithmetic gives exactly target minus start, so the last move lands on the target.
    for (int step = 1; step <= 4; ++step) {
        const QPoint global = startGlobal + (target - startGlobal) * step / 4;
        QTest::mouseMove(bar, bar->mapFromGlobal(global));
    }
    // B's top-left moves by the pointer's offset: 500,150 plus target minus the global grab point.
    EXPECT_EQ(b->pos(), QPoint(500, 150) + target - startGlobal); // it moved with the pointer
    QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->mapFromGlobal(target));

    TTabHostForm *host = a->HostDockSite();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->DockedWindows(), (Windows{a, b}));
    // The result matches DropToolWindow: tabs A then B at A's rectangle.
    EXPECT_EQ(host->geometry(), QRect(100, 100, 300, 200));
}

TEST_F(Docking, DraggingATabOutOfAHostOfThreeFloatsIt)
{
    makeAB();
    TTabHostForm *host = dockBOntoA();
    TDockingForm *c = makeWindow(QStringLiteral("C"), QRect(900, 300, 200, 150));
    // C is added so that the host still holds two tabs once B leaves, and is not dissolved.
    TBaseToolWindowForm::DropToolWindow(c, host);
    // A point inside the host counts as dropping back onto it, so B stays docked there.
    host->UndockByDrag(b, host->mapToGlobal(QPoint(10, 10))); // dropped back on the host
    EXPECT_EQ(b->HostDockSite(), host);
    // A point off every window floats B there, at 1200,800 with its 250x180.
    host->UndockByDrag(b, QPoint(1200, 800));
    EXPECT_FALSE(b->IsDocked());
    EXPECT_EQ(b->geometry(), QRect(1200, 800, 250, 180));
    EXPECT_EQ(host->DockedWindows(), (Windows{a, c}));
}

// A window dropped onto a host's tabs remembers no size of its own: dragged out again it
// takes back the size it had before it was docked, not the size of the page.
TEST_F(Docking, ATabDroppedOntoAHostAndDraggedOutAgainGetsItsFloatingSizeBack)
{
    makeAB();
    TTabHostForm *host = dockBOntoA();
    TDockingForm *c = makeWindow(QStringLiteral("C"), QRect(900, 300, 200, 150));
    TDockingForm *d = makeWindow(QStringLiteral("D"), QRect(900, 600, 220, 170));
    ASSERT_TRUE(TBaseToolWindowForm::DropToolWindow(c, host));
    // D is rolled up before its drop, to check that the drop unrolls it.
    d->SetMinimized(true); // a rolled-up window is unrolled by the drop
    ASSERT_TRUE(TBaseToolWindowForm::DropToolWindow(d, host));
    EXPECT_FALSE(d->Minimized());
    // -1 shows that docking onto tabs stored no undock size for C.
    EXPECT_EQ(c->QORUnDockWidth(), -1);
    // Growing the host to 500x400 and making C the current page lets the layout resize C. The
    // ASSERT_NE then proves the 200x150 that comes out is not the page size.
    host->resize(500, 400);
    host->PageControl1()->setCurrentWidget(c);
    flushEvents();
    ASSERT_NE(c->size(), QSize(200, 150));
    host->UndockByDrag(c, QPoint(1200, 700));
    EXPECT_FALSE(c->IsDocked());
    EXPECT_EQ(c->geometry(), QRect(1200, 700, 200, 150));

    // Floated once through a drag (which forgets the remembered size), docked again
    // onto the host's tabs and dragged out again: still its own size.
    ASSERT_TRUE(TBaseToolWindowForm::DropToolWindow(c, host));
    host->PageControl1()->setCurrentWidget(c);
    flushEvents();
    host->UndockByDrag(c, QPoint(300, 650));
    EXPECT_EQ(c->geometry(), QRect(300, 650, 200, 150));
    // D, unrolled by its drop, also comes out at its pre-dock 220x170.
    host->PageControl1()->setCurrentWidget(d);
    flushEvents();
    host->UndockByDrag(d, QPoint(100, 650));
    EXPECT_EQ(d->geometry(), QRect(100, 650, 220, 170));
}

TEST_F(Docking, ATabDraggedOffItsHostWithTheMouseFloatsWhereItIsDropped)
{
    makeAB();
    TTabHostForm *host = dockBOntoA();
    QTabBar *tabs = host->PageControl1()->tabBar();
    // Tab text follows the window title live: renaming B renames tab 1.
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("B"));
    b->setWindowTitle(QStringLiteral("Bee"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Bee"));

    // Pressing at the tab's centre and releasing at global 1000,700, far off the host, floats B
    // there with its 250x180.
    const QPoint onTab = tabs->tabRect(1).center();
    const QPoint away = tabs->mapFromGlobal(QPoint(1000, 700));
    QTest::mousePress(tabs, Qt::LeftButton, {}, onTab);
    QTest::mouseMove(tabs, away);
    QTest::mouseRelease(tabs, Qt::LeftButton, {}, away);
    EXPECT_FALSE(b->IsDocked());
    EXPECT_EQ(b->geometry(), QRect(1000, 700, 250, 180));
    // After the flush A is no longer docked either, since the host was left with a single tab.
    flushEvents();
    EXPECT_FALSE(a->IsDocked());
}

class RollUp : public ToolWindowTest
{
};

// Rolled up, the window is one caption high and its client area is hidden. resize and setGeometry
// keep width 300 and the caption height, while setGeometry's position still applies.
TEST_F(RollUp, RollingUpKeepsTheCaptionRefusesResizingAndRestoresTheHeight)
{
    TDockingForm *a = makeWindow(QStringLiteral("A"), QRect(100, 100, 300, 200));
    a->SetMinimized(true);
    EXPECT_EQ(a->height(), TBaseToolWindowForm::CaptionHeight());
    EXPECT_FALSE(a->ClientArea()->isVisible());
    EXPECT_TRUE(a->btnMinimize()->Checked());
    a->resize(400, 500);
    a->setGeometry(10, 10, 400, 500);
    EXPECT_EQ(a->size(), QSize(300, TBaseToolWindowForm::CaptionHeight()));
    EXPECT_EQ(a->pos(), QPoint(10, 10));
    // Lets any queued resize from the refused requests be handled while still rolled up, before
    // the height is checked after unrolling.
    QCoreApplication::processEvents();

    // Unrolling gives back the 200 height from before the roll-up, and resizing is free again
    // (320x240).
    a->SetMinimized(false);
    EXPECT_EQ(a->size(), QSize(300, 200));
    EXPECT_TRUE(a->ClientArea()->isVisible());
    EXPECT_FALSE(a->btnMinimize()->Checked());
    a->resize(320, 240);
    EXPECT_EQ(a->size(), QSize(320, 240));
}

// A window taller than its smallest height comes back at its own height, however often
// its caption button rolls it up.
TEST_F(RollUp, ARestoreGivesBackTheHeightNotTheSmallestOne)
{
    // A palette whose controls set its smallest size, as My Colors' do.
    struct Palette : TDockingForm
    {
        using TDockingForm::TDockingForm;
        using TDockingForm::SetNormalMinimumSize;
    };
    // The smallest size, 200 high, is below the window's 260. A restore that fell back to the
    // minimum would therefore show 200, not 260.
    auto *a = new Palette(owner(), QStringLiteral("A"), QSize(300, 260));
    a->SetNormalMinimumSize(QSize(120, 200));
    a->show();
    ASSERT_EQ(a->size(), QSize(300, 260));
    // Three rounds, so an error that only builds up over repeated roll-ups also shows.
    for (int round = 0; round < 3; ++round) {
        // Each click on the caption button toggles the roll-up.
        QTest::mouseClick(a->btnMinimize(), Qt::LeftButton);
        ASSERT_TRUE(a->Minimized());
        QTest::mouseClick(a->btnMinimize(), Qt::LeftButton);
        ASSERT_FALSE(a->Minimized());
        flushEvents();
        EXPECT_EQ(a->size(), QSize(300, 260)) << "after " << round + 1 << " roll-ups";
    }
}

TEST_F(RollUp, AHiddenWindowRolledUpStillRestoresItsHeight)
{
    // The false argument keeps A hidden, so the following resize is made while the window is not
    // shown.
    TDockingForm *a = makeWindow(QStringLiteral("A"), QRect(100, 100, 300, 200), false);
    // The 260 set while hidden is the height the roll-up must remember, though the window only
    // receives it once shown.
    a->resize(300, 260);
    a->SetMinimized(true);
    a->show(); // delivers the resize that was pending while hidden
    a->SetMinimized(false);
    EXPECT_EQ(a->height(), 260);
}

// A double-click on the title bar rolls up. Maximize and minimize requests become roll-up toggles:
// maximize unrolls to the 200 height, minimize rolls up, and the window state stays WindowNoState
// both times.
TEST_F(RollUp, DoubleClickAndWindowStateRequestsToggleTheRollUp)
{
    TDockingForm *a = makeWindow(QStringLiteral("A"), QRect(100, 100, 300, 200));
    QTest::mouseDClick(a->TitleBar(), Qt::LeftButton, {}, QPoint(30, 8));
    EXPECT_TRUE(a->Minimized());
    a->showMaximized();
    EXPECT_FALSE(a->Minimized());
    EXPECT_EQ(a->windowState(), Qt::WindowNoState);
    EXPECT_EQ(a->height(), 200);
    a->showMinimized();
    flushEvents(); // a manager may tell a tool window of its minimize before its main window
    EXPECT_TRUE(a->Minimized());
    EXPECT_EQ(a->windowState(), Qt::WindowNoState);
}

class Caption : public ToolWindowTest
{
};

// Each case makes a fresh window, presses and releases at a point derived from the button's
// rectangle on the title bar, and checks whether it rolled up. Points 3 pixels out still count; 4
// pixels out do not.
TEST_F(Caption, PressesWithinThreePixelsAroundTheButtonCountAsPressesOnIt)
{
    // where labels the case for SCOPED_TRACE, point maps the button rectangle to the press point,
    // and counts says whether a roll-up is expected.
    struct Case
    {
        const char *where;
        QPoint (*point)(const QRect &button);
        bool counts;
    };
    const Case cases[] = {
        {"centre", [](const QRect &r) { return r.center(); }, true},
        {"3 left, 3 above", [](const QRect &r) { return r.topLeft() - QPoint(3, 3); }, true},
        {"3 right, 3 below", [](const QRect &r) { return r.bottomRight() + QPoint(3, 3); }, true},
        {"4 left", [](const QRect &r) { return QPoint(r.left() - 4, r.center().y()); }, false},
        {"4 right", [](const QRect &r) { return QPoint(r.right() + 4, r.center().y()); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        TDockingForm *a = makeWindow(QStringLiteral("A"), QRect(100, 100, 300, 200));
        const QRect button = a->btnMinimize()->geometry();
        const QPoint at = c.point(button);
        QTest::mousePress(a->TitleBar(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(a->TitleBar(), Qt::LeftButton, {}, at);
        EXPECT_EQ(a->Minimized(), c.counts);
        // Deleting each window keeps roll-up state from carrying into the next case.
        delete a;
    }
}

// A floating window shows its button at the right of its title bar. Docked, its own title bar and
// button hide and the host's button shows; floated again, the button comes back.
TEST_F(Caption, TheCaptionButtonIsNotShownWhileDocked)
{
    TDockingForm *a = makeWindow(QStringLiteral("A"), QRect(100, 100, 300, 200));
    TDockingForm *b = makeWindow(QStringLiteral("B"), QRect(500, 100, 300, 200));
    EXPECT_TRUE(a->btnMinimize()->isVisible());
    EXPECT_EQ(a->btnMinimize()->geometry().right(), a->TitleBar()->width() - a->btnMinimize()->width() - 3);
    TBaseToolWindowForm::DropToolWindow(b, a);
    EXPECT_FALSE(a->btnMinimize()->isVisible());
    EXPECT_FALSE(a->TitleBar()->isVisible());
    EXPECT_TRUE(a->HostDockSite()->btnMinimize()->isVisible());
    a->CMFloat(QRect(100, 100, 10, 10));
    EXPECT_TRUE(a->btnMinimize()->isVisible());
}

// A window with a tree that must be emptied around every re-dock, as the colour-library
// windows have.
class TreeWindow : public TDockingForm
{
public:
    // The tree is a child of the client area, and handing it out through ReloadableTree is what
    // lets the docking code clear and reload it.
    TreeWindow(QWidget *owner, const QString &name)
        : TDockingForm(owner, name, QSize(200, 300))
        , tree(new TQORTreeView(ClientArea()))
    {
    }
    TQORTreeView *ReloadableTree() const override { return tree; }
    // Counts calls, so a test can see that a dock triggered a clear.
    void ClearTree() override
    {
        ++clears;
        tree->Clear();
    }
    // Rebuilds the same shape and reselects the saved path starting from the root, a null start
    // node.
    void ReloadTree() override
    {
        ++reloads;
        fill();
        RestoreSelection(tree, nullptr);
    }
    // Categories 1 and 2, companies 10 and 20 below each, products 100.. below those.
    void fill()
    {
        // Each node stores its id as node data. Company and product ids repeat under both
        // categories, so only a full path such as 2, 20, 100 names one node.
        for (qint32 category : {1, 2}) {
            QTreeWidgetItem *c = tree->AddNode(nullptr, QStringLiteral("category"));
            TQORTreeView::SetNodeData(c, category);
            for (qint32 company : {10, 20}) {
                QTreeWidgetItem *m = tree->AddNode(c, QStringLiteral("company"));
                TQORTreeView::SetNodeData(m, company);
                for (qint32 product : {100, 200})
                    TQORTreeView::SetNodeData(tree->AddNode(m, QStringLiteral("product")), product);
            }
        }
    }

    // The counters below record calls to ClearTree and ReloadTree.
    TQORTreeView *tree;
    int clears = 0;
    int reloads = 0;
};

class Trees : public ToolWindowTest
{
};

TEST_F(Trees, TheSelectionPathSurvivesADockThroughClearAndReload)
{
    auto *window = new TreeWindow(owner(), QStringLiteral("toolWndIndustry"));
    window->show();
    window->fill();
    // Picks category 2, company 20, product 100, reached by index 1, 1, 0.
    QTreeWidgetItem *product = window->tree->topLevelItem(1)->child(1)->child(0);
    window->tree->setCurrentItem(product);
    TDockingForm *a = makeWindow(QStringLiteral("A"), QRect(100, 100, 300, 200));

    TBaseToolWindowForm::DropToolWindow(window, a);
    // Docking saved the id path 2, 20, 100 before the tree was emptied.
    EXPECT_EQ(window->FIDList(), (QList<quint32>{2, 20, 100}));
    EXPECT_GE(window->clears, 1);
    EXPECT_EQ(window->tree->topLevelItemCount(), 0);

    // Reloading rebuilds the tree and reselects the same node by its ids, expanding its company on
    // the way.
    TBaseToolWindowForm::ReloadIndustryHarmonyItems(window);
    QTreeWidgetItem *restored = window->tree->currentItem();
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(TQORTreeView::NodeRecordId(restored), 100u);
    EXPECT_EQ(TQORTreeView::NodeRecordId(restored->parent()), 20u);
    EXPECT_EQ(TQORTreeView::NodeRecordId(restored->parent()->parent()), 2u);
    EXPECT_TRUE(restored->parent()->isExpanded());
}

TEST_F(Trees, RestoringStopsWhereThePathNoLongerMatches)
{
    auto *window = new TreeWindow(owner(), QStringLiteral("toolWndHarmonies"));
    window->fill();
    window->tree->setCurrentItem(window->tree->topLevelItem(0)->child(1)->child(1));
    window->SaveIDList(window->tree, false);
    // Index 0, 1, 1 gives the path 1, 20, 200.
    EXPECT_EQ(window->FIDList(), (QList<quint32>{1, 20, 200}));
    // A saved path is kept when asked to keep it.
    window->tree->setCurrentItem(window->tree->topLevelItem(1));
    // With true, the existing path is kept, so selecting category 2 does not overwrite it.
    window->SaveIDList(window->tree, true);
    EXPECT_EQ(window->FIDList(), (QList<quint32>{1, 20, 200}));

    // Company 20 is gone: the path stops at the category.
    delete window->tree->topLevelItem(0)->takeChild(1);
    // From the root, category 1 matches, but no child holds 20, so selection stops at the
    // category.
    window->RestoreSelection(window->tree, nullptr);
    EXPECT_EQ(window->tree->currentItem(), window->tree->topLevelItem(0));

    // From a start node whose children do not hold the first id, the path goes on from
    // the start node itself.
    window->RestoreSelection(window->tree, window->tree->topLevelItem(1));
    EXPECT_EQ(window->tree->currentItem(), window->tree->topLevelItem(1)->child(1)->child(1));
}

// D is never shown and so is not saved. A and B share one host, saved once, giving two entries:
// the host, then C, both hidden.
TEST_F(Trees, SavingVisibleWindowsHidesEachWindowOrItsHostOnce)
{
    TDockingForm *a = makeWindow(QStringLiteral("A"), QRect(100, 100, 300, 200));
    TDockingForm *b = makeWindow(QStringLiteral("B"), QRect(500, 100, 300, 200));
    TDockingForm *c = makeWindow(QStringLiteral("C"), QRect(900, 100, 300, 200));
    makeWindow(QStringLiteral("D"), QRect(900, 500, 300, 200), false);
    TBaseToolWindowForm::DropToolWindow(b, a);
    TBaseToolWindowForm::SaveVisibleWindows();
    const auto saved = TBaseToolWindowForm::SavedVisibleWindows();
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[0], a->HostDockSite());
    EXPECT_EQ(saved[1], c);
    EXPECT_FALSE(a->HostDockSite()->isVisible());
    EXPECT_FALSE(c->isVisible());
}

} // namespace

namespace {

class Lifetime : public ToolWindowTest
{
};

// close on a host hides it instead of freeing it. The guarded pointer survives the flush, and both
// clients stay docked but unavailable.
TEST_F(Lifetime, ClosingAHostOnlyHidesItWithItsWindows)
{
    TDockingForm *a = makeWindow(QStringLiteral("A"), QRect(100, 100, 300, 200));
    TDockingForm *b = makeWindow(QStringLiteral("B"), QRect(500, 100, 300, 200));
    TBaseToolWindowForm::DropToolWindow(b, a);
    QPointer<TTabHostForm> host = a->HostDockSite();
    host->close();
    flushEvents();
    ASSERT_FALSE(host.isNull());
    EXPECT_FALSE(host->IsShown());
    EXPECT_EQ(host->DockedWindows().size(), 2);
    EXPECT_FALSE(a->GetAvailable());
}

// Deleting the owning widget takes the three windows and their host along, and the static list
// ends empty, leaving no stale entries.
TEST_F(Lifetime, TheMainWindowTakesItsToolWindowsAndHostsWithIt)
{
    auto *mainWindow = new QWidget;
    mainWindow->show();
    auto *a = new TDockingForm(mainWindow, QStringLiteral("A"), QSize(300, 200));
    auto *b = new TDockingForm(mainWindow, QStringLiteral("B"), QSize(300, 200));
    auto *c = new TDockingForm(mainWindow, QStringLiteral("C"), QSize(300, 200));
    a->show();
    b->show();
    c->show();
    TBaseToolWindowForm::DropToolWindow(b, a);
    TBaseToolWindowForm::DropToolWindow(c, a->HostDockSite());
    delete mainWindow;
    EXPECT_TRUE(TBaseToolWindowForm::GetToolWindowList().isEmpty());
}

// Only Ctrl+Shift+F12 runs the action; the Ctrl-only press does not, so the spy counts one run.
// The action is cleared at the end because this QAction lives on the stack and is gone after the
// test.
TEST_F(Lifetime, CtrlShiftF12RunsThePalettesAction)
{
    QAction palettes;
    QSignalSpy runs(&palettes, &QAction::triggered);
    TBaseToolWindowForm::SetPalettesAction(&palettes);
    TDockingForm *a = makeWindow(QStringLiteral("A"), QRect(100, 100, 300, 200));
    QTest::keyClick(a, Qt::Key_F12, Qt::ShiftModifier | Qt::ControlModifier);
    QTest::keyClick(a, Qt::Key_F12, Qt::ControlModifier);
    EXPECT_EQ(runs.count(), 1);
    TBaseToolWindowForm::SetPalettesAction(nullptr);
}

} // namespace
