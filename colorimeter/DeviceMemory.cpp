// Device types, the device memory and initialisation.
#include "Library.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "CheckedNumeric.h"

namespace vnx {

namespace {

// Memory fields, in the order the library reads them.
struct Field
{
    // Byte offset of the field in the 128-byte memory image; takeField switches on this same
    // value, so each address here needs a matching case there.
    int address;
    // Bytes read for the field; the matrix entries take 36 because they hold nine 4-byte floats.
    int size;
};
// Bytes 103 to 120 are never read, so they stay zero in the image buffers that VNParseChromaEEPROM
// and ChromaReadEEPROMStruct fill from this table; the last field ends exactly at byte 128.
constexpr Field ParseOrder[] = {
    {0, 4}, {4, 36}, {40, 2}, {42, 2}, {44, 2}, {46, 2}, {48, 2}, {50, 4}, {54, 36},
    {90, 4}, {94, 4}, {98, 4}, {102, 1}, {121, 1}, {122, 4}, {126, 2},
};

// Fills the field at `address` of the in-memory copy from the image.
void takeField(ChromaEEPROMStructure &e, const uint8_t *image, int address)
{
    // Each case decodes the big-endian bytes that ParseOrder reads for its address, so it may run
    // only after that field has been read into `image`; an address without a case leaves the copy
    // untouched.
    switch (address) {
    case 0: e.serialNumber = be32(image); break;
    case 4:
        // Nine floats at 4, 8, … 36, filling bytes 4 to 39.
        for (int i = 0; i < 9; ++i)
            e.activeMatrix[i] = beFloat(image + 4 + 4 * i);
        break;
    case 40: e.clockWord = be16(image + 40); break;
    case 42: e.divisorWord = be16(image + 42); break;
    case 44: e.referenceWord[0] = be16(image + 44); break;
    case 46: e.referenceWord[1] = be16(image + 46); break;
    case 48: e.referenceWord[2] = be16(image + 48); break;
    case 50: e.calibrationTime = be32(image + 50); break;
    case 54:
        // Same layout as the active matrix, at bytes 54 to 89.
        for (int i = 0; i < 9; ++i)
            e.factoryMatrix[i] = beFloat(image + 54 + 4 * i);
        break;
    case 90: e.factoryTime = be32(image + 90); break;
    case 94: e.tick = beFloat(image + 94); break;
    case 98: e.time98 = be32(image + 98); break;
    case 102: e.byte102 = image[102]; break;
    case 121: e.podId = image[121]; break;
    case 122: std::memcpy(e.reserved122, image + 122, 4); break;
    case 126: e.layoutVersion = be16(image + 126); break;
    default: break;
    }
}

// Model number from the characters at 0, 2 and 3 ("4.10" is 410); reading stops at
// the first character that is not a digit.
int modelNumber(const char *version)
{
    // strnlen stops at MaxPayload, so a version without a terminator inside its first 9 bytes is
    // still read in bounds. For "2.0" the digits '2' and '0' give 20, then index 3 is past the
    // end; for "12" only the '1' counts, giving 1.
    const size_t length = strnlen(version, MaxPayload);
    int model = 0;
    for (const size_t i : {size_t(0), size_t(2), size_t(3)}) {
        if (i >= length || version[i] < '0' || version[i] > '9')
            break;
        model = model * 10 + (version[i] - '0');
    }
    return model;
}

// Unlike takeField, this decodes a whole image at once into the caller's struct, converting the
// words into seconds, a scaled divisor and time text.
void parseImage(const uint8_t *image, ChromaEEPROMStruct &p)
{
    // Zeroing first leaves padding and any field not set below at zero.
    std::memset(&p, 0, sizeof p);
    p.serialNumber = be32(image);
    for (int i = 0; i < 9; ++i) {
        p.activeMatrix[i] = beFloat(image + 4 + 4 * i);
        p.factoryMatrix[i] = beFloat(image + 54 + 4 * i);
    }
    // The word counts nanoseconds: 250 becomes 2.5e-7 s. The divisor word is in hundredths, so 150
    // becomes 1.5.
    p.clockPeriod = be16(image + 40) * 1e-9;
    p.divisor = be16(image + 42) * 0.01;
    for (int c = 0; c < 3; ++c)
        p.referenceWord[c] = be16(image + 44 + 2 * c);
    // An all-ones time gives empty text rather than a date.
    timeText(be32(image + 50), p.calibrationTimeText, sizeof p.calibrationTimeText);
    timeText(be32(image + 90), p.factoryTimeText, sizeof p.factoryTimeText);
    p.tick = beFloat(image + 94);
    timeText(be32(image + 98), p.time98Text, sizeof p.time98Text);
    p.byte102 = image[102];
    p.podId = image[121];
    std::memcpy(p.reserved122, image + 122, 4);
    p.layoutVersion = be16(image + 126);
}

} // namespace

// Reads one byte at a time and stops at the first failure, returning its code; bytes read before
// it stay in `out`. A count of zero or less reads nothing and returns VNX_OK.
int readEepromBytes(int address, int count, uint8_t *out)
{
    for (int i = 0; i < count; ++i)
        if (const int r = ChromaReadEEPROMByte(address + i, out + i))
            return r;
    return VNX_OK;
}

// A failure stops the loop, and bytes written before it stay written on the device.
int writeEepromBytes(int address, int count, const uint8_t *bytes)
{
    for (int i = 0; i < count; ++i)
        if (const int r = ChromaWriteEEPROMByte(address + i, bytes[i]))
            return r;
    return VNX_OK;
}

// `out` must have room for at least one byte, since it is cleared before any check.
void timeText(uint32_t seconds, char *out, size_t size)
{
    out[0] = '\0';
    // All ones is the blank memory's "no time".
    if (seconds == 0xFFFFFFFFu)
        return;
    const time_t t = time_t(seconds);
    // ctime_r needs at least 26 bytes; 64 leaves a margin.
    char text[64];
    if (!ctime_r(&t, text))
        return;
    // ctime text is normally 24 characters plus its newline, which is kept in the copy. Text that
    // would not fit, terminator included, leaves `out` empty instead of being cut short.
    if (std::strlen(text) > 31 || std::strlen(text) >= size)
        return;
    std::strcpy(out, text);
}

} // namespace vnx

using namespace vnx;

extern "C" {

// Each field is decoded into lib().eeprom as soon as it is read. A read failure returns its code;
// fields decoded before it are already updated and later ones keep their previous values.
int VNParseChromaEEPROM(void)
{
    Library &l = lib();
    // Zeroed so that the unread gap bytes are zero.
    uint8_t image[128] = {};
    for (const Field &f : ParseOrder) {
        if (const int r = readEepromBytes(f.address, f.size, image + f.address))
            return r;
        takeField(l.eeprom, image, f.address);
    }
    return VNX_OK;
}

namespace {

// Opens the transport, marks the device open and identifies it by its version text.
int openAndIdentify(int port, char *version, int (*determineType)(const char *))
{
    // A transport failure returns before the open flag is set.
    if (const int r = ChromaOpenTransport(port))
        return r;
    // The flag is set before the version query, so a later failure leaves the device marked open;
    // openAndInitialise and GammaOpenUSB call ChromaClose on any result that is not VNX_OK.
    lib().header.openFlag = 1;
    if (const int r = ChromaGetVersionString(version))
        return r;
    return determineType(version);
}

} // namespace

// Uses whichever transport the header already names; the third argument is ignored.
int ChromaOpenDevice(int port, char *version, int)
{
    return openAndIdentify(port, version, ChromaDetermineCalibratorType);
}

int ChromaOpen(int port, char *version, int reserved)
{
    lib().header.transport = TransportSerial;
    return ChromaOpenDevice(port, version, reserved);
}

int ChromaOpenUSBCalibrator(char *version, int reserved)
{
    lib().header.transport = TransportUsb;
    // USB has no port number, so 0 is passed.
    return ChromaOpenDevice(0, version, reserved);
}

int ChromaOpenUSBAdapter(char *version, int reserved)
{
    return ChromaOpenUSBCalibrator(version, reserved);
}

int GammaOpenDevice(int port, char *version, int)
{
    return openAndIdentify(port, version, GammaDetermineCalibratorType);
}

int GammaOpenSerial(int port, char *version, int reserved)
{
    lib().header.transport = TransportSerial;
    return GammaOpenDevice(port, version, reserved);
}

int GammaOpenUSB(char *version, int reserved)
{
    lib().header.transport = TransportUsb;
    // Unlike GammaOpenSerial, this closes the device itself on failure.
    const int r = GammaOpenDevice(0, version, reserved);
    if (r != VNX_OK)
        ChromaClose();
    return r;
}

int GammaInitialize(void)
{
    return VNX_OK;
}

int ChromaDetermineCalibratorType(const char *version)
{
    CalHeader &h = lib().header;
    // Classification needs the version text, so an empty reply counts as no reply.
    if (!version || version[0] == '\0')
        return VNX_ERR_NO_REPLY;
    // The memory is parsed first because the pod ID it fills decides the WRLUM case below.
    if (const int r = VNParseChromaEEPROM())
        return r;
    // A version longer than 6 characters that begins with '1' is typed 199 without using
    // modelNumber.
    if (strnlen(version, MaxPayload) > 6 && version[0] == '1') {
        h.calibratorType = VNX_TYPE_CHROMA_199;
        h.modelNumber = 199;
        return VNX_OK;
    }
    h.modelNumber = modelNumber(version);
    // Pod 'W' selects WRLUM whatever the model number.
    if (lib().eeprom.podId == 'W') {
        h.calibratorType = VNX_TYPE_WRLUM;
        return VNX_OK;
    }
    if (int16_t(h.modelNumber) < 200)
        return VNX_ERR_WRONG_DEVICE;
    // For example, "2.50" gives 250 and the 200 type, "4.10" gives 410 and the 400 type, and "1.9"
    // gives 19, which was refused above.
    h.calibratorType = h.modelNumber < 400 ? VNX_TYPE_CHROMA_200 : VNX_TYPE_CHROMA_400;
    return VNX_OK;
}

int GammaDetermineCalibratorType(const char *version)
{
    Library &l = lib();
    CalHeader &h = l.header;
    if (!version || version[0] == '\0')
        return VNX_ERR_NO_REPLY;
    h.modelNumber = modelNumber(version);
    // "1.98" gives 198 and passes, while "1.99" gives 199 and is refused.
    if (h.modelNumber > 198)
        return VNX_ERR_WRONG_DEVICE;
    if (h.transport == TransportUsb) {
        // Memory test on byte 0. Once the test byte has been sent, byte 0 is put
        // back whatever happens next, unless it is known to be unchanged.
        unsigned char kept = 0;
        if (const int r = ChromaReadEEPROMByte(0, &kept))
            return r;
        int r = writeEepromByteRaw(0, 0xA5);
        unsigned char readBack = 0;
        if (r == VNX_OK)
            r = ChromaReadEEPROMByte(0, &readBack);
        // Restoration is skipped only when every step succeeded and byte 0 reads back as it was.
        // The restore's own error replaces `r` only when the test value actually took, that is
        // when byte 0 was really changed.
        if (r != VNX_OK || readBack != kept) {
            const int restored = writeEepromByteRaw(0, kept);
            if (r == VNX_OK && readBack == 0xA5)
                r = restored;
        }
        if (r != VNX_OK)
            return r;
        // A byte that did not take the test value marks a device without memory; its memory is
        // then never parsed.
        if (readBack != 0xA5) {
            h.calibratorType = VNX_TYPE_GAMMA_NO_MEMORY;
            return VNX_OK;
        }
    } else {
        unsigned char pod = 0;
        if (const int r = ChromaReadEEPROMByte(121, &pod))
            return r;
        // Over serial, pod 'P' in byte 121 stands for present memory.
        if (pod != 'P') {
            h.calibratorType = VNX_TYPE_GAMMA_NO_MEMORY;
            return VNX_OK;
        }
    }
    h.calibratorType = VNX_TYPE_GAMMA;
    return VNParseChromaEEPROM();
}

int ChromaInitialize(void)
{
    Library &l = lib();
    CalHeader &h = l.header;
    const ChromaEEPROMStructure &e = l.eeprom;
    const bool usb = h.transport == TransportUsb;
    unsigned int count = 0;
    // A failing integration-time query ends initialisation before any header field is set here.
    if (const int r = ChromaGetIntegrationTime(&count))
        return r;
    if (h.calibratorType == VNX_TYPE_GAMMA_NO_MEMORY) {
        // Without memory the units are fixed: 1 µs per count over USB, 32 µs over serial.
        h.integrationUnit = usb ? 1e-6 : 32e-6;
        h.tick = 1e-6;
        return VNX_OK;
    }
    // An all-ones layout word is blank memory; initState records why, and an error is returned.
    if (e.layoutVersion == 0xFFFF) {
        h.initState = InitBlankMemory;
        return VNX_ERR_BLANK_EEPROM;
    }
    uint8_t tickBytes[4];
    // The tick is checked in its stored byte form because all-ones bytes make a NaN, which no
    // float comparison would match.
    putBeFloat(tickBytes, e.tick);
    // Layout 8 and later store the tick. Older or blank ones fall back to a per-type default;
    // gamma types keep the tick the header already had.
    if (e.layoutVersion >= 8 && !(tickBytes[0] == 0xFF && tickBytes[1] == 0xFF && tickBytes[2] == 0xFF
                                  && tickBytes[3] == 0xFF)) {
        h.tick = e.tick;
    } else {
        switch (h.calibratorType) {
        case VNX_TYPE_CHROMA_199:
        case VNX_TYPE_CHROMA_200: h.tick = 1e-6; break;
        case VNX_TYPE_CHROMA_400:
        case VNX_TYPE_WRLUM: h.tick = usb ? 3.333333e-7 : 0.25e-6; break;
        default: break;
        }
    }
    // Clearing the frequency and flags makes autoMeasureYxy measure the refresh rate again.
    h.lastFrequency = 0;
    h.periodsToMeasure = 0;
    h.measurementFlags = 0;

    const double w = e.clockWord;
    switch (h.calibratorType) {
    case VNX_TYPE_CHROMA_199:
    case VNX_TYPE_CHROMA_200:
    case VNX_TYPE_CHROMA_400: {
        // A zero word would also zero the divisor of hScale or give a zero reference count.
        if (e.clockWord == 0 || e.divisorWord == 0 || e.referenceWord[0] == 0 || e.referenceWord[1] == 0
            || e.referenceWord[2] == 0) {
            h.initState = InitMissingConstants;
            return VNX_ERR_ZERO_CONSTANT;
        }
        // With clock word 250 and divisor word 100, hScale is 1e11 / 25000 = 4e6. Reference word 3
        // then gives 12000000 counts and a channel scale of 12000000 × 250e-9 = 3.0.
        const double hScale = 1e11 / (w * e.divisorWord);
        for (int c = 0; c < 3; ++c) {
            // Words from the device can make a count beyond 32 bits; such
            // constants are as unusable as missing ones.
            const auto reference = tw::checkedTrunc<uint32_t>(hScale * e.referenceWord[c] + 0.5);
            if (!reference) {
                h.initState = InitMissingConstants;
                return VNX_ERR_ZERO_CONSTANT;
            }
            h.referenceCount[c] = *reference;
            h.channelScale[c] = double(*reference) * w * 1e-9;
        }
        h.integrationUnit = w * 1e-9;
        for (int i = 0; i < 9; ++i)
            h.activeMatrix[i] = e.activeMatrix[i];
        h.initState = InitReady;
        return VNX_OK;
    }
    case VNX_TYPE_GAMMA:
        // Gamma uses only the first matrix element as its luminance factor, and initState is left
        // as it was.
        h.gammaFactor = e.activeMatrix[0];
        h.integrationUnit = w * 1e-9;
        return VNX_OK;
    case VNX_TYPE_WRLUM:
        for (int c = 0; c < 3; ++c)
            h.rangeFactor[c] = e.activeMatrix[c];
        h.integrationUnit = usb ? 5e-6 : 3.75e-6;
        return VNX_OK;
    default:
        return VNX_OK;
    }
}

int ChromaReadEntireEEPROM(unsigned char *image)
{
    return readEepromBytes(0, 128, image);
}

// Goes through ChromaWriteEEPROMByte for every byte, unlike writeEepromByteRaw.
int ChromaWriteEntireEEPROM(const unsigned char *image)
{
    return writeEepromBytes(0, 128, image);
}

// Pure decoding of a caller image; the device is not touched.
int ChromaParseEEPROMStruct(const unsigned char *image, ChromaEEPROMStruct *parsed)
{
    parseImage(image, *parsed);
    return VNX_OK;
}

// Reads the same fields as VNParseChromaEEPROM but leaves lib().eeprom as it was; the gap bytes
// stay zero.
int ChromaReadEEPROMStruct(ChromaEEPROMStruct *parsed)
{
    uint8_t image[128] = {};
    for (const Field &f : ParseOrder)
        if (const int r = readEepromBytes(f.address, f.size, image + f.address))
            return r;
    parseImage(image, *parsed);
    return VNX_OK;
}

int ChromaReturnEEPROMStructure(ChromaEEPROMStructure *eeprom)
{
    *eeprom = lib().eeprom;
    return VNX_OK;
}

int ChromaGetPodID(unsigned char *pod)
{
    return ChromaReadEEPROMByte(121, pod);
}

int ChromaSetPodID(int pod)
{
    // Only the low 8 bits are stored in byte 121, the same byte that ChromaDetermineCalibratorType
    // and GammaDetermineCalibratorType read when typing the device.
    return ChromaWriteEEPROMByte(121, uint8_t(pod));
}

} // extern "C"
