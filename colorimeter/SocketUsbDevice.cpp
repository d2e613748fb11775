#include "UsbDevice.h"

#include "Clock.h"

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vnx {

std::unique_ptr<SocketUsbDevice> SocketUsbDevice::open(const std::string &path, Clock &clock)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path)
        return nullptr;
    std::memcpy(addr.sun_path, path.data(), path.size());
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    if (connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<SocketUsbDevice>(new SocketUsbDevice(fd, clock));
}

SocketUsbDevice::SocketUsbDevice(int fd, Clock &clock)
    : m_fd(fd)
    , m_clock(clock)
{
}

SocketUsbDevice::~SocketUsbDevice()
{
    ::close(m_fd);
}

bool SocketUsbDevice::control(const uint8_t in[8], uint8_t out[8], int64_t deadlineUs)
{
    if (send(m_fd, in, 8, MSG_NOSIGNAL) != 8)
        return false;
    for (;;) {
        if (!m_clock.waitReadable(m_fd, deadlineUs))
            return false;
        uint8_t datagram[9];
        // One byte more than a reply may hold, so that an over-long datagram shows.
        const ssize_t n = recv(m_fd, datagram, sizeof datagram, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n != 8)
            return false;
        std::memcpy(out, datagram, 8);
        return true;
    }
}

} // namespace vnx
