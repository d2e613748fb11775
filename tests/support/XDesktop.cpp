#include "XDesktop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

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
    if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actualType, &format, &count, &remaining,
                           &data)
            == Success
        && data) {
        if (format == 32) {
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

XDesktop::XDesktop(QSize screen)
    : m_xvfb(screen)
{
    if (!m_xvfb.isRunning()) {
        m_error = m_xvfb.error();
        return;
    }
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty()) {
        m_error = QStringLiteral("openbox is not installed");
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_xvfb.displayName()));
    m_openbox.setProcessEnvironment(environment);
    m_openbox.setStandardOutputFile(QProcess::nullDevice());
    m_openbox.setStandardErrorFile(QProcess::nullDevice());
    m_openbox.start(openbox, {QStringLiteral("--sm-disable")});
    if (!m_openbox.waitForStarted(10000)) {
        m_error = QStringLiteral("openbox did not start");
        return;
    }
    Display *display = XOpenDisplay(m_xvfb.displayName().constData());
    if (!display) {
        m_error = QStringLiteral("the Xvfb display cannot be opened");
        return;
    }
    XSetErrorHandler(ignoreErrors);
    // The manager is ready once it names itself on the root window.
    const QDeadlineTimer deadline(30000);
    while (readProperty(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).isEmpty()) {
        if (deadline.hasExpired() || m_openbox.state() == QProcess::NotRunning) {
            XCloseDisplay(display);
            m_error = QStringLiteral("openbox did not take the display");
            return;
        }
        QThread::msleep(20);
    }
    m_display = display;
}

XDesktop::~XDesktop()
{
    if (m_display)
        XCloseDisplay(m_display);
    if (m_openbox.state() != QProcess::NotRunning) {
        m_openbox.terminate();
        if (!m_openbox.waitForFinished(5000)) {
            m_openbox.kill();
            m_openbox.waitForFinished(5000);
        }
    }
}

QList<long> XDesktop::cardinals(unsigned long window, const char *property) const
{
    if (!m_display)
        return {};
    XSync(m_display, False);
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
    const QList<unsigned long> active = windowList(0, "_NET_ACTIVE_WINDOW");
    return active.isEmpty() ? 0 : active.first();
}

QList<unsigned long> XDesktop::clientStacking() const
{
    return windowList(0, "_NET_CLIENT_LIST_STACKING");
}

QStringList XDesktop::netWmState(unsigned long window) const
{
    QStringList names;
    if (!m_display)
        return names;
    XSync(m_display, False);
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
    if (!XGetTransientForHint(m_display, window, &parent))
        return 0;
    return parent;
}

QRect XDesktop::workArea() const
{
    const QList<long> area = cardinals(0, "_NET_WORKAREA");
    if (area.size() < 4)
        return {};
    return QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]));
}

QMargins XDesktop::frameExtents(unsigned long window) const
{
    const QList<long> extents = cardinals(window, "_NET_FRAME_EXTENTS");
    if (extents.size() < 4)
        return {};
    return QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3]));
}

bool XDesktop::waitFor(const std::function<bool()> &done, int timeoutMs)
{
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
