#include "MainWindowFixture.h"

#include "BaseToolWindowForm.h"
#include "HiddenWindows.h"
#include "ImageViewer.h"
#include "QORArea.h"
#include "QORAreas.h"
#include "Options.h"
#include "Program.h"
#include "StringTable.h"
#include "XDesktop.h"
#include "XUserInput.h"
#include "frmImage.h"
#include "TabHostForm.h"
#include "ToolWindowTitleBar.h"
#include "TipsDlg.h"
#include "PixelSelectorDlg.h"
#include "toolWndAlbums.h"
#include "toolWndColorPreview.h"
#include "toolWndHistory.h"
#include "toolWndIndustry.h"
#include "toolWndMyColors.h"
#include "toolWndColor.h"
#include "toolWndHarmonies.h"
#include "toolWndTools.h"
#include "toolWndZonepic.h"
#include "UserInterface.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QToolBar>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <X11/keysym.h>

#include <algorithm>
#include <functional>

namespace {

using WindowManager = XDesktop::WindowManager;

// The main window and its tool windows under each window manager, as a user meets them on
// a desktop: what the manager stacks, minimizes and frames, read back from the manager.
class MainWindowDesktopTest : public MainWindowFixture, public ::testing::WithParamInterface<WindowManager>
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        desktop = XDesktop::instance();
        if (!desktop || !desktop->isRunning())
            GTEST_SKIP() << (desktop ? desktop->error() : QStringLiteral("no desktop was started")).toStdString();
        if (!desktop->useWindowManager(GetParam())) {
            if (desktop->error().endsWith(QStringLiteral("is not installed")))
                GTEST_SKIP() << desktop->error().toStdString();
            FAIL() << desktop->error().toStdString();
        }
    }
    void TearDown() override
    {
        for (unsigned long foreign : std::as_const(foreignWindows))
            desktop->destroyForeignWindow(foreign);
        window.reset();
        MainWindowFixture::TearDown();
    }

    // Another program's window, activated as a task bar does: once the program has handled
    // what the server told it so far, as it has long before a user's click. (Its own
    // activation of a window it saw mapped late, or of a dialog on the next turn of the event
    // loop after the show, would otherwise come after the switch and take the focus back.)
    unsigned long activateAnotherProgram()
    {
        EXPECT_TRUE(desktop->waitForEventsHandled(xid(window.get())))
            << "the program never read its events up to a change of its main window";
        const unsigned long other = desktop->createForeignWindow(QRect(300, 200, 700, 600), QStringLiteral("Browser"));
        foreignWindows.append(other);
        EXPECT_TRUE(XDesktop::waitFor([&] {
            return desktop->wmState(other) == 1 && desktop->clientList().contains(other);
        })) << "the other program's window was never managed";
        desktop->requestActivate(other);
        EXPECT_TRUE(XDesktop::waitFor([&] { return desktop->activeWindow() == other; }))
            << "the other program's window never became active";
        return other;
    }

    // The program's start: the window, its tool windows on top, shown, its layout loaded.
    TfrmImage &start()
    {
        KeepHiddenWindowsOffTheDesktop();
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
        // With no manager a window is on the screen once the server maps it.
        if (desktop->windowManager() == WindowManager::NoManager)
            return XDesktop::waitFor([&] { return desktop->isMapped(xid(w)); });
        return XDesktop::waitFor(
            [&] { return desktop->wmState(xid(w)) == 1 && desktop->clientList().contains(xid(w)); });
    }

    // The palettes ask to be left out of task bars and pagers, as parts of the main
    // window's entry.
    void expectOffTaskBars(const QList<TBaseToolWindowForm *> &palettes)
    {
        // The manager publishes the states it took in its own time.
        for (TBaseToolWindowForm *form : palettes) {
            QStringList states;
            EXPECT_TRUE(XDesktop::waitFor([&] {
                states = desktop->netWmState(xid(form));
                return states.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"))
                       && states.contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER"));
            }, 5000)) << form->windowTitle().toStdString() << ": " << states.join(QLatin1Char(' ')).toStdString();
        }
    }

    // Whether `dialog` lies above every floating palette that shows, as the manager
    // stacks them.
    bool aboveThePalettes(QWidget *dialog) const
    {
        const QList<unsigned long> stacking = desktop->clientStacking();
        const qsizetype at = stacking.indexOf(xid(dialog));
        for (TBaseToolWindowForm *form : shownToolWindows()) {
            if (at <= stacking.indexOf(xid(form)))
                return false;
        }
        return at >= 0;
    }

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
            if (auto *dialog = qobject_cast<QDialog *>(modal); dialog && dialog->isVisible())
                dialog->reject();
            m_busy = false;
        });
        m_poll.start();
    }

    // Whether every window of `below` lies under every window of `above` in the
    // manager's stacking (bottom first); windows it does not manage count as not.
    bool stackedBelow(const QList<unsigned long> &below, const QList<unsigned long> &above) const
    {
        const QList<unsigned long> stacking = desktop->clientStacking();
        for (unsigned long low : below) {
            const qsizetype at = stacking.indexOf(low);
            if (at < 0)
                return false;
            for (unsigned long high : above) {
                if (stacking.indexOf(high) <= at)
                    return false;
            }
        }
        return true;
    }
    QString stackingText() const
    {
        QStringList names;
        for (unsigned long id : desktop->clientStacking()) {
            QString name = QString::number(id, 16);
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (top->isVisible() && xid(top) == id)
                    name = top->windowTitle().isEmpty() ? QLatin1String(top->metaObject()->className())
                                                        : top->windowTitle();
            }
            if (foreignWindows.contains(id))
                name = QStringLiteral("other program");
            names.append(name);
        }
        return names.join(QStringLiteral(" < "));
    }
    static QList<unsigned long> xids(const QList<TBaseToolWindowForm *> &forms)
    {
        QList<unsigned long> ids;
        for (TBaseToolWindowForm *form : forms)
            ids.append(xid(form));
        return ids;
    }

    // The main window minimized as its title-bar button asks the manager: `palettes` go
    // with it, none rolled up; restored from the task bar, they come back at their places
    // and sizes, above it.
    void minimizeAndRestore(TfrmImage &w, const QList<TBaseToolWindowForm *> &palettes)
    {
        QList<QRect> bounds;
        QList<bool> rolledUp;
        for (TBaseToolWindowForm *form : palettes) {
            ASSERT_TRUE(managed(form)) << form->windowTitle().toStdString();
            ASSERT_TRUE(XDesktop::waitFor([&] { return form->windowHandle()->isExposed(); }));
            bounds.append(desktop->geometry(xid(form)));
            rolledUp.append(form->Minimized());
        }
        // Minimized once the manager has settled on an active window of ours, as it has
        // long before a user's click.
        ASSERT_TRUE(XDesktop::waitFor([&] {
            const unsigned long active = desktop->activeWindow();
            return active == xid(&w) || xids(palettes).contains(active);
        })) << "active " << desktop->activeWindow();
        // Its own activations, which would bring it back, are asked for by then too.
        ASSERT_TRUE(desktop->waitForEventsHandled(xid(&w)))
            << "the program never read its events up to a change of its main window";

        desktop->requestIconify(xid(&w));
        EXPECT_TRUE(XDesktop::waitFor([&] { return desktop->wmState(xid(&w)) == 3 && w.isMinimized(); }));
        const auto allHidden = [&] {
            return std::none_of(palettes.begin(), palettes.end(), [&](TBaseToolWindowForm *form) {
                return desktop->isMapped(xid(form)) || desktop->wmState(xid(form)) == 1;
            });
        };
        EXPECT_TRUE(XDesktop::waitFor(allHidden)) << "still on the desktop: " << stackingText().toStdString();
        // Nothing of the program is left on the desktop, and no palette rolled up.
        for (qsizetype i = 0; i < palettes.size(); ++i)
            EXPECT_EQ(palettes[i]->Minimized(), rolledUp[i]) << palettes[i]->windowTitle().toStdString();

        desktop->requestActivate(xid(&w));
        EXPECT_TRUE(XDesktop::waitFor([&] { return desktop->wmState(xid(&w)) == 1 && !w.isMinimized(); }));
        for (qsizetype i = 0; i < palettes.size(); ++i) {
            TBaseToolWindowForm *form = palettes[i];
            const std::string title = form->windowTitle().toStdString() + " " + form->objectName().toStdString();
            EXPECT_TRUE(XDesktop::waitFor([&] {
                return desktop->wmState(xid(form)) == 1 && desktop->isMapped(xid(form))
                       && desktop->geometry(xid(form)) == bounds[i];
            })) << title << " state " << desktop->wmState(xid(form)) << " mapped " << desktop->isMapped(xid(form))
                << " at " << desktop->geometry(xid(form)).x() << "," << desktop->geometry(xid(form)).y() << " "
                << desktop->geometry(xid(form)).width() << "x" << desktop->geometry(xid(form)).height()
                << ", was " << bounds[i].x() << "," << bounds[i].y() << " " << bounds[i].width() << "x"
                << bounds[i].height();
            EXPECT_EQ(form->Minimized(), rolledUp[i]) << title;
            EXPECT_TRUE(form->IsShown()) << title;
            EXPECT_FALSE(form->windowState() & Qt::WindowMinimized) << title;
        }
        // Above the main window again, left out of the task bar again, and the focus is
        // the main window's, not a palette's.
        EXPECT_TRUE(XDesktop::waitFor([&] { return stackedBelow({xid(&w)}, xids(palettes)); }))
            << stackingText().toStdString();
        expectOffTaskBars(palettes);
        // fluxbox focuses a window it maps whatever the window asks, at times after the
        // program has handed the focus back: not asserted there.
        if (GetParam() != WindowManager::Fluxbox)
            EXPECT_TRUE(XDesktop::waitFor([&] { return desktop->activeWindow() == xid(&w); }, 5000))
                << "active " << desktop->activeWindow() << ", the main window " << xid(&w) << ": "
                << stackingText().toStdString();
    }

    // `palettes` lie above the main window, not above every program: another program's
    // window the user activates comes above them all; the main window activated again
    // brings them back above it and that other window.
    void switchToAnotherProgramAndBack(TfrmImage &w, const QList<TBaseToolWindowForm *> &palettes)
    {
        for (TBaseToolWindowForm *form : palettes) {
            ASSERT_TRUE(managed(form)) << form->windowTitle().toStdString();
            EXPECT_FALSE(desktop->netWmState(xid(form)).contains(QStringLiteral("_NET_WM_STATE_ABOVE")))
                << form->windowTitle().toStdString();
        }
        expectOffTaskBars(palettes);
        ASSERT_TRUE(XDesktop::waitFor([&] { return stackedBelow({xid(&w)}, xids(palettes)); }))
            << stackingText().toStdString();
        // The program's own activation is through before the user switches away, as it
        // is long before a user's click; a late one would take the focus back.
        ASSERT_TRUE(XDesktop::waitFor([&] {
            const unsigned long active = desktop->activeWindow();
            return active == xid(&w) || xids(palettes).contains(active);
        })) << "active " << desktop->activeWindow();

        const unsigned long other = activateAnotherProgram();
        QList<unsigned long> ours = xids(palettes);
        ours.append(xid(&w));
        EXPECT_TRUE(XDesktop::waitFor([&] { return stackedBelow(ours, {other}); })) << stackingText().toStdString();

        // Back to the program: its palettes above its window and above the other program.
        desktop->requestActivate(xid(&w));
        EXPECT_TRUE(XDesktop::waitFor([&] { return desktop->activeWindow() == xid(&w); }));
        EXPECT_TRUE(XDesktop::waitFor([&] { return stackedBelow({xid(&w), other}, xids(palettes)); }))
            << stackingText().toStdString();
    }

    int modalsSeen = 0;
    XDesktop *desktop = nullptr;
    QList<unsigned long> foreignWindows;

private:
    std::function<void(QWidget *)> m_check;
    QTimer m_poll;
    bool m_busy = false;
};

// What the X server shows of the viewer at 100 %, painted into the window's own picture
// (the areas drawn over each strip of the photograph as it is copied), is what Qt's own
// drawing calls give for the same viewer: the photograph, a ring's frame and a speckled
// area's frame, in the right places.
TEST_P(MainWindowDesktopTest, TheViewerOnScreenShowsThePictureAndTheAreasAsQtDrawsThem)
{
    start();
    QImage photo(1400, 1000, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb((x * 7) & 0xFF, (y * 5) & 0xFF, ((x ^ y) * 3) & 0xFF));
    openPicture(photo);
    window->tsEdit->setCurrentIndex(TfrmImage::emPrepare);
    TImageViewer *viewer = window->imgvMain;
    viewer->SetZoom(100);
    viewer->ScrollTo(0, 0);
    const QRegion ring = QRegion(QRect(50, 40, 500, 400), QRegion::Ellipse)
                             .subtracted(QRegion(QRect(150, 140, 300, 200), QRegion::Ellipse));
    window->FQORAreas->Add().BuildArea(ring, true);
    QRegion speckle;
    for (int y = 300; y < 520; ++y)
        for (int x = 380; x < 700; ++x)
            if ((x * 31 + y * 17) % 11 < 6)
                speckle += QRect(x, y, 1, 1);
    window->FQORAreas->Add().BuildArea(speckle, true);
    for (TBaseToolWindowForm *form : shownToolWindows())
        form->hide();
    viewer->update();
    // The server keeps no pixels of a window under another: what the manager or any
    // window left showing covers (with room for its frame) is not compared.
    const auto covered = [&] {
        QRegion region;
        for (QWidget *other : QApplication::topLevelWidgets())
            if (other != window.get() && other->isVisible())
                region += other->frameGeometry().adjusted(-40, -40, 40, 40).translated(-viewer->mapToGlobal(QPoint()));
        return region;
    };
    // A painter with a clip of its own leaves every pixel to Qt's drawing calls.
    const auto qtDrawing = [&] {
        QImage image(viewer->size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.setClipRect(image.rect());
        viewer->render(&painter);
        painter.end();
        return image;
    };
    QImage onScreen, drawn;
    const auto differences = [&] {
        QList<QPoint> at;
        const QRegion skip = covered();
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (onScreen.pixel(x, y) != drawn.pixel(x, y) && !skip.contains(QPoint(x, y)))
                    at.append(QPoint(x, y));
        return at;
    };
    XDesktop::waitFor([&] {
        const QPoint at = viewer->mapTo(window.get(), QPoint());
        drawn = qtDrawing();
        onScreen = window->windowHandle()
                       ->screen()
                       ->grabWindow(xid(window.get()), at.x(), at.y(), viewer->width(), viewer->height())
                       .toImage()
                       .convertToFormat(QImage::Format_RGB32);
        return onScreen.size() == drawn.size() && differences().isEmpty();
    }, 10000);
    ASSERT_EQ(onScreen.size(), drawn.size());
    const QList<QPoint> different = differences();
    EXPECT_TRUE(different.isEmpty()) << different.size() << " pixels differ, the first at " << different.value(0).x()
                                     << "," << different.value(0).y();
    // Most of the viewer was compared.
    const QRegion shown = QRegion(QRect(QPoint(), viewer->size())).subtracted(covered());
    qint64 shownPixels = 0;
    for (const QRect &r : shown)
        shownPixels += qint64(r.width()) * r.height();
    EXPECT_GT(shownPixels * 2, qint64(viewer->width()) * viewer->height());
    // The frames are there: the ring's left edge and a speckled pixel's edge are not the
    // photograph's pixels, a pixel inside the ring's hole is.
    const QPoint client = viewer->CalculateClientRect().topLeft();
    EXPECT_NE(drawn.pixel(client + QPoint(50, 240)), photo.pixel(50, 240));
    EXPECT_EQ(drawn.pixel(client + QPoint(300, 240)), photo.pixel(300, 240));
    bool speckleFramed = false;
    for (int x = 380; x < 700 && !speckleFramed; ++x)
        speckleFramed = drawn.pixel(client + QPoint(x, 400)) != photo.pixel(x, 400);
    EXPECT_TRUE(speckleFramed);
}

// A manager too busy to answer takes the program's shows and hides late. Once it has
// caught up, the desktop shows what the program shows: a palette the user's clicks on
// the mode tabs hid before the manager took it is not on the desktop (xfwm4 would leave
// it there, unpainted), one hidden and shown again is.
TEST_P(MainWindowDesktopTest, OnceABusyManagerCatchesUpTheDesktopShowsThePalettesTheModeShows)
{
    TfrmImage &w = start();
    ASSERT_EQ(w.tsEdit->currentIndex(), 0); // Original
    const auto click = [&](int mode) {
        QTest::mouseClick(w.tsEdit, Qt::LeftButton, {}, w.tsEdit->tabRect(mode).center());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(w.tsEdit->currentIndex(), mode);
    };
    const auto onDesktop = [&](QWidget *form) {
        return desktop->isMapped(xid(form)) && desktop->wmState(xid(form)) == 1;
    };
    const auto offDesktop = [&](QWidget *form) {
        return !desktop->isMapped(xid(form)) && desktop->wmState(xid(form)) != 1;
    };
    const int original = 0;
    const int prepare = TfrmImage::emPrepare;
    for (const QList<int> &clicks : QList<QList<int>>{{prepare, original}, {prepare, original, prepare}}) {
        SCOPED_TRACE(testing::PrintToString(std::vector<int>(clicks.begin(), clicks.end())));
        ASSERT_TRUE(desktop->waitForManager());
        ASSERT_TRUE(desktop->pauseManager());
        for (int mode : clicks)
            click(mode);
        desktop->resumeManager();
        ASSERT_TRUE(desktop->waitForManager());
        const QList<TBaseToolWindowForm *> shown = shownToolWindows();
        EXPECT_EQ(shown.isEmpty(), clicks.last() == original);
        for (TBaseToolWindowForm *form : TBaseToolWindowForm::GetToolWindowList()) {
            if (!form->isWindow())
                continue;
            const bool visible = form->isVisible();
            EXPECT_TRUE(XDesktop::waitFor([&] { return visible ? onDesktop(form) : offDesktop(form); }, 5000))
                << form->windowTitle().toStdString() << (visible ? " is not" : " is") << " on the desktop: mapped "
                << desktop->isMapped(xid(form)) << ", state " << desktop->wmState(xid(form));
        }
        click(original);
    }
}

// With a tool window showing, the program's question and its file dialog open above it,
// for the window they belong to.
TEST_P(MainWindowDesktopTest, DialogsOpenAboveTheToolWindows)
{
    QStringList asked;
    watchModals([&](QWidget *modal) {
        asked.append(modal->metaObject()->className());
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            asked.last() += QLatin1Char(' ') + box->text();
        // The manager restacks in its own time: the dialog must come to lie above them.
        EXPECT_TRUE(XDesktop::waitFor([&] { return aboveThePalettes(modal); }, 10000))
            << modal->metaObject()->className() << " lies under a tool window";
        EXPECT_NE(desktop->transientFor(xid(modal)), 0ul);
    });
    TfrmImage &w = start();
    // The palette's first show asks for the material libraries (question 1005).
    w.ViewColor1->trigger();
    ASSERT_TRUE(XDesktop::waitFor([&] { return modalsSeen == 1; }));
    ASSERT_TRUE(managed(toolWndColor));
    // Above the program's windows only, not above every program's.
    EXPECT_FALSE(desktop->netWmState(xid(toolWndColor)).contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
    // File > Open.
    w.FileOpen1Execute();
    EXPECT_EQ(modalsSeen, 2);
    EXPECT_EQ(asked, QStringList({QStringLiteral("QMessageBox ")
                                      + LoadStr(1005).replace(QStringLiteral("\n\r"), QStringLiteral("\n")),
                                  QStringLiteral("QFileDialog")}));
}

// The main window's minimize, as its title-bar button asks the manager for it, hides
// every palette of the mode with it, tab hosts included; restored from the task bar,
// they come back at their places and sizes, rolled up only if they were before.
TEST_P(MainWindowDesktopTest, MinimizingTheMainWindowHidesItsPalettesAndRestoringBringsThemBack)
{
    watchModals([](QWidget *) {});
    TfrmImage &w = start();
    for (int mode : {int(TfrmImage::emPrepare), int(TfrmImage::emColorize)}) {
        SCOPED_TRACE(mode == TfrmImage::emPrepare ? "Prepare" : "Colorize");
        w.tsEdit->setCurrentIndex(mode);
        QCoreApplication::sendPostedEvents();
        const QList<TBaseToolWindowForm *> palettes = shownToolWindows();
        ASSERT_GE(palettes.size(), 2);
        if (mode == TfrmImage::emPrepare)
            EXPECT_TRUE(palettes.contains(toolWndTools));
        else
            EXPECT_TRUE(palettes.contains(toolWndAlbums));
        minimizeAndRestore(w, palettes);
    }
}

// The palettes lie above the program's own windows only: another program's window the
// user activates comes above them all, and the program's window brings them back above it.
TEST_P(MainWindowDesktopTest, PalettesStayAboveTheProgramsWindowsOnlyNotAboveAnotherProgram)
{
    watchModals([](QWidget *) {});
    TfrmImage &w = start();
    w.tsEdit->setCurrentIndex(TfrmImage::emColorize);
    QCoreApplication::sendPostedEvents();
    const QList<TBaseToolWindowForm *> palettes = shownToolWindows();
    ASSERT_GE(palettes.size(), 3); // the areas, the albums and the harmonies' tab host
    switchToAnotherProgramAndBack(w, palettes);
}

// Every kind of palette the View menu opens, floating or in its tab host, goes and comes
// back with the main window, and lies under another program's window the user activates.
TEST_P(MainWindowDesktopTest, EveryKindOfPaletteGoesWithTheMainWindowAndLiesUnderAnotherProgram)
{
    watchModals([](QWidget *) {});
    TfrmImage &w = start();
    for (QAction *entry : {w.ViewColor1, w.ViewHistory1, w.ViewPreview1, w.ViewColorGrabber1, w.ViewMyColors1,
                           w.ViewIndustryColors1, w.ViewHarmonies1, w.ViewZonepic1, w.ViewAlbums1, w.ViewTools1}) {
        ASSERT_TRUE(entry->isEnabled()) << entry->text().toStdString();
        entry->trigger();
        QCoreApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents();
    const QList<TBaseToolWindowForm *> palettes = shownToolWindows();
    for (TBaseToolWindowForm *kind :
         std::initializer_list<TBaseToolWindowForm *>{toolWndColor, toolWndHistory, toolWndColorPreview,
                                                      PixelSelectorDlg, toolWndMyColors, toolWndIndustry,
                                                      toolWndHarmonies, toolWndZonepic, toolWndAlbums, toolWndTools}) {
        ASSERT_NE(kind, nullptr);
        EXPECT_TRUE(palettes.contains(kind->IsDocked() ? kind->HostDockSite() : kind))
            << kind->objectName().toStdString() << " does not show";
    }
    minimizeAndRestore(w, palettes);
    switchToAnotherProgramAndBack(w, palettes);
}

// A dialog object shown a second time belongs to the main window again and stays above
// no other program.
TEST_P(MainWindowDesktopTest, ADialogShownAgainIsNotAboveOtherPrograms)
{
    TfrmImage &w = start();
    QDialog dialog(&w);
    dialog.setWindowTitle(QStringLiteral("Question"));
    dialog.resize(300, 200);
    dialog.setModal(true);
    for (int show = 0; show < 2; ++show) {
        SCOPED_TRACE(show == 0 ? "first show" : "second show");
        dialog.show();
        ASSERT_TRUE(managed(&dialog));
        EXPECT_FALSE(desktop->netWmState(xid(&dialog)).contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
        EXPECT_EQ(desktop->transientFor(xid(&dialog)), xid(&w));
        const unsigned long other = activateAnotherProgram();
        EXPECT_TRUE(XDesktop::waitFor([&] { return stackedBelow({xid(&dialog)}, {other}); }))
            << stackingText().toStdString();
        dialog.hide();
        EXPECT_TRUE(XDesktop::waitFor([&] { return !desktop->isMapped(xid(&dialog)); }));
        desktop->requestActivate(xid(&w));
        EXPECT_TRUE(XDesktop::waitFor([&] { return desktop->activeWindow() == xid(&w); }));
    }
}

// The cases of the program's dialogs, run also under xfwm4 with its compositor on.
class MainWindowDialogsDesktopTest : public MainWindowDesktopTest
{
};

// A printer for the reports, with every dialog and message box the program's own.
class TPrinterInstalled : public TQtUserInterface
{
public:
    QStringList printerNames() override { return {QStringLiteral("Office")}; }
};

// Every dialog and message box the user opens from the main window or its palettes
// belongs to the main window (also one whose object a palette owns), opens above every
// palette that shows, asks to stay above no other program, and goes under another
// program the user activates.
TEST_P(MainWindowDialogsDesktopTest, EveryDialogBelongsToTheMainWindowAboveThePalettesAndUnderAnotherProgram)
{
    std::unique_ptr<TUserInterface> previous = setUserInterface(std::make_unique<TPrinterInstalled>());
    const auto restore = qScopeGuard([&] { setUserInterface(std::move(previous)); });
    QStringList seen;
    watchModals([&](QWidget *modal) {
        seen.append(QLatin1String(modal->metaObject()->className()));
        SCOPED_TRACE(seen.last().toStdString());
        EXPECT_EQ(desktop->transientFor(xid(modal)), xid(window.get()));
        EXPECT_FALSE(desktop->netWmState(xid(modal)).contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
        EXPECT_TRUE(XDesktop::waitFor([&] { return aboveThePalettes(modal); }, 10000)) << stackingText().toStdString();
        // Another program the user starts and works in.
        const unsigned long other = activateAnotherProgram();
        EXPECT_TRUE(XDesktop::waitFor([&] { return stackedBelow({xid(modal)}, {other}); }))
            << stackingText().toStdString() << "; the dialog's states "
            << desktop->netWmState(xid(modal)).join(QLatin1Char(' ')).toStdString();
    });
    TfrmImage &w = start();
    openPicture(filled(400, 300, qRgb(200, 200, 200)));
    TQORArea &area = w.FQORAreas->Add();
    area.BuildArea(QRegion(20, 20, 100, 80), true);
    area.SetColor(TColor(0x00336699));
    toolWndZonepic->RefreshAreaList();
    w.SelectArea(&area);
    w.tsEdit->setCurrentIndex(TfrmImage::emColorize);
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(toolWndZonepic->isVisible());

    // The report from its button on the main window's tool bar, as the user starts it.
    const auto clickToolButton = [&](QAction *action) {
        for (QToolBar *bar : w.findChildren<QToolBar *>()) {
            if (QWidget *button = bar->widgetForAction(action); button && button->isVisible()) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no tool button for " << action->objectName().toStdString();
    };
    const struct
    {
        const char *opens;
        std::function<void()> open;
    } rows[] = {
        // The colour palette's first show asks a question; the palette then lies above
        // the areas palette, which owns the reports' objects.
        {"QMessageBox", [&] { clickToolButton(w.ViewColor1); }},
        {"TReportFormV2", [&] { clickToolButton(w.ToolsGenReport1); }},
        {"TColorChipDlg", [&] { w.ToolsGenColorChip1->trigger(); }},
        {"TZonepicPropsDlg", [&] { toolWndZonepic->Properties1->trigger(); }},
        {"TOptionsDlg", [&] { w.ToolsOptions1->trigger(); }},
        {"TAboutDlg", [&] { w.HelpAbout1->trigger(); }},
        {"TTipsDlg", [&] { w.TipoftheDay1->trigger(); }},
        {"TFileInfoDlg", [&] { w.FileInfo1->trigger(); }},
        {"TPrintOptionsDlg", [&] { w.FilePrint1->trigger(); }},
        {"TPurchaseDlg", [&] { w.PurchaseMaterials1->trigger(); }},
        {"TPaintCalcuWzd", [&] { w.PaintCalculator1->trigger(); }},
        {"QFileDialog", [&] { w.FileOpen1->trigger(); }},
        // Calibration without its library: message 1082.
        {"QMessageBox", [&] { w.ToolsCalibration1->trigger(); }},
    };
    QStringList expected;
    for (const auto &row : rows) {
        expected.append(QLatin1String(row.opens));
        // Back to the program, as the user clicks its window.
        desktop->requestActivate(xid(&w));
        ASSERT_TRUE(XDesktop::waitFor([&] { return desktop->activeWindow() == xid(&w); }));
        ASSERT_TRUE(desktop->waitForEventsHandled(xid(&w)));
        row.open();
        QCoreApplication::processEvents();
        EXPECT_EQ(seen.size(), expected.size()) << row.opens << " did not open";
        while (seen.size() < expected.size())
            seen.append(QStringLiteral("none"));
    }
    EXPECT_EQ(seen, expected);
}

// Minimized with a dialog open, the main window takes the dialog along; restored, the
// dialog is back above it with the focus, and once it closes the focus is the main
// window's.
TEST_P(MainWindowDialogsDesktopTest, MinimizingTakesAnOpenDialogAlongAndTheFocusComesBackToIt)
{
    QStringList seen;
    watchModals([&](QWidget *modal) {
        seen.append(QLatin1String(modal->metaObject()->className()));
        TfrmImage &w = *window;
        ASSERT_TRUE(XDesktop::waitFor([&] { return desktop->activeWindow() == xid(modal); }))
            << "active " << desktop->activeWindow();
        ASSERT_TRUE(desktop->waitForEventsHandled(xid(&w)));
        desktop->requestIconify(xid(&w));
        EXPECT_TRUE(XDesktop::waitFor([&] { return desktop->wmState(xid(&w)) == 3 && w.isMinimized(); }));
        EXPECT_TRUE(XDesktop::waitFor([&] { return !desktop->isMapped(xid(modal)); }))
            << "the dialog is left on the desktop, state " << desktop->wmState(xid(modal));
        desktop->requestActivate(xid(&w));
        EXPECT_TRUE(XDesktop::waitFor([&] { return desktop->wmState(xid(&w)) == 1 && !w.isMinimized(); }));
        EXPECT_TRUE(XDesktop::waitFor([&] { return desktop->isMapped(xid(modal)) && aboveThePalettes(modal); }))
            << stackingText().toStdString();
        // As after a restore without a dialog (above), not asserted under fluxbox.
        if (GetParam() != WindowManager::Fluxbox)
            EXPECT_TRUE(XDesktop::waitFor([&] { return desktop->activeWindow() == xid(modal); }))
                << "active " << desktop->activeWindow() << ", the dialog " << xid(modal);
    });
    TfrmImage &w = start();
    w.tsEdit->setCurrentIndex(TfrmImage::emPrepare);
    QCoreApplication::sendPostedEvents();
    ASSERT_FALSE(shownToolWindows().isEmpty());
    w.ToolsOptions1->trigger();
    EXPECT_EQ(seen, QStringList{QStringLiteral("TOptionsDlg")});
    EXPECT_TRUE(XDesktop::waitFor([&] { return desktop->activeWindow() == xid(&w); }))
        << "active " << desktop->activeWindow() << ", the main window " << xid(&w);
}

// First start: the whole window, frame included, fills the manager's work area.
TEST_P(MainWindowDesktopTest, TheFirstStartFillsTheWorkAreaFrameIncluded)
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
TEST_P(MainWindowDesktopTest, OpenedToolWindowsCoverNeitherTheModeTabsNorATitleBar)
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

// When the dialog the user was in closes, the keyboard focus is the main window's again,
// so that its shortcuts work without a click.
TEST_P(MainWindowDesktopTest, ClosingTheDialogTheUserWasInGivesTheFocusBackToTheMainWindow)
{
    bool focused = false;
    watchModals([&](QWidget *modal) {
        focused = XDesktop::waitFor([&] { return desktop->activeWindow() == xid(modal); });
    });
    TfrmImage &w = start();
    ASSERT_TRUE(XDesktop::waitFor([&] { return desktop->activeWindow() == xid(&w); }))
        << "active " << desktop->activeWindow() << ", the main window " << xid(&w);
    w.TipoftheDay1->trigger();
    ASSERT_EQ(modalsSeen, 1);
    EXPECT_TRUE(focused) << "the tip never had the focus";
    EXPECT_TRUE(XDesktop::waitFor([&] { return desktop->activeWindow() == xid(&w); }, 5000))
        << "active " << desktop->activeWindow() << ", the main window " << xid(&w);
}

// The program on an X server that no window manager manages.
class MainWindowWithoutManagerTest : public MainWindowDesktopTest
{
};

// Without a window manager nothing gives the program's window the keyboard focus when it
// shows, nor hands it on when a window goes (the server gives it to the root window). From
// the start, and once the user closes the window they were in (the start-up's Tip of the
// Day by its button, a palette by its title bar's), the keys go to the main window:
// Ctrl+O opens the file dialog without a click first.
TEST_P(MainWindowWithoutManagerTest, TheKeysGoToTheMainWindowFromTheStartAndWhenTheWindowTheUserWasInCloses)
{
    XUserInput user(desktop->displayName());
    ASSERT_TRUE(user.isOpen());
    QStringList seen;
    bool focused = false;
    watchModals([&](QWidget *modal) {
        seen.append(QLatin1String(modal->metaObject()->className()));
        auto *tips = qobject_cast<TTipsDlg *>(modal);
        if (!tips)
            return;
        focused = XDesktop::waitFor(
            [&] { return desktop->activeWindow() == xid(tips) && tips->windowHandle()->isExposed(); });
        user.click(tips->btnClose->mapToGlobal(tips->btnClose->rect().center()));
        EXPECT_TRUE(XDesktop::waitFor([&] { return !tips->isVisible(); })) << "the Close button did not close the tip";
    });
    // Shown as the program shows it, asking for no activation of its own.
    KeepHiddenWindowsOffTheDesktop();
    TfrmImage &w = makeMainWindow();
    MakeToolWindowsStayOnTop();
    w.show();
    ASSERT_TRUE(managed(&w));
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(desktop->waitForEventsHandled(xid(&w)));

    // What comes before the keys; `focused` tells that the window closed had the focus.
    const struct
    {
        const char *after;
        std::function<void()> happen;
    } rows[] = {
        {"the start", [&] { focused = true; }},
        {"the Tip of the Day",
         [&] {
             // Shown by the start-up once the program is up.
             Options->ShowTips = true;
             w.HandleStartup();
             EXPECT_TRUE(XDesktop::waitFor([&] {
                 return seen.contains(QStringLiteral("TTipsDlg")) && !QApplication::activeModalWidget();
             }));
         }},
        {"the Toolbox",
         [&] {
             w.tsEdit->setCurrentIndex(TfrmImage::emPrepare);
             QCoreApplication::sendPostedEvents();
             TBaseToolWindowForm *palette = toolWndTools;
             ASSERT_TRUE(palette->isWindow() && palette->isVisible());
             ASSERT_TRUE(XDesktop::waitFor(
                 [&] { return desktop->isMapped(xid(palette)) && palette->windowHandle()->isExposed(); }));
             auto *bar = palette->findChild<TToolWindowTitleBar *>();
             ASSERT_NE(bar, nullptr);
             user.click(bar->mapToGlobal(QPoint(bar->width() / 3, bar->height() / 2)));
             focused = XDesktop::waitFor([&] { return desktop->activeWindow() == xid(palette); });
             user.click(bar->CloseButton()->mapToGlobal(bar->CloseButton()->rect().center()));
             EXPECT_TRUE(XDesktop::waitFor([&] { return !palette->isVisible(); }))
                 << "the close button did not close the palette";
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.after);
        focused = false;
        row.happen();
        EXPECT_TRUE(focused) << "it never had the focus";
        // The user's next keys, once the program has read what the server sent it.
        ASSERT_TRUE(desktop->waitForEventsHandled(xid(&w)));
        const qsizetype opened = seen.size();
        user.control(XK_o);
        EXPECT_TRUE(XDesktop::waitFor([&] { return seen.size() > opened; }, 10000))
            << "Ctrl+O opened nothing; the input focus is on " << desktop->activeWindow() << ", the main window is "
            << xid(&w);
        EXPECT_EQ(seen.value(opened).toStdString(), "QFileDialog");
    }
}

std::string managerName(const ::testing::TestParamInfo<WindowManager> &info)
{
    return XDesktop::name(info.param).toStdString();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, MainWindowDialogsDesktopTest,
                         ::testing::Values(WindowManager::Openbox, WindowManager::Xfwm4,
                                           WindowManager::Xfwm4Composited),
                         managerName);

INSTANTIATE_TEST_SUITE_P(BareServer, MainWindowWithoutManagerTest, ::testing::Values(WindowManager::NoManager),
                         managerName);

INSTANTIATE_TEST_SUITE_P(WindowManagers, MainWindowDesktopTest,
                         ::testing::Values(WindowManager::Openbox, WindowManager::Xfwm4),
                         [](const ::testing::TestParamInfo<WindowManager> &info) {
                             return XDesktop::name(info.param).toStdString();
                         });

} // namespace
