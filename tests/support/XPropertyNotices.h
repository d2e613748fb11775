#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>

#include <xcb/xcb.h>

// Sees, in this process's own stream of events from the server, the change notices of
// one property of one window.
class XPropertyNotices : public QAbstractNativeEventFilter
{
public:
    XPropertyNotices(unsigned long window, unsigned long property)
        : m_window(window)
        , m_property(property)
    {
    }
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto *notice = static_cast<const xcb_property_notify_event_t *>(message);
            if (notice->window == m_window && notice->atom == m_property)
                seen = true;
        }
        return false;
    }
    bool seen = false;

private:
    unsigned long m_window;
    unsigned long m_property;
};
