#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vnx {

class Clock;

// The device-control exchange of the USB colorimeter: 8 bytes in, 8 bytes out.
class UsbDevice
{
public:
    virtual ~UsbDevice() = default;

    // False when the exchange failed; `out` is then undefined. The reply must come
    // before the deadline.
    virtual bool control(const uint8_t in[8], uint8_t out[8], int64_t deadlineUs) = 0;
};

// One SOCK_SEQPACKET datagram of 8 bytes each way on a local socket, where a
// device simulator stands in for the kernel driver.
class SocketUsbDevice final : public UsbDevice
{
public:
    static std::unique_ptr<SocketUsbDevice> open(const std::string &path, Clock &clock);
    ~SocketUsbDevice() override;

    bool control(const uint8_t in[8], uint8_t out[8], int64_t deadlineUs) override;

private:
    SocketUsbDevice(int fd, std::string path, Clock &clock);
    static int connectTo(const std::string &path);

    int m_fd;
    std::string m_path;
    Clock &m_clock;
    // A request went out and its reply did not come in: it may still come.
    bool m_replyOwed = false;
};

// The real device through libusb. Its vendor and product identifiers are not
// known yet, so opening reports that and fails.
class LibusbUsbDevice
{
public:
    static std::unique_ptr<UsbDevice> open();
    static const char *unavailableMessage();
};

} // namespace vnx
