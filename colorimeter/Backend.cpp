/*
 * Keeps one process-wide Backend, built on first use from the environment settings, from which the
 * library gets its clock and device openers; setBackend replaces it and resetBackend rebuilds the
 * default.
 */
#include "Backend.h"

#include "Clock.h"
#include "TermiosLine.h"
#include "UsbDevice.h"

#include <cstdlib>

namespace vnx {
namespace {

Backend defaultBackend()
{
    static MonotonicClock clock;
    Backend b;
    b.clock = &clock;
    // The openers read backend().clock when called, so devices use whichever clock the current
    // Backend holds.
    b.openSerial = [](int port) -> std::unique_ptr<SerialLine> {
        return TermiosLine::open(serialDevicePath(port), *backend().clock);
    };
    b.openUsb = []() -> std::unique_ptr<UsbDevice> {
        const std::string path = usbSocketPath();
        if (!path.empty())
            return SocketUsbDevice::open(path, *backend().clock);
        return LibusbUsbDevice::open();
    };
    return b;
}

Backend &current()
{
    static Backend b = defaultBackend();
    return b;
}

} // namespace

Backend &backend()
{
    return current();
}

void setBackend(Backend b)
{
    current() = std::move(b);
}

void resetBackend()
{
    current() = defaultBackend();
}

std::string serialDevicePath(int port)
{
    const std::string key = "VNXCAL_COM" + std::to_string(port);
    if (const char *path = std::getenv(key.c_str()); path && *path)
        return path;
    // With VNXCAL_COM1 unset or empty, port 1 maps to /dev/ttyS0.
    return "/dev/ttyS" + std::to_string(port - 1);
}

std::string usbSocketPath()
{
    const char *path = std::getenv("VNXCAL_USB_SOCKET");
    return path ? path : "";
}

} // namespace vnx
