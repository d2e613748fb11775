#pragma once

#include "VnxCal.h"

#include <cstdint>
#include <memory>

// Internal state and helpers of the driver library, shared by its source files
// and by the tests (which link the static library and reach these directly).
namespace vnx {

class SerialLine;
class UsbDevice;

enum Transport : int32_t { TransportSerial = 0, TransportUsb = 1 };

// Measurement flags.
enum : uint16_t {
    FlagIntegrationFollowsPeriod = 1,
    FlagPeriodKnown = 2,
};

// Initialisation state word.
enum : int32_t { InitReady = 0, InitBlankMemory = 1, InitMissingConstants = 2 };

// The state block returned by ChromaReturnCalHeader; its layout is ours.
struct CalHeader
{
    int32_t transport = TransportSerial;
    int32_t openFlag = 0;
    int32_t calibratorType = VNX_TYPE_NONE;
    int32_t modelNumber = 0;
    uint32_t integrationCount = 0;
    int32_t initState = InitReady;
    int32_t timeoutMode = 1;
    uint32_t timeoutSeconds = 3;
    uint32_t appliedTimeoutSeconds = 0;
    uint16_t periodsToMeasure = 0;
    uint16_t measurementFlags = 0;
    double lastFrequency = 0;
    double tick = 1e-6;                 // seconds per period-count unit
    double integrationUnit = 0;         // seconds per integration count
    uint32_t referenceCount[3] = {};
    int32_t activeCalibration = 0;
    double channelScale[3] = {};
    double activeMatrix[9] = {};        // XYZ = matrix x (red, green, blue)
    double gammaFactor = 0;
    double rangeFactor[3] = {};
    int32_t lastRange = 0;
    uint32_t lastRaw[3] = {};
    uint32_t lastPeriodCount[3] = {};
    double lastScaled[3] = {};
};
static_assert(sizeof(CalHeader) <= sizeof(ChromaCalHeader));

struct Library
{
    CalHeader header;
    ChromaEEPROMStructure eeprom{};
    std::unique_ptr<SerialLine> serial;
    std::unique_ptr<UsbDevice> usb;
    // Read time-outs of the serial line (ms), as the port was last set. 64 bits:
    // any 32-bit count of seconds fits in milliseconds.
    int64_t readIntervalMs = 2500;
    int64_t readTotalPerByteMs = 250;
    int64_t readTotalConstantMs = 3000;

    Library();
    ~Library();
};

Library &lib();
// Back to the state at load time, closing whatever is open.
void resetLibrary();

// Transport (not exported).
int ChromaOpenTransport(int port);
int ChromaOpenComPort(int port);
int ChromaTransact(const uint8_t *request, int requestLength, uint8_t *reply, int *replyLength);
int ChromaClearDtrRts();
int ChromaSetDtrRts();

// Largest reply payload of either transport.
constexpr int MaxPayload = 9;

// One exchange whose reply carries a 4-byte value after its first byte.
int valueCommand(const uint8_t *request, int requestLength, uint32_t *value);
// An EEPROM byte written without the library's compare and verify.
int writeEepromByteRaw(int address, uint8_t value);
int readEepromBytes(int address, int count, uint8_t *out);
int writeEepromBytes(int address, int count, const uint8_t *bytes);

uint16_t be16(const uint8_t *b);
uint32_t be32(const uint8_t *b);
float beFloat(const uint8_t *b);
void putBe32(uint8_t *b, uint32_t v);
void putBeFloat(uint8_t *b, float v);

bool isOpen();
int deviceType();

// Dense row-major matrix helpers.
int matrixProduct(const double *a, int n, int m, const double *b, int p, int q, double *out);
void matrixTranspose(const double *a, int n, int m, double *out);
void matrixInvertInPlace(double *a, int n);

// ctime text of a device time; empty for 0xFFFFFFFF or an unconvertible time.
void timeText(uint32_t seconds, char *out, size_t size);

} // namespace vnx
