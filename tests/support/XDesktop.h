#pragma once

#include "XvfbServer.h"

#include <QByteArray>
#include <QList>
#include <QMargins>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

// A desktop for tests of what a window manager decides (stacking, minimizing, frames):
// a private Xvfb with openbox managing it, and a connection of the fixture's own that
// reads what the manager publishes. A test process that needs it starts it before its
// application object (see main_xdesktop.cpp) and runs its Qt windows on it.
class XDesktop
{
public:
    explicit XDesktop(QSize screen = QSize(1280, 1024));
    ~XDesktop();
    XDesktop(const XDesktop &) = delete;
    XDesktop &operator=(const XDesktop &) = delete;

    bool isRunning() const { return m_display != nullptr; }
    // Why the desktop is not there (Xvfb or openbox missing or not starting).
    QString error() const { return m_error; }
    QByteArray displayName() const { return m_xvfb.displayName(); }

    // The managed client windows, bottom first (_NET_CLIENT_LIST_STACKING).
    QList<unsigned long> clientStacking() const;
    // The atom names of the window's _NET_WM_STATE.
    QStringList netWmState(unsigned long window) const;
    // The window the manager has made active (_NET_ACTIVE_WINDOW), 0 when none.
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

    // The desktop of this test process (running or not, with its reason), or null when
    // the main started none.
    static XDesktop *instance();
    static void setInstance(XDesktop *desktop);

private:
    QList<unsigned long> windowList(unsigned long window, const char *property) const;
    QList<long> cardinals(unsigned long window, const char *property) const;

    XvfbServer m_xvfb;
    QProcess m_openbox;
    struct _XDisplay *m_display = nullptr;
    QString m_error;
};
