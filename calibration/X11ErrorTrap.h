#pragma once

#include <X11/Xlib.h>

// Xlib's default error handler ends the process. While a trap lives, errors on its
// connection are recorded instead, so a request the server refuses becomes a failed call;
// errors of other connections (the toolkit's own) still go to the handler that was there
// before the first trap. Xlib's handler is process-wide, which is fine: the library runs
// on its caller's thread only.
class TX11ErrorTrap
{
public:
    explicit TX11ErrorTrap(Display *display)
        : m_display(display)
        , m_outer(s_active)
    {
        s_active = this;
        m_previousHandler = XSetErrorHandler(&TX11ErrorTrap::handle);
    }
    ~TX11ErrorTrap()
    {
        XSync(m_display, False);
        XSetErrorHandler(m_previousHandler);
        s_active = m_outer;
    }
    TX11ErrorTrap(const TX11ErrorTrap &) = delete;
    TX11ErrorTrap &operator=(const TX11ErrorTrap &) = delete;

    // Waits for the server's answer to every request sent so far.
    bool failed()
    {
        XSync(m_display, False);
        return m_failed;
    }

private:
    static int handle(Display *display, XErrorEvent *event)
    {
        TX11ErrorTrap *outermost = nullptr;
        for (TX11ErrorTrap *trap = s_active; trap; trap = trap->m_outer) {
            if (trap->m_display == display) {
                trap->m_failed = true;
                return 0;
            }
            outermost = trap;
        }
        if (outermost && outermost->m_previousHandler)
            return outermost->m_previousHandler(display, event);
        return 0;
    }

    static inline TX11ErrorTrap *s_active = nullptr;
    Display *m_display;
    TX11ErrorTrap *m_outer;
    XErrorHandler m_previousHandler = nullptr;
    bool m_failed = false;
};
