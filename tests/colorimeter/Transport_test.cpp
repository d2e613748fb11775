/*
 * Checks the driver's wire protocol and transport rules against the simulator through the
 * DriverTest fixture. Covered: the request frames of each command, most-significant-first
 * decoding, the serial open and close sequence on the modem lines, port-to-device mapping, reply
 * time-out arithmetic, and replies that are short, truncated, over-long, empty, negatively sized
 * or missing. Most tests run on a virtual clock, so waits cost no real time. With realTime set,
 * the simulator paces its bytes, so gaps and time-outs show in that clock. Results are read back
 * from what the fixture records: the device's requests, the line's read waits, the clock's sleeps,
 * the modem-line settings and the shared header.
 */
#include "DriverFixture.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

using sim::Fault;
using sim::Link;

namespace {

class ColorimeterTransportTest : public DriverTest
{
};

// One command call together with the frames it must put on the wire. Each frame starts with the
// count of bytes after it, then the command code.
struct WireCase
{
    const char *name;
    std::function<int()> call;
    std::vector<Bytes> frames;
};

TEST_F(ColorimeterTransportTest, everyCommandSendsItsRequestBytes)
{
    ASSERT_EQ(openSerial(sim::model410()), 0);
    int count = 0;
    unsigned int integration = 0;
    unsigned char byte = 0;
    char text[16];
    // The cases run in order and share device state. "write changed byte" reads address 110
    // (command 8), writes with 7 because the value differs, then reads it back. "write same byte"
    // then stops after the read, since 0x33 is already stored. The integration value goes out most
    // significant byte first and is read back with command 6. Both period resolutions use command
    // 9.
    const WireCase cases[] = {
        {"version", [&] { return ChromaGetVersionString(text); }, {{1, 0}}},
        {"red", [&] { return ChromaMeasureRedChannel(&count); }, {{1, 1}}},
        {"green", [&] { return ChromaMeasureGreenChannel(&count); }, {{1, 2}}},
        {"blue", [&] { return ChromaMeasureBlueChannel(&count); }, {{1, 3}}},
        {"period", [&] { return ChromaMeasurePeriod(&count); }, {{1, 4}}},
        {"set integration", [&] { return ChromaSetIntegrationTime(0x01020304); }, {{5, 5, 1, 2, 3, 4}, {1, 6}}},
        {"get integration", [&] { return ChromaGetIntegrationTime(&integration); }, {{1, 6}}},
        {"write changed byte", [&] { return ChromaWriteEEPROMByte(110, 0x33); },
         {{2, 8, 110}, {3, 7, 110, 0x33}, {2, 8, 110}}},
        {"write same byte", [&] { return ChromaWriteEEPROMByte(110, 0x33); }, {{2, 8, 110}}},
        {"read byte", [&] { return ChromaReadEEPROMByte(121, &byte); }, {{2, 8, 121}}},
        {"period high res", [&] { return ChromaMeasurePeriodHighRes(&count); }, {{1, 9}}},
        {"period 25us", [&] { return ChromaMeasurePeriod25uSecRes(&count); }, {{1, 9}}},
        {"red periods", [&] { return ChromaMeasureRedPeriod(&count, 7); }, {{2, 10, 7}}},
        {"green periods", [&] { return ChromaMeasureGreenPeriod(&count, 255); }, {{2, 11, 255}}},
        {"blue periods", [&] { return ChromaMeasureBluePeriod(&count, 1); }, {{2, 12, 1}}},
        {"rgb periods", [&] { return ChromaMeasureRGBPeriod(&count, 3, 4, 5); }, {{4, 13, 3, 4, 5}}},
    };
    for (const WireCase &c : cases) {
        // Clearing before each case means each comparison sees only that case's frames.
        device().clearRequests();
        EXPECT_EQ(c.call(), 0) << c.name;
        EXPECT_EQ(device().requests(), c.frames) << c.name;
    }
}

TEST_F(ColorimeterTransportTest, repliesAreDecodedMostSignificantByteFirst)
{
    ASSERT_EQ(openSerial(sim::model410()), 0);
    // 0x80000001 does not fit in an int. Comparing blue as uint32_t checks that all four bytes
    // arrive unchanged.
    device().setRawCounts(std::array<uint32_t, 3>{0x01020304u, 0x7FFFFFFFu, 0x80000001u});
    int r = 0, g = 0, b = 0;
    ASSERT_EQ(ChromaMeasureRedChannel(&r), 0);
    ASSERT_EQ(ChromaMeasureGreenChannel(&g), 0);
    ASSERT_EQ(ChromaMeasureBlueChannel(&b), 0);
    EXPECT_EQ(r, 0x01020304);
    EXPECT_EQ(g, 0x7FFFFFFF);
    EXPECT_EQ(uint32_t(b), 0x80000001u);
    unsigned char pod = 0;
    ASSERT_EQ(ChromaSetPodID('Q'), 0);
    ASSERT_EQ(ChromaGetPodID(&pod), 0);
    EXPECT_EQ(pod, 'Q');
    // The pod ID lives in EEPROM address 121, the same address the read-byte case uses.
    EXPECT_EQ(device().eeprom()[121], 'Q');
    EXPECT_STREQ(version, "4.10");
}

TEST_F(ColorimeterTransportTest, conversionsTakeTheFirstByteAsMostSignificant)
{
    // Read most significant first, the four bytes are 0x3FC00000. As an IEEE-754 single this has
    // exponent 0x7F and mantissa with only the top bit set: 1.5. The word takes only the first two
    // bytes.
    const unsigned char bytes[] = {0x3F, 0xC0, 0x00, 0x00};
    unsigned short word = 0;
    int value = 0;
    float f = 0;
    VNConvertToWord(bytes, &word);
    VNConvertToLong(bytes, &value);
    VNConvertToFloat(bytes, &f);
    EXPECT_EQ(word, 0x3FC0);
    EXPECT_EQ(value, 0x3FC00000);
    EXPECT_EQ(f, 1.5f);
    const unsigned char negative[] = {0xFF, 0xFF, 0xFF, 0xFE};
    // 0xFFFFFFFE read as a two's-complement 32-bit value is -2.
    VNConvertToLong(negative, &value);
    EXPECT_EQ(value, -2);
}

TEST_F(ColorimeterTransportTest, serialOpenWakesTheDeviceAndCloseLeavesTheLinesCleared)
{
    ASSERT_EQ(openSerial(sim::model410()), 0);
    using Lines = std::vector<std::pair<bool, bool>>;
    // The open first clears both lines, then raises them together.
    EXPECT_EQ(modemLines, (Lines{{false, false}, {true, true}}));
    // Both waits sleep to their deadlines.
    EXPECT_EQ(clock.sleeps(), (std::vector<int64_t>{500000, 1000000}));
    // The wake byte is read under 250 ms per byte plus 1 ms.
    EXPECT_EQ(line->readWaitsUs.front(), 251000);
    ASSERT_EQ(vnxCloseCalibrator(), 0);
    EXPECT_EQ(modemLines, (Lines{{false, false}, {true, true}, {false, false}}));
    EXPECT_EQ(vnxGetCalibratorType(), 0);
    EXPECT_EQ(header().openFlag, 0);
}

TEST_F(ColorimeterTransportTest, modemLineErrorsDoNotStopTheOpen)
{
    // The open still succeeds and identifies the device when setting the modem lines fails.
    modemLinesFail = true;
    EXPECT_EQ(openSerial(sim::model410()), 0);
    EXPECT_EQ(vnxGetCalibratorType(), VNX_TYPE_CHROMA_400);
}

TEST_F(ColorimeterTransportTest, openWithoutWakeByteWaitsOutItsTimeOut)
{
    // With no wake byte, the open reads for the full 251 ms and then carries on.
    wakeByte = false;
    EXPECT_EQ(openSerial(sim::model410()), 0);
    EXPECT_EQ(line->readWaitsUs.front(), 251000);
}

TEST_F(ColorimeterTransportTest, portNumbersOutsideOneToEightAreRefused)
{
    attach(sim::model410(), Link::Serial);
    // Only ports 1 to 8 are accepted. The refusal comes before any request, which the empty
    // request list checks.
    EXPECT_EQ(ChromaOpen(0, version, 0), VNX_ERR_SERIAL_PORT);
    EXPECT_EQ(ChromaOpen(9, version, 0), VNX_ERR_SERIAL_PORT);
    EXPECT_EQ(vnxOpenCalibrator(-3, version, 0), VNX_ERR_SERIAL_PORT);
    EXPECT_TRUE(device().requests().empty());
}

TEST_F(ColorimeterTransportTest, portsMapToTtySUnlessASettingNamesTheDevice)
{
    unsetenv("VNXCAL_COM2");
    // Port n maps to /dev/ttyS(n-1) unless the variable VNXCAL_COMn names a device.
    EXPECT_EQ(vnx::serialDevicePath(1), "/dev/ttyS0");
    EXPECT_EQ(vnx::serialDevicePath(2), "/dev/ttyS1");
    EXPECT_EQ(vnx::serialDevicePath(8), "/dev/ttyS7");
    setenv("VNXCAL_COM2", "/dev/ttyUSB4", 1);
    EXPECT_EQ(vnx::serialDevicePath(2), "/dev/ttyUSB4");
    unsetenv("VNXCAL_COM2");

    // The default backend with a device that does not exist.
    vnx::resetBackend();
    setenv("VNXCAL_COM3", "/nonexistent/tty", 1);
    // With the real backend, a device path that cannot be opened is a transport error, and no
    // calibrator type is left set.
    EXPECT_EQ(vnxOpenCalibrator(3, version, 0), VNX_ERR_TRANSPORT);
    unsetenv("VNXCAL_COM3");
    EXPECT_EQ(vnxGetCalibratorType(), 0);
}

TEST_F(ColorimeterTransportTest, replyTimeOutIsTotalPerBytePlusTheConfiguredSeconds)
{
    ASSERT_EQ(openSerial(sim::model410()), 0);
    unsigned char byte = 0;

    device().injectFault(Fault::NoReply);
    line->readWaitsUs.clear();
    EXPECT_EQ(ChromaReadEEPROMByte(0, &byte), VNX_ERR_NO_REPLY);
    // 3 s of time-out plus 250 ms for the single length byte gives 3250000 µs.
    EXPECT_EQ(line->readWaitsUs, (std::vector<int64_t>{3250000}));

    // Mode 1 applies the new seconds at the next exchange.
    ASSERT_EQ(ChromaSetTimeOut(1, 7), 0);
    device().injectFault(Fault::NoReply);
    line->readWaitsUs.clear();
    EXPECT_EQ(ChromaReadEEPROMByte(0, &byte), VNX_ERR_NO_REPLY);
    EXPECT_EQ(line->readWaitsUs, (std::vector<int64_t>{7250000}));

    // Mode 0 leaves the port as it was last set.
    ASSERT_EQ(ChromaSetTimeOut(0, 1), 0);
    device().injectFault(Fault::NoReply);
    line->readWaitsUs.clear();
    EXPECT_EQ(ChromaReadEEPROMByte(0, &byte), VNX_ERR_NO_REPLY);
    EXPECT_EQ(line->readWaitsUs, (std::vector<int64_t>{7250000}));

    // The payload of a value reply (5 bytes) gets 5 x 250 ms plus the constant.
    ASSERT_EQ(ChromaSetTimeOut(1, 3), 0);
    line->readWaitsUs.clear();
    int count = 0;
    ASSERT_EQ(ChromaMeasurePeriod(&count), 0);
    ASSERT_EQ(line->readWaitsUs.size(), 2u);
    // readWaitsUs[0] is the wait for the length byte and [1] the wait for the payload: 3 s + 5 ×
    // 250 ms = 4250000 µs.
    EXPECT_EQ(line->readWaitsUs[1], 4250000);
}

TEST_F(ColorimeterTransportTest, aGapOfMoreThanTheIntervalBetweenBytesEndsTheRead)
{
    realTime = true;
    ASSERT_EQ(openSerial(sim::model410()), 0);
    ASSERT_EQ(ChromaSetTimeOut(1, 20), 0);
    int period = 0;
    // With 20 s allowed in total, a 2.4 s gap between bytes stays inside the 2.5 s read interval,
    // but 2.6 s ends the read.
    line->byteGapSeconds = 2.4;
    EXPECT_EQ(ChromaMeasurePeriod(&period), 0);
    line->byteGapSeconds = 2.6;
    EXPECT_EQ(ChromaMeasurePeriod(&period), VNX_ERR_NO_REPLY);
}

TEST_F(ColorimeterTransportTest, aFailingReadIsNoReplyForTheLengthAndAReadErrorForThePayload)
{
    ASSERT_EQ(openSerial(sim::model410()), 0);
    int count = 0;
    // readErrorAfter is the number of bytes read before the line fails: 0 breaks the length byte,
    // 1 the payload, and -1 turns the failure off.
    line->readErrorAfter = 0;
    EXPECT_EQ(ChromaMeasurePeriod(&count), VNX_ERR_NO_REPLY);
    line->readErrorAfter = 1;
    EXPECT_EQ(ChromaMeasurePeriod(&count), VNX_ERR_SERIAL_READ);
    line->readErrorAfter = -1;
    EXPECT_EQ(ChromaMeasurePeriod(&count), 0);
}

TEST_F(ColorimeterTransportTest, timeOutModeOtherThanZeroOrOneChangesNothing)
{
    // Bad modes leave the defaults of mode 1 and 3 s. Once mode 0 is set, the measurement time-out
    // cannot be computed.
    EXPECT_EQ(ChromaSetTimeOut(2, 9), VNX_ERR_TIMEOUT_MODE);
    EXPECT_EQ(ChromaSetTimeOut(-1, 9), VNX_ERR_TIMEOUT_MODE);
    EXPECT_EQ(header().timeoutMode, 1);
    EXPECT_EQ(header().timeoutSeconds, 3u);
    ASSERT_EQ(ChromaSetTimeOut(0, 9), 0);
    int seconds = 0;
    EXPECT_EQ(ChromaSetMeasurementTimeOut(&seconds), VNX_ERR_TIMEOUT_NEEDS_MODE1);
}

TEST_F(ColorimeterTransportTest, measurementTimeOutCoversTheIntegrationRoundedPlusTwoSeconds)
{
    ASSERT_EQ(openSerial(sim::model410()), 0);
    struct Case
    {
        uint32_t count; // at 250 ns per count
        uint32_t before;
        int after;
    };
    // The result is the integration time rounded, plus 2 s, but never lower than before. 38000000
    // × 250 ns = 9.5 s, which rounds to 10, giving 12. 37960000 counts is 9.49 s, rounding to 9
    // and giving 11. 0 counts gives 2, so the 3 s stay. 4000000 counts is 1 s, giving 3, so 30
    // stays. 400000000 counts is 100 s, giving 102.
    const Case cases[] = {
        {38000000, 3, 12},  // 9.5 s rounds up
        {37960000, 3, 11},  // 9.49 s rounds down
        {0, 3, 3},          // 2 s needed: never lowered
        {4000000, 30, 30},  // 3 s needed
        {400000000, 3, 102},
    };
    for (const Case &c : cases) {
        header().integrationCount = c.count;
        header().timeoutSeconds = c.before;
        int seconds = 0;
        ASSERT_EQ(ChromaSetMeasurementTimeOut(&seconds), 0);
        EXPECT_EQ(seconds, c.after) << c.count;
        EXPECT_EQ(header().timeoutSeconds, uint32_t(c.after)) << c.count;
    }
}

TEST_F(ColorimeterTransportTest, redKeepsTheRaisedTimeOutGreenAndBlueReturnToThree)
{
    realTime = true;
    ASSERT_EQ(openSerial(sim::model410()), 0);
    // 250 ns clock x 40 000 000 counts: the device integrates for 10 s.
    ASSERT_EQ(ChromaSetIntegrationTime(40000000), 0);
    int count = 0;
    ASSERT_EQ(ChromaMeasureRedChannel(&count), 0);
    // Red raises the time-out to 10 + 2 = 12 s and leaves it there, while green and blue each set
    // 3 s back.
    EXPECT_EQ(header().timeoutSeconds, 12u);
    ASSERT_EQ(ChromaMeasureGreenChannel(&count), 0);
    EXPECT_EQ(header().timeoutSeconds, 3u);
    ASSERT_EQ(ChromaMeasureBlueChannel(&count), 0);
    EXPECT_EQ(header().timeoutSeconds, 3u);
    // The next exchange puts the 3 s on the port.
    ASSERT_EQ(ChromaMeasurePeriod(&count), 0);

    // In mode 0 green and blue refuse; red measures with the port as set, too
    // short for 10 s of integration.
    ASSERT_EQ(ChromaSetTimeOut(0, 0), 0);
    device().clearRequests();
    EXPECT_EQ(ChromaMeasureGreenChannel(&count), VNX_ERR_TIMEOUT_NEEDS_MODE1);
    EXPECT_EQ(ChromaMeasureBlueChannel(&count), VNX_ERR_TIMEOUT_NEEDS_MODE1);
    EXPECT_TRUE(device().requests().empty());
    EXPECT_EQ(ChromaMeasureRedChannel(&count), VNX_ERR_NO_REPLY);
    EXPECT_EQ(header().timeoutMode, 0);
}

TEST_F(ColorimeterTransportTest, periodCommandsRunWithoutTimeOutChangeAndRestoreThreeSeconds)
{
    ASSERT_EQ(openSerial(sim::model410()), 0);
    ASSERT_EQ(ChromaSetTimeOut(1, 9), 0);
    int count = 0;
    line->readWaitsUs.clear();
    ASSERT_EQ(ChromaMeasureRedPeriod(&count, 5), 0);
    // The 9 s were never applied: the port still has 3 s.
    EXPECT_EQ(line->readWaitsUs.front(), 3250000);
    EXPECT_EQ(header().timeoutMode, 1);
    EXPECT_EQ(header().timeoutSeconds, 3u);
}

TEST_F(ColorimeterTransportTest, sendGetDataReportsLengthMinusOneForEmptyAndOverlongReplies)
{
    ASSERT_EQ(openSerial(sim::model410()), 0);
    unsigned char reply[16];
    int length = 0;
    const unsigned char unknown[] = {1, 20};
    // An unknown command gets a reply without payload, reported as length -1. The header's
    // time-out afterwards holds 20 s.
    EXPECT_EQ(ChromaSendGetData(0, unknown, 2, reply, &length), 0);
    EXPECT_EQ(length, -1);
    EXPECT_EQ(header().timeoutSeconds, 20u);

    const unsigned char period[] = {1, 4};
    device().injectFault(Fault::OverlongLength);
    EXPECT_EQ(ChromaSendGetData(0, period, 2, reply, &length), 0);
    EXPECT_EQ(length, -1);
    // The over-long payload still queued is dropped before the next request.
    unsigned char pod = 0;
    // If the stale over-long payload were still queued, it would be taken as this reply. The
    // expected pod byte is 0 instead, and the following exchange returns its normal 5 bytes.
    ASSERT_EQ(ChromaGetPodID(&pod), 0);
    EXPECT_EQ(pod, 0);
    EXPECT_EQ(ChromaSendGetData(0, period, 2, reply, &length), 0);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(reply[0], 4);
}

TEST_F(ColorimeterTransportTest, anOverlongReplyStillOnTheLineDoesNotDesynchroniseTheNext)
{
    // At the line rate the payload of an over-long reply is still arriving when the
    // next request goes out: flushing what has arrived is not enough.
    realTime = true;
    ASSERT_EQ(openSerial(sim::model410()), 0);
    // A fixed 60 Hz refresh makes the high-resolution period the same on every measurement, so
    // bytes left over from a fault would show in any of the three reads that follow it.
    device().setRefreshHz(60);
    unsigned char reply[16];
    int length = 0;
    const unsigned char period[] = {1, 9};
    int expected = 0;
    ASSERT_EQ(ChromaMeasurePeriodHighRes(&expected), 0);
    for (const Fault fault : {Fault::OverlongLength, Fault::EmptyReply}) {
        device().injectFault(fault, 9);
        EXPECT_EQ(ChromaSendGetData(0, period, 2, reply, &length), 0) << int(fault);
        EXPECT_EQ(length, -1) << int(fault);
        int count = 0;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(ChromaMeasurePeriodHighRes(&count), 0) << int(fault) << " " << i;
            EXPECT_EQ(count, expected) << int(fault) << " " << i;
        }
    }
}

TEST_F(ColorimeterTransportTest, anOverlongReplyThatStopsCostsOneReadInterval)
{
    realTime = true;
    ASSERT_EQ(openSerial(sim::model410()), 0);
    unsigned char reply[16];
    int length = 0;
    const unsigned char period[] = {1, 9};
    // The reply announces 200 bytes and then stops. Under the total rule that would be 3 s + 200 ×
    // 250 ms = 53 s, but the exchange must end after one 2.5 s read interval.
    device().injectFault(Fault::OverlongStall, 9);
    const int64_t before = clock.nowUs();
    EXPECT_EQ(ChromaSendGetData(0, period, 2, reply, &length), 0);
    EXPECT_EQ(length, -1);
    // 200 bytes announced: their total time-out would be 53 s; the line stays
    // quiet, and one read interval (2.5 s) later the exchange is over.
    EXPECT_LT(clock.nowUs() - before, 2600000);
    int count = 0;
    EXPECT_EQ(ChromaMeasurePeriodHighRes(&count), 0);
}

TEST_F(ColorimeterTransportTest, shortValueRepliesAreErrorsNotStaleCounts)
{
    ASSERT_EQ(openSerial(sim::model410()), 0);
    struct Case
    {
        Fault fault;
        int code;
    };
    int count = 12345;
    unsigned char byte = 77;
    // Each fault targets command 8 and then 4. The output variables keep their sentinel values, so
    // no partial or stale value is written out.
    for (const Case c : {Case{Fault::ShortReply, 8}, Case{Fault::Truncated, 8}, Case{Fault::OverlongLength, 8},
                         Case{Fault::NoReply, 8}}) {
        device().injectFault(c.fault, c.code);
        EXPECT_EQ(ChromaReadEEPROMByte(5, &byte), VNX_ERR_NO_REPLY) << int(c.fault);
        EXPECT_EQ(byte, 77);
    }
    for (const Case c : {Case{Fault::ShortReply, 4}, Case{Fault::Truncated, 4}, Case{Fault::OverlongLength, 4}}) {
        device().injectFault(c.fault, c.code);
        EXPECT_EQ(ChromaMeasurePeriod(&count), VNX_ERR_NO_REPLY) << int(c.fault);
        EXPECT_EQ(count, 12345);
    }
    device().injectFault(Fault::ShortReply, 1);
    EXPECT_EQ(ChromaMeasureRedChannel(&count), VNX_ERR_NO_REPLY);
    EXPECT_EQ(count, 12345);
}

TEST_F(ColorimeterTransportTest, anOverlongVersionReplyGivesAnEmptyTextAndNoDevice)
{
    attach(sim::model410(), Link::Serial);
    device().injectFault(Fault::OverlongLength, 0);
    EXPECT_EQ(vnxOpenCalibrator(1, version, 0), VNX_ERR_NO_REPLY);
    EXPECT_STREQ(version, "");
    EXPECT_EQ(vnxGetCalibratorType(), 0);
}

TEST_F(ColorimeterTransportTest, usbRepliesWithoutPayloadOrWithTooManyBytes)
{
    ASSERT_EQ(openUsb(sim::model410(Link::Usb)), 0);
    unsigned char reply[16];
    int length = 99;
    const unsigned char unknown[] = {1, 20};
    EXPECT_EQ(ChromaSendGetData(0, unknown, 2, reply, &length), 0);
    // Over USB an unknown command gives length 0, whereas serial gives -1 for the same case.
    EXPECT_EQ(length, 0);
    int count = 0;
    device().injectFault(Fault::OverlongLength, 4);
    EXPECT_EQ(ChromaMeasurePeriod(&count), VNX_ERR_NO_REPLY);
    device().injectFault(Fault::ShortReply, 4);
    EXPECT_EQ(ChromaMeasurePeriod(&count), VNX_ERR_NO_REPLY);
    // A negative length byte carries no payload, whatever follows it.
    device().injectFault(Fault::NegativeLength, 4);
    EXPECT_EQ(ChromaMeasurePeriod(&count), VNX_ERR_NO_REPLY);
    const unsigned char period[] = {1, 4};
    std::fill(std::begin(reply), std::end(reply), 0xAB);
    device().injectFault(Fault::NegativeLength, 4);
    EXPECT_EQ(ChromaSendGetData(0, period, 2, reply, &length), 0);
    // A negative length byte is passed on as -2, and the reply buffer keeps its 0xAB filler.
    EXPECT_EQ(length, -2);
    EXPECT_EQ(reply[0], 0xAB);
    char text[16] = "x";
    device().injectFault(Fault::NegativeLength, 0);
    EXPECT_EQ(ChromaGetVersionString(text), 0);
    EXPECT_STREQ(text, "");
    device().injectFault(Fault::NoReply, 4);
    // A missing reply over USB is a control-transfer error, not VNX_ERR_NO_REPLY.
    EXPECT_EQ(ChromaMeasurePeriod(&count), VNX_ERR_USB_CONTROL);
    // The request goes out as its bytes followed by zeros.
    device().clearRequests();
    ASSERT_EQ(ChromaMeasureRGBPeriod(&count, 1, 2, 3), 0);
    EXPECT_EQ(device().requests(), (std::vector<Bytes>{{4, 13, 1, 2, 3}}));
}

TEST_F(ColorimeterTransportTest, usbVersionWithoutPayloadIsAnEmptyTextAndNoDevice)
{
    attach(sim::model410(Link::Usb), Link::Usb);
    device().injectFault(Fault::EmptyReply, 0);
    // An empty version reply fails the USB open and leaves the version text empty.
    EXPECT_EQ(vnxOpenUSBCalibrator(version, 0), VNX_ERR_NO_REPLY);
    EXPECT_STREQ(version, "");

    // Over serial a length byte of 0 is a reply without payload too.
    vnx::resetLibrary();
    attach(sim::model410(), Link::Serial);
    device().injectFault(Fault::EmptyReply, 0);
    EXPECT_EQ(vnxOpenCalibrator(1, version, 0), VNX_ERR_NO_REPLY);
    EXPECT_STREQ(version, "");
}

TEST_F(ColorimeterTransportTest, periodArgumentsOutsideOneByteAreRefusedBeforeTheWire)
{
    ASSERT_EQ(openSerial(sim::model410()), 0);
    device().clearRequests();
    int count = 0;
    // Period counts must lie in 1 to 255 and EEPROM addresses in 0 to 127. Every refusal happens
    // before the wire, which the empty request list at the end checks.
    EXPECT_EQ(ChromaMeasureRedPeriod(&count, 0), VNX_ERR_ARGUMENT_RANGE);
    EXPECT_EQ(ChromaMeasureGreenPeriod(&count, 256), VNX_ERR_ARGUMENT_RANGE);
    EXPECT_EQ(ChromaMeasureBluePeriod(&count, -1), VNX_ERR_ARGUMENT_RANGE);
    EXPECT_EQ(ChromaMeasureRGBPeriod(&count, 1, 0, 1), VNX_ERR_ARGUMENT_RANGE);
    double rgb[3];
    EXPECT_EQ(ChromaMeasureRGBbyPeriodScaled(rgb, 300, 1, 1), VNX_ERR_ARGUMENT_RANGE);
    ChromaYxyResult yxy{};
    EXPECT_EQ(vnxDarkMeasureYxy(0, 1, 1, 0, 0, &yxy), VNX_ERR_ARGUMENT_RANGE);
    EXPECT_EQ(vnxDarkMeasureYxy(0, 256, 1, 1, 1, &yxy), VNX_ERR_ARGUMENT_RANGE);
    EXPECT_EQ(vnxSetNumPeriodsToMeasure(0), VNX_ERR_ARGUMENT_RANGE);
    unsigned char byte = 0;
    EXPECT_EQ(ChromaReadEEPROMByte(128, &byte), VNX_ERR_ARGUMENT_RANGE);
    EXPECT_EQ(ChromaWriteEEPROMByte(-1, 0), VNX_ERR_ARGUMENT_RANGE);
    EXPECT_TRUE(device().requests().empty());
}

} // namespace
