/*
 * Runs the driver against a simulator without real waiting. FakeClock moves only when the driver
 * sleeps or waits. SimSerialLine hands written bytes to DeviceSimulator::receive and queues each
 * reply byte with the virtual time it arrives. SimUsbDevice forwards control exchanges, and reads
 * take only bytes whose time has come.
 */
#include "InProcessBackend.h"

#include "SimulatorHosts.h"

#include <algorithm>

#include <poll.h>

namespace sim {

void FakeClock::sleepUntil(int64_t deadlineUs)
{
    // The sleep is logged relative to the call, then the clock jumps; a past deadline logs a
    // negative value and leaves the clock unchanged.
    m_sleeps.push_back(deadlineUs - m_now);
    advanceTo(deadlineUs);
}

bool FakeClock::waitReadable(int fd, int64_t deadlineUs)
{
    if (deadlineUs <= m_now)
        return false;
    pollfd p{fd, POLLIN, 0};
    // Rounded up to whole milliseconds, so 1500 us left gives 2 ms, then capped at realCapMs for
    // the real poll.
    const int64_t leftMs = (deadlineUs - m_now + 999) / 1000;
    if (poll(&p, 1, int(std::min<int64_t>(leftMs, realCapMs))) > 0) {
        advanceTo(m_now + readyCostUs);
        return true;
    }
    advanceTo(deadlineUs);
    return false;
}

SimSerialLine::SimSerialLine(DeviceSimulator &device, FakeClock &clock, bool realTime,
                             std::vector<std::pair<bool, bool>> &modemLog)
    : m_device(device)
    , m_clock(clock)
    , m_realTime(realTime)
    , m_modemLog(modemLog)
{
}

bool SimSerialLine::setModemLines(bool dtr, bool rts)
{
    m_modemLog.emplace_back(dtr, rts);
    if (dtr && rts && wakeByte)
        m_input.push_back({m_clock.nowUs() + 100000, 0});
    return !modemLinesFail;
}

bool SimSerialLine::write(const uint8_t *data, size_t size, int64_t)
{
    // Without real time, bytes cost no line time, so a reply lands at the current time plus any
    // byteGapSeconds per byte.
    const int64_t byteUs = m_realTime ? int64_t(ByteSeconds * 1e6) : 0;
    int64_t t = m_clock.nowUs() + int64_t(size) * byteUs;
    for (const auto &reply : m_device.receive(data, size)) {
        if (m_realTime)
            t += int64_t(reply.processingSeconds * 1e6);
        for (const uint8_t b : reply.bytes) {
            t += byteUs + int64_t(byteGapSeconds * 1e6);
            m_input.push_back({t, b});
        }
    }
    return true;
}

long SimSerialLine::readSome(uint8_t *data, size_t size, int64_t deadlineUs)
{
    readWaitsUs.push_back(deadlineUs - m_clock.nowUs());
    // A count of 0 fails every read; a positive count caps this read so no more bytes than it
    // allows pass before reads fail.
    if (readErrorAfter == 0)
        return -1;
    if (readErrorAfter > 0)
        size = std::min(size, size_t(readErrorAfter));
    // Nothing due by the deadline: the clock moves to it and 0 bytes come back, as a time-out.
    if (m_input.empty() || m_input.front().at > deadlineUs) {
        m_clock.advanceTo(deadlineUs);
        return 0;
    }
    m_clock.advanceTo(m_input.front().at);
    size_t n = 0;
    // Takes bytes stamped no later than the first one's time, up to size; when bytes carry
    // distinct times, each read yields one.
    while (n < size && !m_input.empty() && m_input.front().at <= m_clock.nowUs()) {
        data[n++] = m_input.front().value;
        m_input.pop_front();
    }
    if (readErrorAfter > 0)
        readErrorAfter -= int(n);
    return long(n);
}

void SimSerialLine::flushInput()
{
    // Only what has arrived is in the queue to be dropped.
    while (!m_input.empty() && m_input.front().at <= m_clock.nowUs())
        m_input.pop_front();
}

SimUsbDevice::SimUsbDevice(DeviceSimulator &device, FakeClock &clock)
    : m_device(device)
    , m_clock(clock)
{
}

bool SimUsbDevice::control(const uint8_t in[8], uint8_t out[8], int64_t deadlineUs)
{
    const auto reply = m_device.control(in);
    // No answer: the clock moves to the deadline, so the driver sees its whole wait spent.
    if (!reply) {
        m_clock.advanceTo(deadlineUs);
        return false;
    }
    std::copy(reply->begin(), reply->end(), out);
    return true;
}

} // namespace sim
