#include "DriverFixture.h"
#include "SimulatorHosts.h"

#include <QTemporaryDir>

#include <chrono>
#include <thread>

using sim::Link;

namespace {

// The USB transport through the local socket that stands in for the kernel
// driver, with the simulator at its other end, on a clock that skips the waits.
class ColorimeterSocketUsbTest : public DriverTest
{
protected:
    void useHost(sim::SocketHost &host)
    {
        vnx::Backend b;
        b.clock = &clock;
        b.openUsb = [this, &host]() -> std::unique_ptr<vnx::UsbDevice> {
            return vnx::SocketUsbDevice::open(host.path(), clock);
        };
        vnx::setBackend(std::move(b));
    }

    std::string socketPath() const { return m_dir.filePath("vnxcal0").toStdString(); }

private:
    QTemporaryDir m_dir;
};

TEST_F(ColorimeterSocketUsbTest, aLateReplyIsNeverTakenForALaterRequest)
{
    // Memory bytes 0-3 differ from each other, so a reply one behind shows.
    for (const bool lateReplyArrivedFirst : {false, true}) {
        SCOPED_TRACE(lateReplyArrivedFirst ? "late reply already queued" : "late reply still on its way");
        vnx::resetLibrary();
        sim::DeviceSimulator device(sim::model410(Link::Usb), Link::Usb);
        sim::SocketHost host(device, socketPath());
        useHost(host);
        ASSERT_EQ(vnxOpenUSBCalibrator(version, 0), 0);
        const sim::Image image = device.eeprom();

        // The driver waits 200 ms of real time for the reply to byte 0, which
        // comes 600 ms after its request.
        clock.realCapMs = 200;
        host.delayReply(8, 0.6);
        const long sent = host.repliesSent();
        unsigned char byte = 0xEE;
        EXPECT_EQ(ChromaReadEEPROMByte(0, &byte), VNX_ERR_USB_CONTROL);
        clock.realCapMs = 5000;
        if (lateReplyArrivedFirst) {
            for (int i = 0; i < 500 && host.repliesSent() == sent; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_EQ(host.repliesSent(), sent + 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        for (int address = 1; address < 4; ++address) {
            EXPECT_EQ(ChromaReadEEPROMByte(address, &byte), 0) << address;
            EXPECT_EQ(byte, image[size_t(address)]) << address;
        }
        int count = 0;
        device.setRawCounts(std::array<uint32_t, 3>{1111, 2222, 3333});
        EXPECT_EQ(ChromaMeasureBlueChannel(&count), 0);
        EXPECT_EQ(count, 3333);
        ASSERT_EQ(vnxCloseCalibrator(), 0);
    }
}

} // namespace
