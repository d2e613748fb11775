// Serial and USB transports, framing and the device commands.
#include "Library.h"

#include "Backend.h"
#include "Clock.h"
#include "SerialLine.h"
#include "UsbDevice.h"

#include <algorithm>
#include <cstring>

namespace vnx {

namespace {

constexpr int64_t Ms = 1000;

// ReadFile under the serial time-outs: the whole read is bounded by a total of
// so much per byte plus a constant, and once bytes flow, by the gap between two.
long readWithTimeouts(uint8_t *buf, size_t size)
{
    Library &l = lib();
    Clock &clock = *backend().clock;
    const int64_t start = clock.nowUs();
    const int64_t total = start + (l.readTotalPerByteMs * int64_t(size) + l.readTotalConstantMs) * Ms;
    size_t got = 0;
    int64_t lastByte = start;
    while (got < size) {
        int64_t deadline = total;
        if (got > 0)
            deadline = std::min(deadline, lastByte + l.readIntervalMs * Ms);
        const long n = l.serial->readSome(buf + got, size - got, deadline);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += size_t(n);
        lastByte = clock.nowUs();
    }
    return long(got);
}

// Reads and drops up to `count` bytes that follow the last one read without a
// gap longer than the read interval: a device that announces more than it sends
// costs one interval, not the total time-out of the announced length.
void discardFollowing(size_t count)
{
    Library &l = lib();
    Clock &clock = *backend().clock;
    uint8_t discard[255];
    size_t got = 0;
    while (got < count) {
        const size_t chunk = std::min(count - got, sizeof discard);
        const long n = l.serial->readSome(discard, chunk, clock.nowUs() + l.readIntervalMs * Ms);
        if (n <= 0)
            break;
        got += size_t(n);
    }
}

int transactSerial(const uint8_t *request, int requestLength, uint8_t *reply, int *replyLength)
{
    Library &l = lib();
    CalHeader &h = l.header;
    if (h.timeoutMode == 1 && h.timeoutSeconds != h.appliedTimeoutSeconds) {
        l.readTotalConstantMs = int64_t(h.timeoutSeconds) * 1000;
        h.appliedTimeoutSeconds = h.timeoutSeconds;
    }
    // Whatever is still queued belongs to an earlier reply (an over-long one, or
    // one that came after its time-out); left there it would be read as this one.
    l.serial->flushInput();
    Clock &clock = *backend().clock;
    const int64_t writeDeadline = clock.nowUs() + (250 * int64_t(requestLength) + 250) * Ms;
    if (!l.serial->write(request, size_t(requestLength), writeDeadline))
        return VNX_ERR_NO_REPLY;

    uint8_t length = 0;
    if (readWithTimeouts(&length, 1) != 1)
        return VNX_ERR_NO_REPLY;
    if (length == 0 || length > MaxPayload) {
        // The announced bytes are still on their way at the line rate; the flush
        // before the next request would miss those, and they would be read as its
        // reply. They are taken off the line here.
        discardFollowing(length);
        *replyLength = -1;
        return VNX_OK;
    }
    const long n = readWithTimeouts(reply, length);
    if (n < 0)
        return VNX_ERR_SERIAL_READ;
    if (n < length)
        return VNX_ERR_NO_REPLY;
    *replyLength = length;
    return VNX_OK;
}

int transactUsb(const uint8_t *request, int requestLength, uint8_t *reply, int *replyLength)
{
    Library &l = lib();
    uint8_t in[8] = {};
    std::memcpy(in, request, size_t(std::clamp(requestLength, 0, 8)));
    uint8_t out[8];
    std::memset(out, 0xFF, sizeof out);
    Clock &clock = *backend().clock;
    const int64_t deadline = clock.nowUs() + int64_t(l.header.timeoutSeconds) * 1000 * Ms;
    if (!l.usb || !l.usb->control(in, out, deadline))
        return VNX_ERR_USB_CONTROL;
    const int length = int8_t(out[1]);
    // Only six payload bytes fit in the reply; a longer announcement is a reply
    // with bytes missing.
    if (length > 6)
        return VNX_ERR_NO_REPLY;
    if (length > 0)
        std::memcpy(reply, out + 2, size_t(length));
    *replyLength = length;
    return VNX_OK;
}

} // namespace

int ChromaOpenComPort(int port)
{
    if (port < 1 || port > 8)
        return VNX_ERR_SERIAL_PORT;
    Library &l = lib();
    Backend &b = backend();
    l.serial = b.openSerial ? b.openSerial(port) : nullptr;
    if (!l.serial)
        return VNX_ERR_TRANSPORT;
    // termios has no queue sizes to set; the kernel's buffers are larger than
    // the 1024 bytes asked for.
    // The device powers up from the modem lines. Both waits sleep to their
    // deadline: spinning would hold a core for 1.5 s and make them no more exact.
    Clock &clock = *b.clock;
    ChromaClearDtrRts();
    clock.sleepUntil(clock.nowUs() + 500 * Ms);
    ChromaSetTimeOut(1, 3);
    l.readIntervalMs = 2500;
    l.readTotalPerByteMs = 250;
    l.readTotalConstantMs = 1;
    ChromaSetDtrRts();
    clock.sleepUntil(clock.nowUs() + 1000 * Ms);
    uint8_t wake = 0;
    readWithTimeouts(&wake, 1);
    l.readTotalConstantMs = int64_t(l.header.timeoutSeconds) * 1000;
    l.header.appliedTimeoutSeconds = l.header.timeoutSeconds;
    return VNX_OK;
}

int ChromaOpenTransport(int port)
{
    Library &l = lib();
    // A new device: nothing of the last one's memory may be taken for its own.
    l.eeprom = ChromaEEPROMStructure{};
    switch (l.header.transport) {
    case TransportSerial:
        return ChromaOpenComPort(port);
    case TransportUsb:
        l.usb = backend().openUsb ? backend().openUsb() : nullptr;
        return l.usb ? VNX_OK : VNX_ERR_TRANSPORT;
    default:
        return VNX_ERR_TRANSPORT;
    }
}

int ChromaTransact(const uint8_t *request, int requestLength, uint8_t *reply, int *replyLength)
{
    Library &l = lib();
    switch (l.header.transport) {
    case TransportSerial:
        if (!l.serial)
            return VNX_ERR_NO_REPLY;
        return transactSerial(request, requestLength, reply, replyLength);
    case TransportUsb:
        return transactUsb(request, requestLength, reply, replyLength);
    default:
        return VNX_ERR_TRANSPORT;
    }
}

int ChromaClearDtrRts()
{
    Library &l = lib();
    // A pseudo-terminal or a three-wire adapter has no modem lines; the device
    // then draws its power elsewhere, so a failure here is not fatal.
    if (l.serial)
        l.serial->setModemLines(false, false);
    return VNX_OK;
}

int ChromaSetDtrRts()
{
    Library &l = lib();
    if (l.serial)
        l.serial->setModemLines(true, true);
    return VNX_OK;
}

int valueCommand(const uint8_t *request, int requestLength, uint32_t *value)
{
    uint8_t reply[MaxPayload] = {};
    int length = 0;
    if (const int r = ChromaTransact(request, requestLength, reply, &length))
        return r;
    // A reply without all four value bytes carries no value.
    if (length < 5)
        return VNX_ERR_NO_REPLY;
    *value = be32(reply + 1);
    return VNX_OK;
}

int writeEepromByteRaw(int address, uint8_t value)
{
    const uint8_t request[] = {3, 7, uint8_t(address), value};
    uint8_t reply[MaxPayload];
    int length = 0;
    return ChromaTransact(request, sizeof request, reply, &length);
}

uint16_t be16(const uint8_t *b)
{
    return uint16_t((b[0] << 8) | b[1]);
}

uint32_t be32(const uint8_t *b)
{
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

float beFloat(const uint8_t *b)
{
    const uint32_t bits = be32(b);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void putBe32(uint8_t *b, uint32_t v)
{
    b[0] = uint8_t(v >> 24);
    b[1] = uint8_t(v >> 16);
    b[2] = uint8_t(v >> 8);
    b[3] = uint8_t(v);
}

void putBeFloat(uint8_t *b, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    putBe32(b, bits);
}

} // namespace vnx

using namespace vnx;

extern "C" {

int ChromaClose(void)
{
    Library &l = lib();
    int result = VNX_OK;
    switch (l.header.transport) {
    case TransportSerial:
        if (l.serial) {
            // On a terminal a failed output flush leaves no error state to clear.
            l.serial->abortOutput();
            ChromaClearDtrRts();
            l.serial.reset();
        }
        break;
    case TransportUsb:
        l.usb.reset();
        break;
    default:
        result = VNX_ERR_TRANSPORT;
        break;
    }
    l.header.calibratorType = VNX_TYPE_NONE;
    l.header.openFlag = 0;
    return result;
}

int GammaClose(void)
{
    return ChromaClose();
}

int ChromaSetTimeOut(int mode, int seconds)
{
    if (mode != 0 && mode != 1)
        return VNX_ERR_TIMEOUT_MODE;
    CalHeader &h = lib().header;
    h.timeoutMode = mode;
    if (mode == 1)
        h.timeoutSeconds = uint32_t(seconds);
    return VNX_OK;
}

int ChromaSetMeasurementTimeOut(int *seconds)
{
    Library &l = lib();
    CalHeader &h = l.header;
    if (h.timeoutMode != 1)
        return VNX_ERR_TIMEOUT_NEEDS_MODE1;
    // Clock word (ns) x count fits easily: 65535 ns x 2^32 is under 2^19 s.
    const double integration = double(l.eeprom.clockWord) * 1e-9 * double(h.integrationCount);
    const uint32_t needed = uint32_t(integration + 0.5) + 2;
    if (h.timeoutSeconds < needed)
        h.timeoutSeconds = needed;
    if (seconds)
        *seconds = int(h.timeoutSeconds);
    return VNX_OK;
}

int ChromaSendGetData(int, const unsigned char *request, int length, unsigned char *reply, int *replyLength)
{
    ChromaSetTimeOut(1, 20);
    return ChromaTransact(request, std::max(length, 0), reply, replyLength);
}

int ChromaGetVersionString(char *version)
{
    const uint8_t request[] = {1, 0};
    uint8_t reply[MaxPayload] = {};
    int length = 0;
    version[0] = '\0';
    if (const int r = ChromaTransact(request, sizeof request, reply, &length))
        return r;
    if (length > 1) {
        std::memcpy(version, reply + 1, size_t(length - 1));
        version[length - 1] = '\0';
    }
    return VNX_OK;
}

static int channelCommand(uint8_t code, int *count)
{
    const uint8_t request[] = {1, code};
    uint32_t value = 0;
    const int r = valueCommand(request, sizeof request, &value);
    if (r == VNX_OK) {
        *count = int(value);
        lib().header.lastRaw[code - 1] = value;
    }
    return r;
}

int ChromaMeasureRedChannel(int *count)
{
    int seconds = 0;
    const bool raised = ChromaSetMeasurementTimeOut(&seconds) == VNX_OK;
    const int r = channelCommand(1, count);
    if (raised)
        ChromaSetTimeOut(1, seconds);
    return r;
}

static int measureGreenOrBlue(uint8_t code, int *count)
{
    int seconds = 0;
    if (const int r = ChromaSetMeasurementTimeOut(&seconds))
        return r;
    const int r = channelCommand(code, count);
    if (r == VNX_OK)
        ChromaSetTimeOut(1, 3);
    return r;
}

int ChromaMeasureGreenChannel(int *count)
{
    return measureGreenOrBlue(2, count);
}

int ChromaMeasureBlueChannel(int *count)
{
    return measureGreenOrBlue(3, count);
}

int ChromaSetIntegrationTime(unsigned int count)
{
    uint8_t request[] = {5, 5, 0, 0, 0, 0};
    putBe32(request + 2, count);
    uint8_t reply[MaxPayload];
    int length = 0;
    if (const int r = ChromaTransact(request, sizeof request, reply, &length))
        return r;
    unsigned int readBack = 0;
    return ChromaGetIntegrationTime(&readBack);
}

int ChromaGetIntegrationTime(unsigned int *count)
{
    const uint8_t request[] = {1, 6};
    uint32_t value = 0;
    if (const int r = valueCommand(request, sizeof request, &value))
        return r;
    lib().header.integrationCount = value;
    *count = value;
    return VNX_OK;
}

static int periodValue(uint8_t code, int *period)
{
    const uint8_t request[] = {1, code};
    uint32_t value = 0;
    if (const int r = valueCommand(request, sizeof request, &value))
        return r;
    *period = int(value);
    return VNX_OK;
}

int ChromaMeasurePeriod(int *period)
{
    return periodValue(4, period);
}

int ChromaMeasurePeriodHighRes(int *period)
{
    return periodValue(9, period);
}

int ChromaMeasurePeriod25uSecRes(int *period)
{
    return periodValue(9, period);
}

int ChromaReadEEPROMByte(int address, unsigned char *value)
{
    if (address < 0 || address > 127)
        return VNX_ERR_ARGUMENT_RANGE;
    const uint8_t request[] = {2, 8, uint8_t(address)};
    uint8_t reply[MaxPayload] = {};
    int length = 0;
    if (const int r = ChromaTransact(request, sizeof request, reply, &length))
        return r;
    // Without payload byte 2 there is no memory byte, only what the buffer held.
    if (length < 3)
        return VNX_ERR_NO_REPLY;
    *value = reply[2];
    return VNX_OK;
}

int ChromaWriteEEPROMByte(int address, unsigned char value)
{
    unsigned char current = 0;
    if (const int r = ChromaReadEEPROMByte(address, &current))
        return r;
    if (current == value)
        return VNX_OK;
    if (const int r = writeEepromByteRaw(address, value))
        return r;
    // The device's memory holds calibration data: a write is done only when
    // reading it back gives the byte written.
    if (const int r = ChromaReadEEPROMByte(address, &current))
        return r;
    return current == value ? VNX_OK : VNX_ERR_NO_REPLY;
}

static bool validPeriods(int periods)
{
    return periods >= 1 && periods <= 255;
}

static int periodCommand(const uint8_t *request, int length, int *count)
{
    ChromaSetTimeOut(0, 0);
    uint32_t value = 0;
    const int r = valueCommand(request, length, &value);
    ChromaSetTimeOut(1, 3);
    if (r == VNX_OK)
        *count = int(value);
    return r;
}

static int channelPeriod(uint8_t code, int *count, int periods)
{
    if (!validPeriods(periods))
        return VNX_ERR_ARGUMENT_RANGE;
    const uint8_t request[] = {2, code, uint8_t(periods)};
    const int r = periodCommand(request, sizeof request, count);
    if (r == VNX_OK)
        lib().header.lastPeriodCount[code - 10] = uint32_t(*count);
    return r;
}

int ChromaMeasureRedPeriod(int *count, int periods)
{
    return channelPeriod(10, count, periods);
}

int ChromaMeasureGreenPeriod(int *count, int periods)
{
    return channelPeriod(11, count, periods);
}

int ChromaMeasureBluePeriod(int *count, int periods)
{
    return channelPeriod(12, count, periods);
}

int ChromaMeasureRGBPeriod(int *count, int redPeriods, int greenPeriods, int bluePeriods)
{
    if (!validPeriods(redPeriods) || !validPeriods(greenPeriods) || !validPeriods(bluePeriods))
        return VNX_ERR_ARGUMENT_RANGE;
    const uint8_t request[] = {4, 13, uint8_t(redPeriods), uint8_t(greenPeriods), uint8_t(bluePeriods)};
    return periodCommand(request, sizeof request, count);
}

int VNConvertToWord(const unsigned char *bytes, unsigned short *value)
{
    *value = be16(bytes);
    return VNX_OK;
}

int VNConvertToLong(const unsigned char *bytes, int *value)
{
    *value = int(be32(bytes));
    return VNX_OK;
}

int VNConvertToFloat(const unsigned char *bytes, float *value)
{
    *value = beFloat(bytes);
    return VNX_OK;
}

} // extern "C"
