#include "InputFocus.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

bool MoveInputFocus(const QList<QWindow *> &from, QWindow *to)
{
    if (!to || !to->handle())
        return false;
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
        if (!from.contains(QGuiApplication::focusWindow()))
            return false;
        to->requestActivate();
        return true;
    }
    xcb_connection_t *connection = x11->connection();
    xcb_get_input_focus_reply_t *focus =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    if (!focus)
        return false;
    const xcb_window_t focused = focus->focus;
    std::free(focus);
    bool ours = false;
    for (const QWindow *window : from)
        ours = ours || (window && window->handle() && xcb_window_t(window->winId()) == focused);
    if (!ours)
        return false;
    // Current time: the manager focused the palette at a time of its own, which may be
    // later than any this process has seen. A window that is not viewable (minimized
    // meanwhile) refuses the focus; that error is the answer, not a fault.
    const xcb_void_cookie_t cookie = xcb_set_input_focus_checked(connection, XCB_INPUT_FOCUS_PARENT,
                                                                 xcb_window_t(to->winId()), XCB_CURRENT_TIME);
    xcb_generic_error_t *error = xcb_request_check(connection, cookie);
    const bool refused = error != nullptr;
    std::free(error);
    return !refused;
}
