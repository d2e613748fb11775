#pragma once

#include "XvfbServer.h"

#include <QByteArray>
#include <QList>
#include <QMargins>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// A desktop for tests of what a window manager decides (stacking, minimizing, frames):
// a private Xvfb with a window manager managing it (openbox, xfwm4 with its compositor
// off or on, or fluxbox with its task bar) or none at all, and a connection of the
// fixture's own that reads what the manager publishes. A test process that needs it
// starts it before its application object (see main_xdesktop.cpp) and runs its Qt
// windows on it; a test may then swap the manager.
class XDesktop
{
public:
    // Xfwm4Composited: xfwm4 with its compositor on, which draws every window off the
    // screen first. NoManager: the bare server, as a program started without a desktop
    // meets it.
    enum class WindowManager { Openbox, Xfwm4, Fluxbox, NoManager, Xfwm4Composited };

    explicit XDesktop(QSize screen = QSize(1280, 1024), WindowManager manager = WindowManager::Openbox);
    ~XDesktop();
    XDesktop(const XDesktop &) = delete;
    XDesktop &operator=(const XDesktop &) = delete;

    bool isRunning() const { return m_display != nullptr; }
    // Why the desktop is not there (Xvfb or the manager missing or not starting).
    QString error() const { return m_error; }
    QByteArray displayName() const { return m_xvfb.displayName(); }

    // Ends the running manager and starts `manager` on the same display (NoManager
    // leaves the server without one); nothing when it already runs. Call it while the
    // test has no windows mapped. False (with error()) when the manager cannot be started.
    bool useWindowManager(WindowManager manager);
    WindowManager windowManager() const { return m_kind; }
    // Stops the manager's process until resumeManager(), as a manager too busy to answer
    // is: what clients ask of it waits in its queue meanwhile. Never while it holds the
    // server (a manager grabs it while it frames a window), which would stop every
    // client; false when no such moment came.
    bool pauseManager();
    void resumeManager();
    // Processes Qt's events until the manager has handled what it was asked before the
    // call: a window mapped now is managed. False after `timeoutMs`.
    bool waitForManager(int timeoutMs = 20000);
    static QString name(WindowManager manager);

    // Asks the manager to minimize the window as its title-bar button or a task bar
    // does (WM_CHANGE_STATE to IconicState, ICCCM 4.1.4).
    void requestIconify(unsigned long window) const;
    // Asks the manager to activate the window as a task bar does (_NET_ACTIVE_WINDOW
    // from a pager); an iconic window is restored. Not every manager raises it then
    // (fluxbox does not).
    void requestActivate(unsigned long window) const;
    // A plain top-level window of another client than the test's Qt application, as
    // another program's window is: mapped at `bounds` with the title `title`.
    unsigned long createForeignWindow(const QRect &bounds, const QString &title);
    void destroyForeignWindow(unsigned long window);
    // The window's place on the root window and its size, as the X server has them.
    QRect geometry(unsigned long window) const;
    // Whether the window is mapped (and so could show).
    bool isMapped(unsigned long window) const;

    // The managed client windows (_NET_CLIENT_LIST), bottom first, as the X server
    // stacks them: not every manager publishes each restacking in
    // _NET_CLIENT_LIST_STACKING (xfwm4 lists a new window only once it restacks something,
    // fluxbox keeps the order of the maps).
    QList<unsigned long> clientStacking() const;
    // The managed client windows, oldest first (_NET_CLIENT_LIST).
    QList<unsigned long> clientList() const;
    // The atom names of the window's _NET_WM_STATE.
    QStringList netWmState(unsigned long window) const;
    // The window the manager has made active (_NET_ACTIVE_WINDOW), 0 when none; with no
    // manager, the window that has the X input focus (0 when that is the root window or
    // whatever window the pointer is in).
    unsigned long activeWindow() const;
    // The ICCCM state the manager gave the window: 1 normal, 3 iconic, 0 withdrawn.
    int wmState(unsigned long window) const;
    // The window the manager keeps this one above (WM_TRANSIENT_FOR), 0 when none.
    unsigned long transientFor(unsigned long window) const;
    // The manager's work area of the first desktop (_NET_WORKAREA).
    QRect workArea() const;
    // The frame the manager draws around the window (_NET_FRAME_EXTENTS).
    QMargins frameExtents(unsigned long window) const;

    // Processes Qt's events until `done` holds or `timeoutMs` has passed; the manager
    // works in its own process, so every check of its state waits like this.
    static bool waitFor(const std::function<bool()> &done, int timeoutMs = 20000);
    // Processes Qt's events until this process has handled every event the server sent
    // it so far: a property of `window` (one of this process's windows) changes, and Qt
    // reads on up to the change's notice. What the program asks of the manager on those
    // events is asked by then (Qt asks to activate a window only once it has seen it
    // mapped).
    bool waitForEventsHandled(unsigned long window, int timeoutMs = 20000) const;

    // The desktop of this test process (running or not, with its reason), or null when
    // the main started none.
    static XDesktop *instance();
    static void setInstance(XDesktop *desktop);

private:
    QList<unsigned long> windowList(unsigned long window, const char *property) const;
    QList<long> cardinals(unsigned long window, const char *property) const;
    void sendToRoot(unsigned long window, const char *message, const QList<long> &data) const;
    bool startManager(WindowManager manager);
    void stopManager();
    // A home and XDG folders of the manager's own in a temporary folder: xfwm4 and
    // fluxbox write their settings there.
    bool makeManagerHome(QProcessEnvironment &environment);
    // xfwm4 reads its settings over a session bus: a bus of its own.
    bool startManagerBus(QProcessEnvironment &environment);

    XvfbServer m_xvfb;
    WindowManager m_kind = WindowManager::Openbox;
    QProcess m_manager;
    QProcess m_managerBus;
    std::unique_ptr<QTemporaryDir> m_managerHome;
    struct _XDisplay *m_display = nullptr;
    // A connection of its own that asks whether the server answers.
    struct xcb_connection_t *m_probe = nullptr;
    QString m_error;
};
