#pragma once

#include "DeviceSimulator.h"

#include "Backend.h"
#include "Clock.h"
#include "SerialLine.h"
#include "UsbDevice.h"

#include <deque>
#include <utility>
#include <vector>

// The driver wired straight to a simulator, on a clock that only moves when the
// driver waits: time-outs of seconds take no time at all.
namespace sim {

class FakeClock final : public vnx::Clock
{
public:
    int64_t nowUs() override { return m_now; }
    void sleepUntil(int64_t deadlineUs) override;
    // On a real descriptor: waits for real, but at most `realCapMs`, and then
    // takes the virtual deadline as passed.
    bool waitReadable(int fd, int64_t deadlineUs) override;

    void advanceTo(int64_t us) { m_now = std::max(m_now, us); }
    // Deadlines the driver slept to, relative to the time of the call.
    const std::vector<int64_t> &sleeps() const { return m_sleeps; }

    int realCapMs = 300;
    // Virtual time each wake-up on a ready descriptor takes: a reader that spins
    // on one then reaches its deadline instead of spinning for ever.
    int64_t readyCostUs = 0;

private:
    int64_t m_now = 1000000000;
    std::vector<int64_t> m_sleeps;
};

class SimSerialLine final : public vnx::SerialLine
{
public:
    // `realTime`: bytes take their line time and the device its measuring time.
    // Modem-line settings go to `modemLog`, which outlives the line.
    SimSerialLine(DeviceSimulator &device, FakeClock &clock, bool realTime,
                  std::vector<std::pair<bool, bool>> &modemLog);

    bool setModemLines(bool dtr, bool rts) override;
    bool write(const uint8_t *data, size_t size, int64_t deadlineUs) override;
    long readSome(uint8_t *data, size_t size, int64_t deadlineUs) override;
    void flushInput() override;
    bool abortOutput() override { return true; }

    // Whether setting the modem lines fails (a line without them).
    bool modemLinesFail = false;
    // The device answers raised lines with one byte, 100 ms later.
    bool wakeByte = true;
    // Extra seconds between two reply bytes.
    double byteGapSeconds = 0;
    // Reads fail once this many more bytes have been read (-1: never).
    int readErrorAfter = -1;
    // Wait-for-read deadlines, relative to the clock when the read began.
    std::vector<int64_t> readWaitsUs;

private:
    struct Byte
    {
        int64_t at;
        uint8_t value;
    };
    DeviceSimulator &m_device;
    FakeClock &m_clock;
    bool m_realTime;
    std::vector<std::pair<bool, bool>> &m_modemLog;
    std::deque<Byte> m_input;
};

class SimUsbDevice final : public vnx::UsbDevice
{
public:
    SimUsbDevice(DeviceSimulator &device, FakeClock &clock);
    bool control(const uint8_t in[8], uint8_t out[8], int64_t deadlineUs) override;

private:
    DeviceSimulator &m_device;
    FakeClock &m_clock;
};

} // namespace sim
