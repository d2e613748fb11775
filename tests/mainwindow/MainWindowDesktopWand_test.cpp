#include "MainWindowFixture.h"
// What the user does on the desktop while a wand click, a selection on a large area or a
// move works away from the GUI thread: real input from the X server, which Qt holds in
// its queue while the work runs and hands on, in order, once the area is made or moved.

#include "AwayFromGui.h"
#include "Checkerboard.h"
#include "ImageViewer.h"
#include "MagicW.h"
#include "QORAreas.h"
#include "SelectionTool.h"
#include "UndoManager.h"
#include "XDesktop.h"
#include "XUserInput.h"
#include "frmImage.h"
#include "toolWndTools.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTabBar>
#include <QToolButton>
#include <QTest>
#include <QWindow>

#include <X11/keysym.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace {

// Holds each click's work away from the GUI thread until its round has run on the GUI
// thread, from the event loop the click's wait keeps turning; work beyond the rounds is
// not held.
class THeldClicks
{
public:
    explicit THeldClicks(std::vector<std::function<void()>> rounds)
        : m_rounds(std::move(rounds))
    {
        setAwayFromGuiHook([this] {
            std::unique_lock lock(m_mutex);
            const std::size_t round = m_started++;
            if (round >= m_rounds.size())
                return;
            QMetaObject::invokeMethod(
                qApp,
                [this, round] {
                    m_rounds[round]();
                    const std::lock_guard lock(m_mutex);
                    ++m_ran;
                    m_changed.notify_all();
                },
                Qt::QueuedConnection);
            m_changed.wait(lock, [&] { return m_ran > round || m_ending; });
        });
    }
    ~THeldClicks()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_ending = true;
            m_changed.notify_all();
        }
        setAwayFromGuiHook({});
    }
    std::size_t ran() const
    {
        const std::lock_guard lock(m_mutex);
        return m_ran;
    }

private:
    std::vector<std::function<void()>> m_rounds;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_started = 0;
    std::size_t m_ran = 0;
    bool m_ending = false;
};

class MainWindowDesktopWand : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        desktop = XDesktop::instance();
        if (!desktop || !desktop->isRunning())
            GTEST_SKIP() << (desktop ? desktop->error() : QStringLiteral("no desktop was started")).toStdString();
        if (!desktop->useWindowManager(XDesktop::WindowManager::Openbox))
            GTEST_SKIP() << desktop->error().toStdString();
    }
    void TearDown() override
    {
        window.reset();
        MainWindowFixture::TearDown();
    }

    static unsigned long xid(QWidget *w) { return w->windowHandle() ? w->windowHandle()->winId() : 0; }

    // The viewer's point over the picture pixel `pixel`.
    QPoint clientAt(QPoint pixel) const
    {
        const TImageViewer *viewer = window->imgvMain;
        return viewer->ImageToWorkspace(pixel) - QPoint(viewer->GetOffsetX(), viewer->GetOffsetY());
    }
    // The area a click on `pixel` makes on its own.
    QRegion patchAt(QPoint pixel) const
    {
        const QImage &picture = window->imgvMain->bitmap();
        return TMagicW::Run(picture, pixel.x(), pixel.y(), 20, picture.pixel(pixel)).value_or(QRegion());
    }

    // Shows the main window managed and active, with a rough wall open in Prepare.
    bool showWithWall()
    {
        makeMainWindow();
        window->show();
        if (!XDesktop::waitFor([&] { return desktop->wmState(xid(window.get())) == 1; }))
            return false;
        window->activateWindow();
        if (!XDesktop::waitFor([&] { return QApplication::activeWindow() == window.get(); }))
            return false;
        openPicture(roughWall(600, 400));
        window->tsEdit->setCurrentIndex(TfrmImage::emPrepare);
        return XDesktop::waitFor(
            [&] { return window->imgvMain->isVisible() && window->windowHandle()->isExposed(); });
    }

    XDesktop *desktop = nullptr;
};

// During a click the user undoes, clicks elsewhere with the wand and chooses Colorize:
// nothing of it is lost or taken while the click works. Once its area is made, the undo
// takes it away, the second click makes its own area and Colorize comes, in that order.
TEST_F(MainWindowDesktopWand, InputDuringAClickIsHandledInOrderOnceItsAreaIsMade)
{
    ASSERT_TRUE(showWithWall()) << "the main window was never shown managed and active";
    toolWndTools->AllBtnClick(toolWndTools->ToolButton(tiMagicWand));
    SelectionCombineMode = scmAdd;

    const QPoint first(300, 200), second(150, 100);
    const QRegion secondPatch = patchAt(second);
    ASSERT_FALSE(secondPatch.isEmpty());
    ASSERT_NE(secondPatch, patchAt(first));
    XUserInput user(desktop->displayName());
    ASSERT_TRUE(user.isOpen());
    // During the first click: Edit > Undo by its keys, and a click elsewhere with the
    // wand. During that second click: the Colorize tab.
    qsizetype areasDuringFirst = -1, areasDuringSecond = -1;
    int modeDuringSecond = -1;
    bool read = false;
    THeldClicks held({[&] {
                          user.control(XK_z);
                          user.click(window->imgvMain->mapToGlobal(clientAt(second)));
                          read = user.waitUntilRead(xid(window.get()));
                          areasDuringFirst = window->FQORAreas->Count();
                      },
                      [&] {
                          areasDuringSecond = window->FQORAreas->Count();
                          const QRect colorize = window->tsEdit->tabRect(TfrmImage::emColorize);
                          user.click(window->tsEdit->mapToGlobal(colorize.center()));
                          read = read && user.waitUntilRead(xid(window.get()));
                          modeDuringSecond = window->editMode();
                      }});
    QTest::mouseClick(window->imgvMain, Qt::LeftButton, {}, clientAt(first));
    ASSERT_EQ(held.ran(), 1u);
    EXPECT_EQ(areasDuringFirst, 0);
    ASSERT_EQ(window->FQORAreas->Count(), 1); // the first click's
    EXPECT_EQ(window->FQORAreas->GetItem(0).region(), patchAt(first));

    EXPECT_TRUE(XDesktop::waitFor([&] { return window->editMode() == TfrmImage::emColorize; }));
    EXPECT_TRUE(read) << "the program never read the input";
    ASSERT_EQ(held.ran(), 2u) << "the second click never came";
    EXPECT_EQ(areasDuringSecond, 0); // the undo took the first click's area
    EXPECT_EQ(modeDuringSecond, TfrmImage::emPrepare);
    ASSERT_EQ(window->FQORAreas->Count(), 1);
    EXPECT_EQ(window->FQORAreas->GetItem(0).region(), secondPatch);
    // The undone step was cut off by the second click's.
    EXPECT_EQ(window->UndoManager().Count(), 1);
}

// A rectangle added to an area of many rectangles: during its combination the user
// undoes, drags another rectangle and, during that one's, chooses Colorize. Once the
// first is made, the undo takes it back, the second is added to the area as it was, and
// Colorize comes, in that order.
TEST_F(MainWindowDesktopWand, InputDuringARectangleOnALargeAreaIsHandledInOrderOnceItIsMade)
{
    ASSERT_TRUE(showWithWall()) << "the main window was never shown managed and active";
    const QRegion board = checkerboardRegion(TPictureHost::kRectsCombinedAtOnce);
    TQORArea &area = window->AddArea(nullptr);
    area.BuildArea(board, true);
    window->SelectArea(&area);
    window->RefreshAreaList();
    toolWndTools->AllBtnClick(toolWndTools->ToolButton(tiRectangle));
    SelectionCombineMode = scmAdd;
    const auto marked = [&](QPoint from, QPoint to) {
        const TImageViewer *viewer = window->imgvMain;
        const QPoint offset(viewer->GetOffsetX(), viewer->GetOffsetY());
        return QRegion(QRect(viewer->WorkspaceToImage(clientAt(from) + offset),
                             viewer->WorkspaceToImage(clientAt(to) + offset) - QPoint(1, 1)));
    };
    const QPoint first[2] = {{50, 100}, {150, 250}}, second[2] = {{300, 50}, {450, 300}};
    XUserInput user(desktop->displayName());
    ASSERT_TRUE(user.isOpen());
    QRegion duringFirst, duringSecond;
    int modeDuringSecond = -1;
    bool read = false;
    THeldClicks held({[&] {
                          user.control(XK_z);
                          user.drag(window->imgvMain->mapToGlobal(clientAt(second[0])),
                                    window->imgvMain->mapToGlobal(clientAt(second[1])));
                          read = user.waitUntilRead(xid(window.get()));
                          duringFirst = window->FQORAreas->GetItem(0).region();
                      },
                      // The undo's own work.
                      [] {},
                      [&] {
                          duringSecond = window->FQORAreas->GetItem(0).region();
                          const QRect colorize = window->tsEdit->tabRect(TfrmImage::emColorize);
                          user.click(window->tsEdit->mapToGlobal(colorize.center()));
                          read = read && user.waitUntilRead(xid(window.get()));
                          modeDuringSecond = window->editMode();
                      }});
    TImageViewer *viewer = window->imgvMain;
    QTest::mousePress(viewer, Qt::LeftButton, {}, clientAt(first[0]));
    QTest::mouseMove(viewer, clientAt(first[1]));
    QTest::mouseRelease(viewer, Qt::LeftButton, {}, clientAt(first[1]));
    ASSERT_EQ(held.ran(), 1u);
    EXPECT_EQ(duringFirst, board);
    ASSERT_EQ(window->FQORAreas->Count(), 1);
    EXPECT_EQ(window->FQORAreas->GetItem(0).region(), board.united(marked(first[0], first[1])));

    EXPECT_TRUE(XDesktop::waitFor([&] { return window->editMode() == TfrmImage::emColorize; }));
    EXPECT_TRUE(read) << "the program never read the input";
    ASSERT_EQ(held.ran(), 3u) << "the second rectangle never came";
    EXPECT_EQ(duringSecond, board); // the undo took the first rectangle back
    EXPECT_EQ(modeDuringSecond, TfrmImage::emPrepare);
    ASSERT_EQ(window->FQORAreas->Count(), 1);
    EXPECT_EQ(window->FQORAreas->GetItem(0).region(), board.united(marked(second[0], second[1])));
    // The undone step was cut off by the second rectangle's.
    EXPECT_EQ(window->UndoManager().Count(), 1);
}

// During a move's release the user undoes and chooses Colorize: once the area is moved,
// the undo takes the move back and Colorize comes, in that order.
TEST_F(MainWindowDesktopWand, InputDuringAMoveIsHandledInOrderOnceTheAreaIsMoved)
{
    ASSERT_TRUE(showWithWall()) << "the main window was never shown managed and active";
    window->imgvMain->SetZoom(100.0);
    QRegion shape;
    for (int tooth = 0; tooth < 40; ++tooth)
        shape += QRegion(50 + tooth * 5, 60, 3, 80 + tooth % 9);
    TQORArea &area = window->AddArea(nullptr);
    area.BuildArea(shape, true);
    window->SelectArea(&area);
    toolWndTools->AllBtnClick(toolWndTools->ToolButton(tiMove));

    XUserInput user(desktop->displayName());
    ASSERT_TRUE(user.isOpen());
    QRegion during;
    bool read = false;
    THeldClicks held({[&] {
        user.control(XK_z);
        const QRect colorize = window->tsEdit->tabRect(TfrmImage::emColorize);
        user.click(window->tsEdit->mapToGlobal(colorize.center()));
        read = user.waitUntilRead(xid(window.get()));
        during = area.region();
    }});
    const QPoint from = clientAt(QPoint(100, 100)), to = from + QPoint(40, 30);
    QTest::mousePress(window->imgvMain, Qt::LeftButton, {}, from);
    QTest::mouseMove(window->imgvMain, (from + to) / 2);
    QTest::mouseMove(window->imgvMain, to);
    QTest::mouseRelease(window->imgvMain, Qt::LeftButton, {}, to);
    ASSERT_EQ(held.ran(), 1u);
    EXPECT_EQ(during, shape);
    EXPECT_EQ(area.region(), shape.translated(40, 30));

    EXPECT_TRUE(XDesktop::waitFor([&] { return window->editMode() == TfrmImage::emColorize; }));
    EXPECT_TRUE(read) << "the program never read the input";
    EXPECT_EQ(area.region(), shape); // the undo came after the move
    EXPECT_EQ(window->UndoManager().Caret(), -1);
    EXPECT_EQ(window->UndoManager().Count(), 1);
}

} // namespace
