#pragma once

#include <functional>
#include <memory>
#include <string>

namespace vnx {

class Clock;
class SerialLine;
class UsbDevice;

// Where the library gets its time and its devices. The default reads the settings
// below; tests install simulators and a clock of their own.
struct Backend
{
    Clock *clock = nullptr;
    std::function<std::unique_ptr<SerialLine>(int port)> openSerial;
    std::function<std::unique_ptr<UsbDevice>()> openUsb;
};

Backend &backend();
void setBackend(Backend b);
void resetBackend();

// Settings (environment): VNXCAL_COM1 .. VNXCAL_COM8 name the device of port n,
// else /dev/ttyS(n-1); VNXCAL_USB_SOCKET names the simulator socket that stands
// in for the USB driver, else the USB device itself is used.
std::string serialDevicePath(int port);
std::string usbSocketPath();

} // namespace vnx
