#include "UsbDevice.h"

#include "Clock.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vnx {

int SocketUsbDevice::connectTo(const std::string &path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path)
        return -1;
    std::memcpy(addr.sun_path, path.data(), path.size());
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::unique_ptr<SocketUsbDevice> SocketUsbDevice::open(const std::string &path, Clock &clock)
{
    const int fd = connectTo(path);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<SocketUsbDevice>(new SocketUsbDevice(fd, path, clock));
}

SocketUsbDevice::SocketUsbDevice(int fd, std::string path, Clock &clock)
    : m_fd(fd)
    , m_path(std::move(path))
    , m_clock(clock)
{
}

SocketUsbDevice::~SocketUsbDevice()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool SocketUsbDevice::control(const uint8_t in[8], uint8_t out[8], int64_t deadlineUs)
{
    // The reply to a request given up on may still arrive, and would be read as
    // this one's: a new connection leaves it behind.
    if (m_replyOwed || m_fd < 0) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = connectTo(m_path);
        if (m_fd < 0)
            return false;
        m_replyOwed = false;
    }
    // Whatever is queued answers no request of ours.
    uint8_t stale[9];
    while (recv(m_fd, stale, sizeof stale, MSG_DONTWAIT) > 0) {
    }
    m_replyOwed = true;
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
        m_replyOwed = false;
        std::memcpy(out, datagram, 8);
        return true;
    }
}

} // namespace vnx
