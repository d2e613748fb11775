/*
 * Sends fake mouse and keyboard input through XTest on an Xlib connection of its own to the given
 * display, and lets a test wait until its Qt program has read up to that input. Each input method
 * ends with XSync, so the server has queued the input before the call returns. waitUntilRead
 * changes a property from that same connection after the input, so the property's change notice
 * reaches the program after the input, and a native event filter on Qt's stream of events watches
 * for it.
 */
#include "XUserInput.h"

#include "XPropertyNotices.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

XUserInput::XUserInput(const QByteArray &display)
    : m_display(XOpenDisplay(display.constData()))
{
}

XUserInput::~XUserInput()
{
    if (m_display)
        XCloseDisplay(m_display);
}

void XUserInput::click(QPoint global)
{
    // Screen -1 moves the pointer on the screen it is already on.
    XTestFakeMotionEvent(m_display, -1, global.x(), global.y(), CurrentTime);
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    XSync(m_display, False);
}

void XUserInput::drag(QPoint from, QPoint to)
{
    XTestFakeMotionEvent(m_display, -1, from.x(), from.y(), CurrentTime);
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    // One step between press and release, so the receiver sees motion while the button is held:
    // from (10, 10) to (30, 50) passes (20, 30).
    const QPoint middle = (from + to) / 2;
    XTestFakeMotionEvent(m_display, -1, middle.x(), middle.y(), CurrentTime);
    XTestFakeMotionEvent(m_display, -1, to.x(), to.y(), CurrentTime);
    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    XSync(m_display, False);
}

void XUserInput::control(unsigned long key)
{
    const KeyCode control = XKeysymToKeycode(m_display, XK_Control_L);
    const KeyCode code = XKeysymToKeycode(m_display, KeySym(key));
    // Control goes down before the key and up after it, so the key's press and release both arrive
    // with Control held.
    XTestFakeKeyEvent(m_display, control, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    XTestFakeKeyEvent(m_display, control, False, CurrentTime);
    XSync(m_display, False);
}

bool XUserInput::waitUntilRead(unsigned long window)
{
    const Atom property = XInternAtom(m_display, "_TW_TEST_INPUT_READ", False);
    XPropertyNotices notice(window, property);
    // The filter is installed before the property is written, so a notice that comes back quickly
    // is still seen.
    QCoreApplication::instance()->installNativeEventFilter(&notice);
    // The mark grows by one on each call, so every write stores a new value.
    const long mark = ++m_mark;
    XChangeProperty(m_display, window, property, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&mark), 1);
    XSync(m_display, False);
    const QDeadlineTimer deadline(20000);
    while (!notice.seen && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::instance()->removeNativeEventFilter(&notice);
    return notice.seen;
}
