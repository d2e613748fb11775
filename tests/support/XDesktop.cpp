/*
 * Runs a virtual X display through m_xvfb with a chosen window manager, or none, and lets tests
 * inspect and drive it over one Xlib connection. The constructor opens the display and starts the
 * manager; useWindowManager() swaps managers, stopping the running one and its private session bus
 * first. Most queries sync the connection and read root or window properties through
 * readProperty(), returning empty values while no display is open. Starting a manager waits in
 * stages: until it names itself on the root, until a probe window is listed among its clients and
 * gone again, and for compositing when asked. pauseManager() stops the manager with SIGSTOP, using
 * a separate xcb connection to check that the server still answers.
 */
#include "XDesktop.h"

#include "XPropertyNotices.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>

#include <poll.h>

namespace {

// Process-wide pointer set by setInstance() and read by instance(); it does not own the desktop.
XDesktop *&processDesktop()
{
    static XDesktop *desktop = nullptr;
    return desktop;
}

// One property of 32-bit items (Xlib hands them over as longs).
QList<long> readProperty(Display *display, Window window, const char *name, Atom type)
{
    QList<long> values;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    const Atom property = XInternAtom(display, name, False);
    // Reads up to 4096 items of the asked type without deleting the property; a missing property
    // gives an empty list.
    if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actualType, &format, &count, &remaining,
                           &data)
            == Success
        && data) {
        // Only 32-bit properties are taken; 8- or 16-bit ones give an empty list.
        if (format == 32) {
            // Xlib hands format 32 data over as an array of long, whatever the width of long.
            const long *items = reinterpret_cast<const long *>(data);
            for (unsigned long i = 0; i < count; ++i)
                values.append(items[i]);
        }
        XFree(data);
    }
    return values;
}

int ignoreErrors(Display *, XErrorEvent *)
{
    // A window that went away between listing and reading is no failure here.
    return 0;
}

} // namespace

XDesktop::XDesktop(QSize screen, WindowManager manager)
    : m_xvfb(screen)
{
    if (!m_xvfb.isRunning()) {
        m_error = m_xvfb.error();
        return;
    }
    // When the display cannot be opened m_display stays null and most methods return at once.
    Display *display = XOpenDisplay(m_xvfb.displayName().constData());
    if (!display) {
        m_error = QStringLiteral("the Xvfb display cannot be opened");
        return;
    }
    // The handler applies to every Xlib connection in the process, so errors such as BadWindow no
    // longer end the test.
    XSetErrorHandler(ignoreErrors);
    m_display = display;
    // On a failed start the display is closed again and m_display is null, while m_error keeps the
    // reason.
    if (!startManager(manager)) {
        XCloseDisplay(m_display);
        m_display = nullptr;
    }
}

XDesktop::~XDesktop()
{
    // The manager and its bus end first, then the probe connection, then the Xlib display.
    stopManager();
    if (m_probe)
        xcb_disconnect(m_probe);
    if (m_display)
        XCloseDisplay(m_display);
}

// These names are also the executables looked up, except xfwm4_composited, which runs the xfwm4
// program.
QString XDesktop::name(WindowManager manager)
{
    switch (manager) {
    case WindowManager::Openbox: return QStringLiteral("openbox");
    case WindowManager::Xfwm4: return QStringLiteral("xfwm4");
    case WindowManager::Fluxbox: return QStringLiteral("fluxbox");
    case WindowManager::Xfwm4Composited: return QStringLiteral("xfwm4_composited");
    case WindowManager::NoManager: break;
    }
    return QStringLiteral("none");
}

bool XDesktop::useWindowManager(WindowManager manager)
{
    if (!m_display)
        return false;
    resumeManager(); // a test that paused it may have ended early
    // Nothing to do when the same kind is asked and it still runs, or no manager is asked again;
    // otherwise the current one is stopped and the new one started.
    if (manager == m_kind && (manager == WindowManager::NoManager || m_manager.state() == QProcess::Running))
        return true;
    stopManager();
    return startManager(manager);
}

bool XDesktop::makeManagerHome(QProcessEnvironment &environment)
{
    // A new temporary home for each start; stopManager() resets it, which removes the folder.
    m_managerHome = std::make_unique<QTemporaryDir>();
    if (!m_managerHome->isValid()) {
        m_error = QStringLiteral("no temporary folder for the window manager");
        return false;
    }
    const QDir home(m_managerHome->path());
    for (const char *folder : {"config", "cache", "data", "runtime"})
        home.mkpath(QLatin1String(folder));
    // The runtime folder gets mode 0700, as XDG_RUNTIME_DIR requires.
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("HOME"), home.path());
    // No accessibility bus and no session manager: nothing else gets started.
    environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    environment.remove(QStringLiteral("SESSION_MANAGER"));
    return true;
}

bool XDesktop::startManagerBus(QProcessEnvironment &environment)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon is not installed");
        return false;
    }
    // The settings daemon the manager asks for is started by this bus, and ends with it.
    m_managerBus.setProcessEnvironment(environment);
    m_managerBus.setStandardErrorFile(QProcess::nullDevice());
    // --print-address=1 writes the bus address as one line on standard output, read below.
    m_managerBus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                QStringLiteral("--print-address=1")});
    if (!m_managerBus.waitForStarted(10000)) {
        m_error = QStringLiteral("the window manager's session bus did not start");
        return false;
    }
    // Up to 20 s for the address line, polled in 100 ms steps; an empty line after that is a
    // failure.
    const QDeadlineTimer deadline(20000);
    while (!m_managerBus.canReadLine() && !deadline.hasExpired())
        m_managerBus.waitForReadyRead(100);
    const QString address = QString::fromLocal8Bit(m_managerBus.readLine()).trimmed();
    if (address.isEmpty()) {
        m_error = QStringLiteral("the window manager's session bus gave no address");
        return false;
    }
    // The manager then talks to this private bus, not to the process's.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    return true;
}

bool XDesktop::startManager(WindowManager manager)
{
    // m_kind is set even when the start fails; waitForManager() and activeWindow() go by it.
    m_kind = manager;
    if (manager == WindowManager::NoManager) {
        // What the manager that ran before left on the root window would tell clients that
        // one still runs; and the focus is where a server starts with it.
        const Window root = DefaultRootWindow(m_display);
        for (const char *property : {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_ACTIVE_WINDOW",
                                     "_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING", "_NET_WORKAREA"})
            XDeleteProperty(m_display, root, XInternAtom(m_display, property, False));
        XSetInputFocus(m_display, PointerRoot, RevertToPointerRoot, CurrentTime);
        XSync(m_display, False);
        m_error.clear();
        return true;
    }
    const bool composited = manager == WindowManager::Xfwm4Composited;
    // The composited kind runs the same xfwm4 program, with --compositor=on below.
    const QString command = composited ? name(WindowManager::Xfwm4) : name(manager);
    const QString program = QStandardPaths::findExecutable(command);
    if (program.isEmpty()) {
        m_error = command + QStringLiteral(" is not installed");
        return false;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_xvfb.displayName()));
    QStringList arguments;
    // xfwm4 gets its own home, XDG folders and session bus, fluxbox its own home with an init
    // file, and the other managers the inherited environment with --sm-disable.
    if (manager == WindowManager::Xfwm4 || composited) {
        if (!makeManagerHome(environment) || !startManagerBus(environment))
            return false;
        arguments = {composited ? QStringLiteral("--compositor=on") : QStringLiteral("--compositor=off"),
                     QStringLiteral("--sm-client-disable")};
    } else if (manager == WindowManager::Fluxbox) {
        // Its other settings are its defaults. Without its tool bar the work area is the
        // whole screen, as under the other managers: Qt takes a changed work area in
        // late, and a test after a swap of managers would see the last one's.
        if (!makeManagerHome(environment))
            return false;
        const QDir home(m_managerHome->path());
        home.mkpath(QStringLiteral(".fluxbox"));
        QFile init(home.filePath(QStringLiteral(".fluxbox/init")));
        if (!init.open(QIODevice::WriteOnly)
            || init.write("session.screen0.toolbar.visible: false\nsession.screen0.slit.autoHide: true\n") < 0) {
            m_error = QStringLiteral("fluxbox's settings cannot be written");
            return false;
        }
    } else {
        arguments = {QStringLiteral("--sm-disable")};
    }
    // The manager is ready once it names itself on the root window; the name a manager
    // that ran before left there is no sign.
    const Window root = DefaultRootWindow(m_display);
    XDeleteProperty(m_display, root, XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False));
    XSync(m_display, False);

    m_manager.setProcessEnvironment(environment);
    m_manager.setStandardOutputFile(QProcess::nullDevice());
    m_manager.setStandardErrorFile(QProcess::nullDevice());
    m_manager.start(program, arguments);
    if (!m_manager.waitForStarted(10000)) {
        m_error = name(manager) + QStringLiteral(" did not start");
        return false;
    }
    // One 30 s deadline covers the naming, the probe being managed, its removal and the
    // compositing.
    const QDeadlineTimer deadline(30000);
    // Also gives up as soon as the manager process has exited.
    while (readProperty(m_display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).isEmpty()) {
        if (deadline.hasExpired() || m_manager.state() == QProcess::NotRunning) {
            m_error = name(manager) + QStringLiteral(" did not take the display");
            return false;
        }
        QThread::msleep(20);
    }
    // A manager names itself before it is ready, and a window mapped in between may
    // never be managed: ready once a window mapped now is listed among the clients
    // (mapped again while it is not), and gone from them again. (xfwm4 lists a new
    // window in the stacking only once something is restacked.)
    const Window probe = XCreateSimpleWindow(m_display, root, 0, 0, 10, 10, 0, 0, 0);
    const auto listed = [&] {
        return readProperty(m_display, root, "_NET_CLIENT_LIST", XA_WINDOW).contains(long(probe));
    };
    bool ready = false;
    // Rounds go on until the probe is listed, the deadline passes or the manager exits.
    while (!ready && !deadline.hasExpired() && m_manager.state() != QProcess::NotRunning) {
        XUnmapWindow(m_display, probe);
        XMapWindow(m_display, probe);
        XSync(m_display, False);
        const QDeadlineTimer retry(500);
        // ready is set inside the condition, so it holds the last check when the 500 ms retry
        // ends.
        while (!(ready = listed()) && !retry.hasExpired())
            QThread::msleep(20);
    }
    XDestroyWindow(m_display, probe);
    XSync(m_display, False);
    if (!ready) {
        m_error = name(manager) + QStringLiteral(" did not manage a window");
        return false;
    }
    // Waits, within the same deadline, for the destroyed probe to leave the client list; running
    // out of time here is no failure.
    while (listed() && !deadline.hasExpired())
        QThread::msleep(20);
    // A compositing manager owns the screen's compositing selection while it composites.
    const Atom compositing = XInternAtom(m_display, "_NET_WM_CM_S0", False);
    // Only the composited kind waits here; the others pass straight through.
    while (composited && XGetSelectionOwner(m_display, compositing) == None) {
        if (deadline.hasExpired()) {
            m_error = name(manager) + QStringLiteral(" did not composite");
            return false;
        }
        QThread::msleep(20);
    }
    m_error.clear();
    return true;
}

void XDesktop::stopManager()
{
    // A paused manager is continued before it is asked to end.
    resumeManager();
    for (QProcess *process : {&m_manager, &m_managerBus}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        // The manager first, then its bus; each gets 5 s after SIGTERM before it is killed.
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    // Removes the manager's temporary home, if it has one.
    m_managerHome.reset();
}

bool XDesktop::pauseManager()
{
    if (m_manager.state() != QProcess::Running)
        return false;
    if (!m_probe) {
        // Opened once and kept until destruction, so the check does not go through the Xlib
        // connection.
        m_probe = xcb_connect(m_xvfb.displayName().constData(), nullptr);
        if (xcb_connection_has_error(m_probe))
            return false;
    }
    const pid_t manager = pid_t(m_manager.processId());
    // Up to 100 attempts: stop the manager, ask the server for the input focus, and take an answer
    // within 200 ms as proof that the stopped manager holds no grab on the server.
    for (int attempt = 0; attempt < 100; ++attempt) {
        ::kill(manager, SIGSTOP);
        const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(m_probe);
        xcb_flush(m_probe);
        pollfd answer = {xcb_get_file_descriptor(m_probe), POLLIN, 0};
        if (::poll(&answer, 1, 200) > 0) {
            // The reply is awaited and freed either way; free() accepts a null reply.
            std::free(xcb_get_input_focus_reply(m_probe, cookie, nullptr));
            return true;
        }
        // Stopped holding the server: let it go on, and try again.
        ::kill(manager, SIGCONT);
        // Once the manager goes on, the pending reply is collected so the connection stays in
        // step.
        std::free(xcb_get_input_focus_reply(m_probe, cookie, nullptr));
        QThread::msleep(10);
    }
    return false;
}

void XDesktop::resumeManager()
{
    // SIGCONT does nothing to a process that is not stopped, so this may be called at any time.
    if (m_manager.state() == QProcess::Running)
        ::kill(pid_t(m_manager.processId()), SIGCONT);
}

bool XDesktop::waitForManager(int timeoutMs)
{
    // Without a manager there is nothing to wait for: true whenever a display is open.
    if (m_kind == WindowManager::NoManager)
        return m_display != nullptr;
    // The manager takes requests in order: once a window mapped now is its client, the
    // requests before it are handled.
    const unsigned long probe = createForeignWindow(QRect(0, 0, 10, 10), QStringLiteral("probe"));
    // WM_STATE 1 is NormalState: the manager has taken the window on and lists it.
    const bool handled = waitFor([&] { return wmState(probe) == 1 && clientList().contains(probe); }, timeoutMs);
    destroyForeignWindow(probe);
    return handled;
}

void XDesktop::sendToRoot(unsigned long window, const char *message, const QList<long> &data) const
{
    if (!m_display)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, message, False);
    event.xclient.format = 32;
    // A client message holds at most five 32-bit items; further ones are dropped and missing ones
    // stay zero.
    for (qsizetype i = 0; i < data.size() && i < 5; ++i)
        event.xclient.data.l[i] = data[i];
    // Sent to the root with the substructure masks, as EWMH asks of clients, so the manager
    // receives the request.
    XSendEvent(m_display, DefaultRootWindow(m_display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XFlush(m_display);
}

void XDesktop::requestIconify(unsigned long window) const
{
    sendToRoot(window, "WM_CHANGE_STATE", {IconicState});
}

void XDesktop::requestActivate(unsigned long window) const
{
    // Source 2: a pager or task bar, which managers obey without focus-stealing checks.
    sendToRoot(window, "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0});
}

unsigned long XDesktop::createForeignWindow(const QRect &bounds, const QString &title)
{
    if (!m_display)
        return 0;
    const int screen = DefaultScreen(m_display);
    const Window window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), bounds.x(), bounds.y(),
                                              unsigned(bounds.width()), unsigned(bounds.height()), 0,
                                              BlackPixel(m_display, screen), WhitePixel(m_display, screen));
    const QByteArray name = title.toUtf8();
    XStoreName(m_display, window, name.constData());
    // Placed where asked, as a program that restores its own geometry is.
    XSizeHints hints{};
    // USPosition and USSize mark the geometry as given by the user, which managers place as asked.
    hints.flags = USPosition | USSize;
    hints.x = bounds.x();
    hints.y = bounds.y();
    hints.width = bounds.width();
    hints.height = bounds.height();
    XSetWMNormalHints(m_display, window, &hints);
    XMapWindow(m_display, window);
    // Synced so the window exists on the server when its id is returned; 0 means no display.
    XSync(m_display, False);
    return window;
}

void XDesktop::destroyForeignWindow(unsigned long window)
{
    if (!m_display || !window)
        return;
    XDestroyWindow(m_display, window);
    XSync(m_display, False);
}

QRect XDesktop::geometry(unsigned long window) const
{
    if (!m_display)
        return {};
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_display, window, &attributes))
        return {};
    int x = 0;
    int y = 0;
    Window child = None;
    // The window's origin in root coordinates, so for a managed client the position lies inside
    // its frame and the size leaves the frame out.
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
    return QRect(x, y, attributes.width, attributes.height);
}

bool XDesktop::isMapped(unsigned long window) const
{
    if (!m_display)
        return false;
    XWindowAttributes attributes{};
    // Only IsViewable counts, so a window mapped below an unmapped parent is not mapped here.
    return XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable;
}

QList<long> XDesktop::cardinals(unsigned long window, const char *property) const
{
    if (!m_display)
        return {};
    // The sync lets requests sent earlier on this connection reach the server before the read.
    XSync(m_display, False);
    // Window 0 stands for the root window.
    return readProperty(m_display, window ? window : DefaultRootWindow(m_display), property, XA_CARDINAL);
}

QList<unsigned long> XDesktop::windowList(unsigned long window, const char *property) const
{
    QList<unsigned long> windows;
    if (!m_display)
        return windows;
    XSync(m_display, False);
    for (long id : readProperty(m_display, window ? window : DefaultRootWindow(m_display), property, XA_WINDOW))
        windows.append((unsigned long)id);
    return windows;
}

unsigned long XDesktop::activeWindow() const
{
    if (m_kind == WindowManager::NoManager) {
        if (!m_display)
            return 0;
        Window focus = None;
        int revertTo = 0;
        XGetInputFocus(m_display, &focus, &revertTo);
        // Without a manager, focus on PointerRoot or on the root counts as no active window.
        return focus == PointerRoot || focus == DefaultRootWindow(m_display) ? 0 : focus;
    }
    // With a manager, the _NET_ACTIVE_WINDOW property on the root names the active window.
    const QList<unsigned long> active = windowList(0, "_NET_ACTIVE_WINDOW");
    return active.isEmpty() ? 0 : active.first();
}

QList<unsigned long> XDesktop::clientStacking() const
{
    // The server's own order of the root's children: a managed client lies inside the
    // frame its manager made for it, one of those children.
    const QList<unsigned long> clients = clientList();
    // Each client is climbed up to the child of the root that holds it: client, frame, root gives
    // the frame.
    const Window root = DefaultRootWindow(m_display);
    QHash<Window, unsigned long> clientOfTopLevel;
    for (unsigned long client : clients) {
        Window window = client;
        for (;;) {
            Window treeRoot = None;
            Window parent = None;
            Window *children = nullptr;
            unsigned int count = 0;
            // A client that went away ends the climb and is keyed by the last window reached.
            if (!XQueryTree(m_display, window, &treeRoot, &parent, &children, &count))
                break;
            if (children)
                XFree(children);
            if (parent == None || parent == root)
                break;
            window = parent;
        }
        clientOfTopLevel.insert(window, client);
    }
    QList<unsigned long> stacking;
    Window treeRoot = None;
    Window parent = None;
    Window *children = nullptr;
    unsigned int count = 0;
    // XQueryTree lists the root's children from the bottom up, so the result runs from the lowest
    // client to the highest; children that hold no client are skipped.
    if (XQueryTree(m_display, root, &treeRoot, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            if (const auto found = clientOfTopLevel.constFind(children[i]); found != clientOfTopLevel.cend())
                stacking.append(*found);
        }
        if (children)
            XFree(children);
    }
    return stacking;
}

QList<unsigned long> XDesktop::clientList() const
{
    return windowList(0, "_NET_CLIENT_LIST");
}

QStringList XDesktop::netWmState(unsigned long window) const
{
    QStringList names;
    if (!m_display)
        return names;
    XSync(m_display, False);
    // Each atom is turned into its name; one without a name is skipped.
    for (long atom : readProperty(m_display, window, "_NET_WM_STATE", XA_ATOM)) {
        if (char *name = XGetAtomName(m_display, Atom(atom))) {
            names.append(QString::fromLatin1(name));
            XFree(name);
        }
    }
    return names;
}

int XDesktop::wmState(unsigned long window) const
{
    if (!m_display)
        return 0;
    XSync(m_display, False);
    // The WM_STATE property has the type WM_STATE; a missing one gives 0, WithdrawnState.
    const Atom type = XInternAtom(m_display, "WM_STATE", False);
    const QList<long> state = readProperty(m_display, window, "WM_STATE", type);
    return state.isEmpty() ? 0 : int(state.first());
}

unsigned long XDesktop::transientFor(unsigned long window) const
{
    if (!m_display)
        return 0;
    XSync(m_display, False);
    Window parent = None;
    // 0 when the window has no transient-for hint.
    if (!XGetTransientForHint(m_display, window, &parent))
        return 0;
    return parent;
}

QRect XDesktop::workArea() const
{
    const QList<long> area = cardinals(0, "_NET_WORKAREA");
    if (area.size() < 4)
        return {};
    // Only the first four values (x, y, width, height) are used.
    return QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]));
}

QMargins XDesktop::frameExtents(unsigned long window) const
{
    const QList<long> extents = cardinals(window, "_NET_FRAME_EXTENTS");
    if (extents.size() < 4)
        return {};
    // _NET_FRAME_EXTENTS lists left, right, top, bottom, while QMargins takes left, top, right,
    // bottom; so {2, 2, 24, 2} gives a top margin of 24.
    return QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3]));
}

bool XDesktop::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    // The condition is checked first, so one already true returns at once even with no time given;
    // between checks Qt events run for up to 20 ms, then a 10 ms sleep.
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

XDesktop *XDesktop::instance()
{
    return processDesktop();
}

void XDesktop::setInstance(XDesktop *desktop)
{
    processDesktop() = desktop;
}

bool XDesktop::waitForEventsHandled(unsigned long window, int timeoutMs) const
{
    if (!m_display || !window)
        return false;
    // What is due on the next turn of the event loop (a dialog's request after its show)
    // goes first.
    QCoreApplication::processEvents();
    // Counts the calls; each one stores the next value in the property.
    static long mark = 0;
    const Atom property = XInternAtom(m_display, "_TW_TEST_EVENTS_HANDLED", False);
    // The filter is given the window and property before the change is made; its seen flag is what
    // the wait polls, and the server sends the notice of this change after every event sent before
    // it.
    XPropertyNotices notices(window, property);
    QCoreApplication::instance()->installNativeEventFilter(&notices);
    ++mark;
    XChangeProperty(m_display, window, property, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&mark), 1);
    XSync(m_display, False);
    const bool handled = waitFor([&] { return notices.seen; }, timeoutMs);
    // Removed before return, as the filter lives in this call's frame.
    QCoreApplication::instance()->removeNativeEventFilter(&notices);
    return handled;
}
