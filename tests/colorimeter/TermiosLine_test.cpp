#include "DriverFixture.h"
#include "SimulatorHosts.h"

#include "TermiosLine.h"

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

TEST_F(ColorimeterTermiosLineTest, aDeviceThatIsNoTerminalIsRefused)
{
    vnx::MonotonicClock real;
    EXPECT_EQ(vnx::TermiosLine::open("/dev/null", real), nullptr);
    EXPECT_EQ(vnx::TermiosLine::open("/nonexistent/ttyS0", real), nullptr);
}

} // namespace
