#include "HiddenWindows.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

QWindow *windowOf(xcb_window_t id)
{
    for (QWindow *window : QGuiApplication::allWindows()) {
        // handle() first: winId() of a window without one would make it.
        if (window->handle() && xcb_window_t(window->winId()) == id)
            return window;
    }
    return nullptr;
}

// Withdraws `window` as a client does: unmapped, and the manager told so by a synthetic
// UnmapNotify on the root window, which it also reads for a window that is not mapped.
void withdraw(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_get_geometry_reply_t *geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    if (!geometry)
        return; // gone meanwhile
    const xcb_window_t root = geometry->root;
    std::free(geometry);
    xcb_unmap_window(connection, window);
    xcb_unmap_notify_event_t unmap{};
    unmap.response_type = XCB_UNMAP_NOTIFY;
    unmap.event = root;
    unmap.window = window;
    unmap.from_configure = 0;
    char event[32] = {}; // every event on the wire is 32 bytes
    static_assert(sizeof(unmap) <= sizeof(event));
    std::memcpy(event, &unmap, sizeof(unmap));
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   event);
    xcb_flush(connection);
}

class THiddenWindowWatch final : public QAbstractNativeEventFilter
{
public:
    explicit THiddenWindowWatch(xcb_connection_t *connection)
        : m_connection(connection)
    {
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7F) != XCB_MAP_NOTIFY)
            return false;
        const auto *map = static_cast<const xcb_map_notify_event_t *>(message);
        // The window's own notice; a parent's of the same map is not looked at twice.
        if (map->event != map->window)
            return false;
        QWindow *window = windowOf(map->window);
        if (window && !window->isVisible())
            withdraw(m_connection, map->window);
        return false; // Qt still sees the map, and then the unmap
    }

private:
    xcb_connection_t *m_connection;
};

} // namespace

void KeepHiddenWindowsOffTheDesktop()
{
    static THiddenWindowWatch *watch = nullptr;
    if (watch)
        return;
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    // Lives as long as the process: Qt reads events up to the application's end.
    watch = new THiddenWindowWatch(x11->connection());
    qGuiApp->installNativeEventFilter(watch);
}
