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
    // libusb itself must work before the missing identifiers are the reason.
    libusb_context *context = nullptr;
    if (libusb_init(&context) == 0)
        libusb_exit(context);
    std::fprintf(stderr, "%s\n", unavailableMessage());
    return nullptr;
}

} // namespace vnx
