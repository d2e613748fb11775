#include "DriverFixture.h"
#include "SimulatorHosts.h"

#include "TermiosLine.h"

#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

using sim::Fault;
using sim::Link;

namespace {

// The serial transport on a real terminal device: a pseudo-terminal with the
// simulator at its other end, on a clock that skips the waits.
class ColorimeterTermiosLineTest : public DriverTest
{
protected:
    void useHost(sim::PtyHost &host)
    {
        // Long enough for a device thread on a busy machine; a missing reply still
        // costs only this much real time.
        clock.realCapMs = 2000;
        vnx::Backend b;
        b.clock = &clock;
        b.openSerial = [this, &host](int) -> std::unique_ptr<vnx::SerialLine> {
            return vnx::TermiosLine::open(host.path(), clock);
        };
        vnx::setBackend(std::move(b));
    }
};

TEST_F(ColorimeterTermiosLineTest, opensMeasuresAndClosesThroughAPseudoTerminal)
{
    sim::DeviceSimulator device(sim::model410(), Link::Serial);
    sim::PtyHost host(device, false);
    useHost(host);
    // No wake byte comes over a pseudo-terminal: the open waits it out.
    ASSERT_EQ(vnxOpenSerialChroma(1, version, 0), 0);
    EXPECT_STREQ(version, "4.10");
    device.setDisplay(40, 42, 45);
    ChromaYxyResult r{};
    ASSERT_EQ(vnxMeasureYxy(0, &r), 0);
    EXPECT_NEAR(r.Y, 42, 0.05);
    EXPECT_NEAR(r.x, 40.0 / 127, 1e-3);

    // Only one user of the device at a time (root is exempt from the lock).
    if (geteuid() != 0) {
        EXPECT_EQ(vnx::TermiosLine::open(host.path(), clock), nullptr);
    }

    device.injectFault(Fault::NoReply, 8);
    unsigned char byte = 0;
    EXPECT_EQ(ChromaReadEEPROMByte(3, &byte), VNX_ERR_NO_REPLY);
    // An over-long reply leaves bytes behind that the next request must not see.
    device.injectFault(Fault::OverlongLength, 8);
    EXPECT_EQ(ChromaReadEEPROMByte(3, &byte), VNX_ERR_NO_REPLY);
    EXPECT_EQ(ChromaReadEEPROMByte(0, &byte), 0);
    EXPECT_EQ(byte, device.eeprom()[0]);

    ASSERT_EQ(vnxCloseSerialChroma(), 0);
    // Closed: the device can be opened again.
    ASSERT_EQ(vnxOpenSerialChroma(1, version, 0), 0);
    ASSERT_EQ(vnxCloseSerialChroma(), 0);
}

// A pseudo-terminal whose device end is driven from the test's own thread: each
// request written gets the simulator's reply at once, and the device end can hang
// up once the driver has read a given number of reply bytes.
class HangingUpLine final : public vnx::SerialLine
{
public:
    HangingUpLine(sim::DeviceSimulator &device, vnx::Clock &clock)
        : m_device(device)
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0)
            m_line = vnx::TermiosLine::open(ptsname(m_master), clock);
    }
    ~HangingUpLine() override
    {
        m_line.reset();
        hangUp();
    }

    bool valid() const { return m_line != nullptr; }
    // The device end closes once `bytes` more reply bytes have been read.
    void hangUpAfter(long bytes) { m_hangUpAt = m_read + bytes; }

    bool setModemLines(bool dtr, bool rts) override { return m_line->setModemLines(dtr, rts); }
    bool write(const uint8_t *data, size_t size, int64_t deadlineUs) override
    {
        if (!m_line->write(data, size, deadlineUs))
            return false;
        if (m_master < 0)
            return true;
        uint8_t request[256];
        while (::read(m_master, request, sizeof request) > 0) {
        }
        for (const auto &reply : m_device.receive(data, size))
            if (::write(m_master, reply.bytes.data(), reply.bytes.size()) != ssize_t(reply.bytes.size()))
                ADD_FAILURE() << "reply not written";
        return true;
    }
    long readSome(uint8_t *data, size_t size, int64_t deadlineUs) override
    {
        if (m_hangUpAt >= 0 && m_read >= m_hangUpAt)
            hangUp();
        const long n = m_line->readSome(data, size, deadlineUs);
        if (n > 0)
            m_read += n;
        return n;
    }
    void flushInput() override { m_line->flushInput(); }
    bool abortOutput() override { return m_line->abortOutput(); }

private:
    void hangUp()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

    sim::DeviceSimulator &m_device;
    int m_master = -1;
    std::unique_ptr<vnx::TermiosLine> m_line;
    long m_read = 0;
    long m_hangUpAt = -1;
};

TEST_F(ColorimeterTermiosLineTest, aLineThatHangsUpFailsAtOnce)
{
    // Hung up before the length byte: no reply; after it: the payload read failed.
    struct Case
    {
        long bytesBefore;
        int result;
    };
    for (const Case c : {Case{0, VNX_ERR_NO_REPLY}, Case{1, VNX_ERR_SERIAL_READ}}) {
        SCOPED_TRACE(c.bytesBefore);
        vnx::resetLibrary();
        sim::DeviceSimulator device(sim::model410(), Link::Serial);
        HangingUpLine *line = nullptr;
        vnx::Backend b;
        b.clock = &clock;
        b.openSerial = [&](int) -> std::unique_ptr<vnx::SerialLine> {
            auto l = std::make_unique<HangingUpLine>(device, clock);
            line = l.get();
            return l->valid() ? std::move(l) : nullptr;
        };
        vnx::setBackend(std::move(b));
        ASSERT_EQ(vnxOpenSerialChroma(1, version, 0), 0);

        // A hung-up line stays readable with nothing to read: every wake-up on it
        // costs a virtual millisecond, so a reader that spins shows in the clock.
        clock.readyCostUs = 1000;
        line->hangUpAfter(c.bytesBefore);
        const int64_t start = clock.nowUs();
        unsigned char byte = 0;
        EXPECT_EQ(ChromaReadEEPROMByte(3, &byte), c.result);
        EXPECT_LT(clock.nowUs() - start, 10000);
        // Nothing goes out on the dead line afterwards either.
        const int64_t later = clock.nowUs();
        EXPECT_EQ(ChromaReadEEPROMByte(3, &byte), VNX_ERR_NO_REPLY);
        EXPECT_LT(clock.nowUs() - later, 10000);
        clock.readyCostUs = 0;
        vnxCloseSerialChroma();
    }
}

TEST_F(ColorimeterTermiosLineTest, aDeviceThatIsNoTerminalIsRefused)
{
    vnx::MonotonicClock real;
    EXPECT_EQ(vnx::TermiosLine::open("/dev/null", real), nullptr);
    EXPECT_EQ(vnx::TermiosLine::open("/nonexistent/ttyS0", real), nullptr);
}

} // namespace
