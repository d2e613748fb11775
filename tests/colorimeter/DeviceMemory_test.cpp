/*
 * Checks how the driver handles the colorimeter's 128-byte memory, using the device simulator. It
 * covers how the calibrator type is chosen from version text, pod byte and a memory write test,
 * and the order in which memory fields are read. It also covers the scales and tick derived during
 * initialisation, the errors for blank memory and zero constants, and parsing and whole-memory
 * round trips. Each test attaches a simulated device over a serial or USB link and calls the
 * public open or memory functions. It then compares return codes, the library's header and the
 * frames the simulator logged. Table tests call vnx::resetLibrary before each case so no state
 * from the previous device carries over.
 */
#include "DriverFixture.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <ctime>

using sim::Fault;
using sim::Link;

namespace {

// The exported records keep the byte offsets callers rely on.
static_assert(sizeof(ChromaEEPROMStructure) == 112);
// clockWord sits at 40, the same as its memory address, while calibrationTime sits at 52 although
// it is stored at memory address 50.
static_assert(offsetof(ChromaEEPROMStructure, clockWord) == 40);
static_assert(offsetof(ChromaEEPROMStructure, calibrationTime) == 52);
// factoryMatrix to factoryTime spans 36 bytes, room for nine 4-byte values.
static_assert(offsetof(ChromaEEPROMStructure, factoryMatrix) == 56);
static_assert(offsetof(ChromaEEPROMStructure, factoryTime) == 92);
static_assert(offsetof(ChromaEEPROMStructure, tick) == 96);
static_assert(offsetof(ChromaEEPROMStructure, byte102) == 104);
static_assert(offsetof(ChromaEEPROMStructure, podId) == 105);
static_assert(offsetof(ChromaEEPROMStructure, reserved122) == 106);
static_assert(offsetof(ChromaEEPROMStructure, layoutVersion) == 110);
// The parsed record uses wider fields: activeMatrix to clockPeriod and factoryMatrix to
// factoryTimeText each span 72 bytes, nine 8-byte values, and calibrationTimeText gets 34 bytes
// (102 to 136), the other time texts 32.
static_assert(sizeof(ChromaEEPROMStruct) == 288);
static_assert(offsetof(ChromaEEPROMStruct, activeMatrix) == 8);
static_assert(offsetof(ChromaEEPROMStruct, clockPeriod) == 80);
static_assert(offsetof(ChromaEEPROMStruct, referenceWord) == 96);
static_assert(offsetof(ChromaEEPROMStruct, calibrationTimeText) == 102);
static_assert(offsetof(ChromaEEPROMStruct, factoryMatrix) == 136);
static_assert(offsetof(ChromaEEPROMStruct, factoryTimeText) == 208);
static_assert(offsetof(ChromaEEPROMStruct, tick) == 240);
static_assert(offsetof(ChromaEEPROMStruct, time98Text) == 248);
static_assert(offsetof(ChromaEEPROMStruct, byte102) == 280);
static_assert(offsetof(ChromaEEPROMStruct, podId) == 281);
static_assert(offsetof(ChromaEEPROMStruct, reserved122) == 282);
static_assert(offsetof(ChromaEEPROMStruct, layoutVersion) == 286);
static_assert(sizeof(ChromaCalHeader) == 320);
static_assert(sizeof(ChromaYxyResult) == 32);

class ColorimeterMemoryTest : public DriverTest
{
};

// Returns a copy of the device whose memory byte 121, the pod byte that makeImage fills from its
// pod field, is set to pod.
sim::Device withPod(sim::Device d, uint8_t pod)
{
    d.eeprom[121] = pod;
    return d;
}

// Returns a copy whose version text is what the simulator reports for request code 0.
sim::Device withVersion(sim::Device d, const char *version)
{
    d.version = version;
    return d;
}

TEST_F(ColorimeterMemoryTest, colorimeterTypeFromVersionTextAndPod)
{
    struct Case
    {
        const char *version;
        uint8_t pod;
        int result;
        int type;
    };
    const Case cases[] = {
        {"1.00.05A", 0, 0, VNX_TYPE_CHROMA_199},
        {"1.00.05", 'W', 0, VNX_TYPE_CHROMA_199}, // seven characters and a '1' win over the pod
        {"1.00.0", 0, VNX_ERR_WRONG_DEVICE, 0},   // six characters: model 100
        {"2.00", 0, 0, VNX_TYPE_CHROMA_200},
        {"3.99", 0, 0, VNX_TYPE_CHROMA_200},
        {"4.00", 0, 0, VNX_TYPE_CHROMA_400},
        {"9.99", 0, 0, VNX_TYPE_CHROMA_400},
        {"1.99", 0, VNX_ERR_WRONG_DEVICE, 0},
        {"1.50", 'W', 0, VNX_TYPE_WRLUM},         // the pod decides below model 200
        {"4.20", 'W', 0, VNX_TYPE_WRLUM},
        {"x.yz", 0, VNX_ERR_WRONG_DEVICE, 0},
    };
    // Every case starts from a model 410 image, so only version text and pod vary; the version
    // buffer must echo the reported text even when the open fails with a wrong-device error.
    for (const Case &c : cases) {
        vnx::resetLibrary();
        attach(withPod(withVersion(sim::model410(), c.version), c.pod), Link::Serial);
        EXPECT_EQ(ChromaOpen(1, version, 0), c.result) << c.version;
        EXPECT_EQ(vnxGetCalibratorType(), c.type) << c.version;
        EXPECT_STREQ(version, c.version);
    }
}

TEST_F(ColorimeterMemoryTest, gammaTypeFromModelAndMemory)
{
    struct Case
    {
        sim::Device device;
        Link link;
        int result;
        int type;
    };
    // The third case shows that over serial a 'P' pod alone yields VNX_TYPE_GAMMA even though that
    // probe's memory ignores writes; version 1.99 is refused over serial while 1.98 over USB is
    // accepted.
    const Case cases[] = {
        {sim::gammaProbe(true), Link::Serial, 0, VNX_TYPE_GAMMA},
        {sim::gammaProbe(false), Link::Serial, 0, VNX_TYPE_GAMMA_NO_MEMORY},
        {withPod(sim::gammaProbe(false), 'P'), Link::Serial, 0, VNX_TYPE_GAMMA},
        {sim::gammaProbe(true), Link::Usb, 0, VNX_TYPE_GAMMA},
        {sim::gammaProbe(false), Link::Usb, 0, VNX_TYPE_GAMMA_NO_MEMORY},
        {withVersion(sim::gammaProbe(true), "1.99"), Link::Serial, VNX_ERR_WRONG_DEVICE, 0},
        {withVersion(sim::gammaProbe(true), "1.98"), Link::Usb, 0, VNX_TYPE_GAMMA},
    };
    for (const Case &c : cases) {
        vnx::resetLibrary();
        attach(c.device, c.link);
        // The USB open takes no port number, so the two links need different entry points.
        const int r = c.link == Link::Serial ? GammaOpenSerial(1, version, 0) : GammaOpenUSB(version, 0);
        EXPECT_EQ(r, c.result) << c.device.version;
        EXPECT_EQ(vnxGetCalibratorType(), c.type) << c.device.version;
    }
}

TEST_F(ColorimeterMemoryTest, gammaUsbMemoryTestLeavesByteZeroAsItWas)
{
    attach(sim::gammaProbe(true), Link::Usb);
    const sim::Image before = device().eeprom();
    ASSERT_EQ(GammaOpenUSB(version, 0), 0);
    EXPECT_EQ(device().eeprom(), before);
    // A frame is length, request code, address and, for writes, the value; frames 1 to 4 are the
    // memory test: read byte 0, write 0xA5, read it back, write the original value back.
    const auto frames = device().requests();
    EXPECT_EQ(frames[1], (Bytes{2, 8, 0}));
    EXPECT_EQ(frames[2], (Bytes{3, 7, 0, 0xA5}));
    EXPECT_EQ(frames[3], (Bytes{2, 8, 0}));
    EXPECT_EQ(frames[4], (Bytes{3, 7, 0, before[0]}));
}

TEST_F(ColorimeterMemoryTest, gammaUsbMemoryTestRestoresByteZeroWhenTheReadBackFails)
{
    attach(sim::gammaProbe(true), Link::Usb);
    const sim::Image before = device().eeprom();
    // The first read of byte 0 answers, the read-back after the test write does not.
    device().injectFault(Fault::ShortReply, 8, 1, 1);
    // The cut-short read-back fails the open with no reply, yet the last frame sent is still the
    // restore write, and no calibrator type stays set.
    EXPECT_EQ(GammaOpenUSB(version, 0), VNX_ERR_NO_REPLY);
    EXPECT_EQ(device().eeprom()[0], before[0]);
    EXPECT_EQ(device().requests().back(), (Bytes{3, 7, 0, before[0]}));
    EXPECT_EQ(vnxGetCalibratorType(), 0);
}

TEST_F(ColorimeterMemoryTest, gammaUsbMemoryTestRestoresByteZeroWhenTheTestWriteIsNotAnswered)
{
    attach(sim::gammaProbe(true), Link::Usb);
    const sim::Image before = device().eeprom();
    // The single NoReply fault swallows the 0xA5 test write before it is applied, and the
    // following restore write is answered normally.
    device().injectFault(Fault::NoReply, 7, 1);
    EXPECT_EQ(GammaOpenUSB(version, 0), VNX_ERR_USB_CONTROL);
    EXPECT_EQ(device().eeprom()[0], before[0]);
    EXPECT_EQ(device().requests().back(), (Bytes{3, 7, 0, before[0]}));
}

TEST_F(ColorimeterMemoryTest, memoryFieldsAreReadInOrder)
{
    ASSERT_EQ(openSerial(sim::model410()), 0);
    // Clearing the log first leaves only the parse's frames, each a read whose address is byte 2.
    device().clearRequests();
    ASSERT_EQ(VNParseChromaEEPROM(), 0);
    std::vector<int> addresses;
    for (const Bytes &f : device().requests())
        addresses.push_back(f[2]);
    std::vector<int> expected;
    for (int a = 0; a <= 101; ++a)
        expected.push_back(a);
    // Addresses 103 to 120, the bytes makeImage zeroes, are not read.
    for (const int a : {102, 121, 122, 123, 124, 125, 126, 127})
        expected.push_back(a);
    EXPECT_EQ(addresses, expected);

    ChromaEEPROMStructure e{};
    ASSERT_EQ(ChromaReturnEEPROMStructure(&e), 0);
    EXPECT_EQ(e.serialNumber, 123456u);
    EXPECT_EQ(e.activeMatrix[4], 0.7152f);
    EXPECT_EQ(e.clockWord, 250);
    EXPECT_EQ(e.divisorWord, 40000);
    EXPECT_EQ(e.referenceWord[2], 4);
    EXPECT_EQ(e.calibrationTime, 1100000000u);
    // The model410 image has no factory copy, so bytes 54 to 93 keep makeImage's 0xFF fill: the
    // factory time reads as all ones and the factory matrix floats as NaN.
    EXPECT_EQ(e.factoryTime, 0xFFFFFFFFu);
    EXPECT_TRUE(std::isnan(e.factoryMatrix[0]));
    EXPECT_EQ(e.time98, 1200000000u);
    EXPECT_EQ(e.byte102, 0x42);
    EXPECT_EQ(e.reserved122[3], 4);
    EXPECT_EQ(e.layoutVersion, 7);
    EXPECT_EQ(vnxGetCalibratorSerialNumber(), 123456);
}

TEST_F(ColorimeterMemoryTest, initialisationDerivesScalesFromClockDivisorAndReferences)
{
    ASSERT_EQ(openSerial(sim::model410()), 0);
    const vnx::CalHeader &h = header();
    // w = 250 ns, d = 40000: h = 1e11 / 1e7 = 1e4 counts per reference unit.
    EXPECT_EQ(h.referenceCount[0], 20000u);
    EXPECT_EQ(h.referenceCount[1], 30000u);
    EXPECT_EQ(h.referenceCount[2], 40000u);
    // channelScale is the reference count times the clock period: 30000 × 250 ns = 7.5 ms.
    EXPECT_DOUBLE_EQ(h.channelScale[1], 30000.0 * 250e-9);
    EXPECT_DOUBLE_EQ(h.integrationUnit, 250e-9);
    EXPECT_DOUBLE_EQ(h.activeMatrix[8], double(0.9505f));
    EXPECT_EQ(h.integrationCount, 4000000u);
    EXPECT_EQ(h.initState, vnx::InitReady);
    EXPECT_EQ(h.tick, 0.25e-6);
}

TEST_F(ColorimeterMemoryTest, tickByTypeTransportAndLayout)
{
    struct Case
    {
        sim::Device device;
        Link link;
        uint16_t layout;
        bool tickStored;
        double tick;
    };
    const Case cases[] = {
        {sim::model199(), Link::Serial, 7, false, 1e-6},
        {sim::model300(), Link::Usb, 7, false, 1e-6},
        {sim::model410(), Link::Serial, 7, false, 0.25e-6},
        {sim::model410(Link::Usb), Link::Usb, 7, false, 3.333333e-7},
        {sim::wrLum(Link::Usb), Link::Usb, 7, false, 3.333333e-7},
        {sim::model410(), Link::Serial, 7, true, 0.25e-6},       // layout 7 ignores the stored tick
        {sim::model410(), Link::Serial, 8, false, 0.25e-6},      // blank tick bytes
        {sim::model410(), Link::Serial, 8, true, double(5e-7f)},
    };
    // The layout is written at 126 and, when tickStored, a tick of 5e-7 at 94; only layout 8 with
    // stored tick bytes uses the stored value. Otherwise the tick follows type and link: 1 µs for
    // models 199 and 300, 0.25 µs serial or about 0.333 µs USB for 410 and the luminance meter.
    for (const Case &c : cases) {
        vnx::resetLibrary();
        sim::Device d = c.device;
        sim::putBe16(&d.eeprom[126], c.layout);
        if (c.tickStored)
            sim::putBeFloat(&d.eeprom[94], 5e-7f);
        const int r = c.link == Link::Serial ? openSerial(d) : openUsb(d);
        ASSERT_EQ(r, 0) << d.version;
        EXPECT_EQ(header().tick, c.tick) << d.version;
    }
}

TEST_F(ColorimeterMemoryTest, blankMemoryAndMissingConstantsStopTheInitialisation)
{
    sim::Device blank = sim::model410();
    // Layout bytes 126–127 at 0xFFFF mark the memory blank: ChromaOpen still succeeds, and only
    // ChromaInitialize reports it.
    sim::putBe16(&blank.eeprom[126], 0xFFFF);
    attach(blank, Link::Serial);
    ASSERT_EQ(ChromaOpen(1, version, 0), 0);
    EXPECT_EQ(ChromaInitialize(), VNX_ERR_BLANK_EEPROM);
    EXPECT_EQ(header().initState, vnx::InitBlankMemory);
    ChromaClose();

    // Addresses 40 to 48 hold the clock, divisor and three reference words; zeroing any one of
    // them must fail the open.
    for (const int field : {40, 42, 44, 46, 48}) {
        vnx::resetLibrary();
        sim::Device d = sim::model410();
        sim::putBe16(&d.eeprom[size_t(field)], 0);
        EXPECT_EQ(openSerial(d), VNX_ERR_ZERO_CONSTANT) << field;
        EXPECT_EQ(header().initState, vnx::InitMissingConstants);
        // The public open closes again.
        EXPECT_EQ(vnxGetCalibratorType(), 0);
    }
    // A clock of 1 ns with divisor 1 makes reference counts beyond 32 bits.
    vnx::resetLibrary();
    sim::Device huge = sim::model410();
    sim::putBe16(&huge.eeprom[40], 1);
    sim::putBe16(&huge.eeprom[42], 1);
    // With reference word 2 that is 1e11 / (1 × 1) × 2 = 2e11 counts, above 4294967295, reported
    // with the same error as a zero constant.
    EXPECT_EQ(openSerial(huge), VNX_ERR_ZERO_CONSTANT);
}

TEST_F(ColorimeterMemoryTest, gammaAndLuminanceMeterInitialisation)
{
    attach(sim::gammaProbe(true), Link::Serial);
    ASSERT_EQ(vnxOpenSerialGamma(1, version, 0), 0);
    // gammaProbe stores 2.0 as its first matrix float, and that value becomes the gamma factor.
    EXPECT_DOUBLE_EQ(header().gammaFactor, 2.0);
    EXPECT_DOUBLE_EQ(header().integrationUnit, 250e-9);
    ASSERT_EQ(vnxCloseGamma(), 0);

    attach(sim::gammaProbe(false), Link::Serial);
    ASSERT_EQ(vnxOpenSerialGamma(1, version, 0), 0);
    EXPECT_EQ(vnxGetCalibratorType(), VNX_TYPE_GAMMA_NO_MEMORY);
    EXPECT_DOUBLE_EQ(header().integrationUnit, 32e-6);
    EXPECT_DOUBLE_EQ(header().tick, 1e-6);
    ASSERT_EQ(vnxCloseGamma(), 0);

    ASSERT_EQ(openSerial(sim::wrLum()), 0);
    EXPECT_EQ(vnxGetCalibratorType(), VNX_TYPE_WRLUM);
    // The luminance meter's matrix starts 1, 10, 100; the third is read back as rangeFactor[2].
    EXPECT_DOUBLE_EQ(header().rangeFactor[2], 100.0);
    EXPECT_DOUBLE_EQ(header().integrationUnit, 3.75e-6);
}

TEST_F(ColorimeterMemoryTest, parsedRecordWithTimeTextsAndNoTimeForAllOnes)
{
    // The factory copy fills bytes 54–93, and layout 8 with a stored tick makes the record carry
    // the tick; bytes 98 and 90 are then overwritten to cover the two time edge cases.
    sim::ChromaImage fields;
    fields.factoryCopy = true;
    fields.tick = 2.5e-7f;
    fields.layout = 8;
    sim::Image image = sim::makeImage(fields);
    // 0xFFFFFFFF is "no time"; 0x80000000 is read unsigned (2038, not 1901).
    sim::putBe32(&image[98], 0xFFFFFFFFu);
    sim::putBe32(&image[90], 0x80000000u);
    ChromaEEPROMStruct p{};
    ASSERT_EQ(ChromaParseEEPROMStruct(image.data(), &p), 0);
    EXPECT_EQ(p.serialNumber, 123456u);
    EXPECT_DOUBLE_EQ(p.activeMatrix[0], double(0.4124f));
    EXPECT_DOUBLE_EQ(p.factoryMatrix[0], double(0.4124f));
    EXPECT_DOUBLE_EQ(p.clockPeriod, 250e-9);
    EXPECT_DOUBLE_EQ(p.divisor, 400.0);
    EXPECT_EQ(p.referenceWord[1], 3);
    char expected[64];
    time_t t = 1100000000;
    // The expected texts come from ctime_r on the same values, so the check does not depend on the
    // local time zone.
    ctime_r(&t, expected);
    EXPECT_STREQ(p.calibrationTimeText, expected);
    t = time_t(0x80000000u);
    ctime_r(&t, expected);
    EXPECT_STREQ(p.factoryTimeText, expected);
    EXPECT_STREQ(p.time98Text, "");
    EXPECT_DOUBLE_EQ(p.tick, double(2.5e-7f));
    EXPECT_EQ(p.podId, 0);
    EXPECT_EQ(p.layoutVersion, 8);

    ASSERT_EQ(openSerial(sim::model410()), 0);
    // Replacing the simulator's memory after opening makes the device read see this image, and
    // memcmp requires it to match the parse over the whole record.
    device().setEeprom(image);
    ChromaEEPROMStruct fromDevice{};
    ASSERT_EQ(ChromaReadEEPROMStruct(&fromDevice), 0);
    EXPECT_EQ(std::memcmp(&fromDevice, &p, sizeof p), 0);
}

TEST_F(ColorimeterMemoryTest, wholeMemoryRoundTripWritesOnlyChangedBytesAndVerifiesThem)
{
    ASSERT_EQ(openSerial(sim::model410()), 0);
    unsigned char image[128];
    ASSERT_EQ(ChromaReadEntireEEPROM(image), 0);
    const sim::Image original = device().eeprom();
    EXPECT_EQ(std::memcmp(image, original.data(), 128), 0);
    // Only bytes 110 and 111 differ from memory, so exactly two write requests are expected.
    image[110] = 0x5A;
    image[111] = 0xA5;
    device().clearRequests();
    ASSERT_EQ(ChromaWriteEntireEEPROM(image), 0);
    EXPECT_EQ(device().writeCount(), 2);
    EXPECT_EQ(device().eeprom()[111], 0xA5);

    // A write the device drops is caught by the read-back.
    device().injectFault(Fault::IgnoreWrite, 7);
    // The device counts the write but restores its memory, so the read-back disagrees and the byte
    // write reports no reply.
    EXPECT_EQ(ChromaWriteEEPROMByte(112, 0x11), VNX_ERR_NO_REPLY);
    EXPECT_EQ(device().eeprom()[112], original[112]);
}

} // namespace
