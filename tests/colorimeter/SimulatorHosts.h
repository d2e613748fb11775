#pragma once

#include "DeviceSimulator.h"

#include <atomic>
#include <string>
#include <thread>

// The simulator behind real file descriptors: a pseudo-terminal standing in for
// a serial port, a local socket standing in for the USB driver. Each runs the
// device on a thread of its own.
namespace sim {

// Serial line rate at 9600 8N1: ten bits per byte.
constexpr double ByteSeconds = 10.0 / 9600.0;

class PtyHost
{
public:
    // `realTime`: requests take their line time to arrive, the device its
    // measuring time, and each reply byte its line time.
    PtyHost(DeviceSimulator &device, bool realTime);
    ~PtyHost();

    const std::string &path() const { return m_path; }
    // The device sends one byte after `delaySeconds`, as it does once powered by
    // the modem lines, which a pseudo-terminal cannot show it.
    void sendWakeByteAfter(double delaySeconds);
    // Bytes written to the driver so far.
    long bytesSent() const { return m_sent; }

private:
    void run();

    DeviceSimulator &m_device;
    bool m_realTime;
    int m_master = -1;
    int m_slaveKeepAlive = -1;
    int m_stopPipe[2] = {-1, -1};
    std::string m_path;
    std::atomic<long> m_sent{0};
    std::atomic<int64_t> m_wakeAtNs{0};
    std::thread m_thread;
};

class SocketHost
{
public:
    // `realTime`: each reply goes out after the device's processing time.
    SocketHost(DeviceSimulator &device, const std::string &path, bool realTime = false);
    ~SocketHost();

    const std::string &path() const { return m_path; }
    // The reply to the next request with this command code goes out `seconds`
    // late (a driver that gave up on it may meet it later).
    void delayReply(int code, double seconds);
    // Replies sent so far, late ones included.
    long repliesSent() const { return m_sent; }
    // Real time only: the device's processing time of every reply so far.
    double processingSeconds() const { return double(m_processingNs.load()) * 1e-9; }

private:
    void run();
    // Sleeps, unless asked to stop meanwhile: false then.
    bool pause(double seconds);

    DeviceSimulator &m_device;
    std::string m_path;
    bool m_realTime = false;
    std::atomic<int> m_delayCode{-1};
    std::atomic<int64_t> m_delayNs{0};
    std::atomic<long> m_sent{0};
    std::atomic<int64_t> m_processingNs{0};
    int m_listen = -1;
    int m_stopPipe[2] = {-1, -1};
    std::thread m_thread;
};

} // namespace sim
