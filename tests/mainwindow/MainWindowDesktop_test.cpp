#include "MainWindowFixture.h"

#include "BaseToolWindowForm.h"
#include "Options.h"
#include "Program.h"
#include "StringTable.h"
#include "XDesktop.h"
#include "frmImage.h"
#include "toolWndColor.h"
#include "toolWndTools.h"
#include "toolWndZonepic.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QTabBar>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>

namespace {

// The main window and its tool windows under openbox, as a user meets them on a desktop:
// what the window manager stacks, minimizes and frames, read back from the manager.
class MainWindowDesktopTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        desktop = XDesktop::instance();
        if (!desktop || !desktop->isRunning())
            GTEST_SKIP() << (desktop ? desktop->error() : QStringLiteral("no desktop was started")).toStdString();
    }
    void TearDown() override
    {
        window.reset();
        MainWindowFixture::TearDown();
    }

    // The program's start: the window, its tool windows on top, shown, its layout loaded.
    TfrmImage &start()
    {
        makeMainWindow();
        MakeToolWindowsStayOnTop();
        window->show();
        EXPECT_TRUE(managed(window.get())) << "the main window was never managed";
        QCoreApplication::sendPostedEvents(); // the first show's layout
        window->activateWindow();
        return *window;
    }

    // The X window the manager sees: a window system that re-creates a window gives it
    // a new one.
    static unsigned long xid(QWidget *w) { return w->windowHandle() ? w->windowHandle()->winId() : 0; }

    bool managed(QWidget *w)
    {
        return XDesktop::waitFor([&] { return desktop->wmState(xid(w)) == 1 && stackIndex(w) >= 0; });
    }
    qsizetype stackIndex(QWidget *w) const { return desktop->clientStacking().indexOf(xid(w)); }

    // The floating tool windows that show.
    static QList<TBaseToolWindowForm *> shownToolWindows()
    {
        QList<TBaseToolWindowForm *> shown;
        for (TBaseToolWindowForm *form : TBaseToolWindowForm::GetToolWindowList()) {
            if (form->isWindow() && form->isVisible())
                shown.append(form);
        }
        return shown;
    }

    // Answers every modal window that comes up: once the manager shows it, `check`
    // looks at it; then it is closed.
    void watchModals(const std::function<void(QWidget *)> &check)
    {
        m_check = check;
        m_poll.setInterval(20);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || m_busy || !modal->isVisible())
                return;
            m_busy = true;
            EXPECT_TRUE(managed(modal)) << "the dialog was never managed: " << modal->metaObject()->className() << " "
                                        << xid(modal) << " state " << desktop->wmState(xid(modal));
            for (TBaseToolWindowForm *form : shownToolWindows())
                EXPECT_TRUE(managed(form)) << form->windowTitle().toStdString();
            m_check(modal);
            ++modalsSeen;
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            m_busy = false;
        });
        m_poll.start();
    }

    int modalsSeen = 0;
    XDesktop *desktop = nullptr;

private:
    std::function<void(QWidget *)> m_check;
    QTimer m_poll;
    bool m_busy = false;
};

// With a stay-on-top tool window showing, the program's question and its file dialog
// open above it, for the window they belong to.
TEST_F(MainWindowDesktopTest, DialogsOpenAboveTheToolWindows)
{
    QStringList asked;
    watchModals([&](QWidget *modal) {
        asked.append(modal->metaObject()->className());
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            asked.last() += QLatin1Char(' ') + box->text();
        // The manager restacks in its own time: the dialog must come to lie above them.
        const auto aboveAll = [&] {
            const QList<unsigned long> stacking = desktop->clientStacking();
            const qsizetype at = stacking.indexOf(xid(modal));
            for (TBaseToolWindowForm *form : shownToolWindows()) {
                if (at <= stacking.indexOf(xid(form)))
                    return false;
            }
            return at >= 0;
        };
        EXPECT_TRUE(XDesktop::waitFor(aboveAll, 10000)) << modal->metaObject()->className() << " lies under a tool window";
        EXPECT_NE(desktop->transientFor(xid(modal)), 0ul);
    });
    TfrmImage &w = start();
    // The palette's first show asks for the material libraries (question 1005).
    w.ViewColor1->trigger();
    ASSERT_TRUE(XDesktop::waitFor([&] { return modalsSeen == 1; }));
    ASSERT_TRUE(managed(toolWndColor));
    EXPECT_TRUE(desktop->netWmState(xid(toolWndColor)).contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
    // File > Open.
    w.FileOpen1Execute();
    EXPECT_EQ(modalsSeen, 2);
    EXPECT_EQ(asked, QStringList({QStringLiteral("QMessageBox ")
                                      + LoadStr(1005).replace(QStringLiteral("\n\r"), QStringLiteral("\n")),
                                  QStringLiteral("QFileDialog")}));
}

// The main window's minimize takes the tool windows with it; they come back as they
// were, none rolled up to its caption.
TEST_F(MainWindowDesktopTest, MinimizingTheMainWindowMinimizesTheProgram)
{
    TfrmImage &w = start();
    w.tsEdit->setCurrentIndex(1); // Prepare
    QCoreApplication::sendPostedEvents();
    w.ViewZonepic1->trigger();
    w.ViewTools1->trigger();
    const QList<TBaseToolWindowForm *> tools{toolWndZonepic, toolWndTools};
    QList<int> heights;
    for (TBaseToolWindowForm *form : tools) {
        ASSERT_TRUE(managed(form)) << form->windowTitle().toStdString();
        heights.append(form->height());
    }

    // The ICCCM states the manager gives the main window and the tools: 3 iconic, 1 normal.
    const auto allInState = [&](int state) {
        return XDesktop::waitFor([&] {
            if (desktop->wmState(xid(&w)) != state)
                return false;
            return std::all_of(tools.begin(), tools.end(),
                               [&](TBaseToolWindowForm *form) { return desktop->wmState(xid(form)) == state; });
        });
    };
    // A window shown just now may still ask to be activated once it is mapped, and an
    // activation brings a minimized group back: minimize once the manager has settled
    // on an active window of ours, as it has long before a user's click.
    const auto settled = [&] {
        if (!std::all_of(tools.begin(), tools.end(),
                         [](TBaseToolWindowForm *form) { return form->windowHandle()->isExposed(); }))
            return false;
        const unsigned long active = desktop->activeWindow();
        return active == xid(&w) || std::any_of(tools.begin(), tools.end(), [&](TBaseToolWindowForm *form) {
                   return active == xid(form);
               });
    };
    ASSERT_TRUE(XDesktop::waitFor(settled)) << "active " << desktop->activeWindow();
    w.showMinimized();
    EXPECT_TRUE(allInState(3)) << "main " << desktop->wmState(xid(&w)) << ", tools "
                               << desktop->wmState(xid(toolWndZonepic)) << " " << desktop->wmState(xid(toolWndTools));
    EXPECT_TRUE(XDesktop::waitFor([&] { return w.isMinimized(); }));
    for (TBaseToolWindowForm *form : tools)
        EXPECT_FALSE(form->Minimized()) << form->windowTitle().toStdString() << " rolled up";

    w.showNormal();
    EXPECT_TRUE(allInState(1));
    for (qsizetype i = 0; i < tools.size(); ++i) {
        EXPECT_FALSE(tools[i]->Minimized()) << tools[i]->windowTitle().toStdString() << " rolled up";
        EXPECT_TRUE(tools[i]->isVisible());
        EXPECT_EQ(tools[i]->height(), heights[i]) << tools[i]->windowTitle().toStdString();
    }
}

// First start: the whole window, frame included, fills the manager's work area.
TEST_F(MainWindowDesktopTest, TheFirstStartFillsTheWorkAreaFrameIncluded)
{
    TfrmImage &w = start();
    const QRect work = desktop->workArea();
    ASSERT_TRUE(work.isValid());
    QRect outer;
    const bool fits = XDesktop::waitFor([&] {
        const QMargins frame = desktop->frameExtents(xid(&w));
        outer = w.geometry().marginsAdded(frame);
        return !frame.isNull() && outer == work;
    });
    EXPECT_TRUE(fits) << "window with frame " << outer.x() << "," << outer.y() << " " << outer.width() << "x"
                      << outer.height() << " in work area " << work.width() << "x" << work.height();
}

// Tool windows the View menu opens where the layout has them land neither on the mode
// tabs nor on the title bar of a window already showing.
TEST_F(MainWindowDesktopTest, OpenedToolWindowsCoverNeitherTheModeTabsNorATitleBar)
{
    watchModals([](QWidget *) {});
    TfrmImage &w = start();
    ASSERT_EQ(w.tsEdit->currentIndex(), 0); // Original
    const QRect tabs(w.tsEdit->mapToGlobal(QPoint()), w.tsEdit->size());
    QList<TBaseToolWindowForm *> opened;
    for (QAction *entry : {w.ViewTools1, w.ViewAlbums1, w.ViewZonepic1, w.ViewHistory1, w.ViewPreview1,
                           w.ViewColorGrabber1}) {
        const QList<TBaseToolWindowForm *> before = shownToolWindows();
        entry->trigger();
        QCoreApplication::processEvents();
        for (TBaseToolWindowForm *form : shownToolWindows()) {
            if (before.contains(form))
                continue;
            ASSERT_TRUE(managed(form)) << form->windowTitle().toStdString();
            const QRect placed = form->frameGeometry();
            EXPECT_FALSE(placed.intersects(tabs)) << form->windowTitle().toStdString() << " covers the mode tabs";
            for (TBaseToolWindowForm *other : before) {
                const QRect caption(other->frameGeometry().topLeft(),
                                    QSize(other->frameGeometry().width(), TBaseToolWindowForm::CaptionHeight()));
                EXPECT_FALSE(placed.intersects(caption)) << form->windowTitle().toStdString() << " covers the title bar of "
                                                         << other->windowTitle().toStdString();
            }
            opened.append(form);
        }
    }
    EXPECT_GE(opened.size(), 5);
}

} // namespace
