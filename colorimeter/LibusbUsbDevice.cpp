#include "UsbDevice.h"

#include <cstdio>

#include <libusb.h>

namespace vnx {

const char *LibusbUsbDevice::unavailableMessage()
{
    return "libvnxcal: the USB vendor and product identifiers of the colorimeter are not "
           "known, so no USB device can be opened (set VNXCAL_USB_SOCKET to reach a "
           "simulator instead)";
}

std::unique_ptr<UsbDevice> LibusbUsbDevice::open()
{
    // Without identifiers there is nothing to look for; a USB stack that does not
    // even start is reported as the more basic fault.
    libusb_context *context = nullptr;
    const int r = libusb_init(&context);
    if (r != 0) {
        std::fprintf(stderr, "libvnxcal: libusb could not be started: %s\n", libusb_error_name(r));
        return nullptr;
    }
    libusb_exit(context);
    std::fprintf(stderr, "%s\n", unavailableMessage());
    return nullptr;
}

} // namespace vnx
