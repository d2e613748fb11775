// The public layer: open and type checks around the lower layer, the state block
// and the information functions.
#include "Library.h"

#include "CalibrationStore.h"
#include "Measurement.h"
#include "SerialLine.h"
#include "UsbDevice.h"

#include <cstring>

namespace vnx {

namespace {

// vnxGetToolkitRev copies this with its terminator, so the caller's buffer needs sizeof Banner
// bytes.
constexpr char Banner[] = "Vantor Imaging Chroma/Gamma Win32 Serial/USB DLL Ver. 5.4";

// Linear scan of the current calibrator type; an empty list never matches.
bool typeIn(std::initializer_list<int> types)
{
    const int t = lib().header.calibratorType;
    for (const int type : types)
        if (t == type)
            return true;
    return false;
}

// Open and type checks of the public functions: -509, then -504.
int check(std::initializer_list<int> types)
{
    // An empty list skips the type check, leaving only the open check.
    if (!isOpen())
        return VNX_ERR_NOT_OPEN;
    if (types.size() != 0 && !typeIn(types))
        return VNX_ERR_NOT_FOR_TYPE;
    return VNX_OK;
}

constexpr std::initializer_list<int> Chromas = {VNX_TYPE_CHROMA_199, VNX_TYPE_CHROMA_200, VNX_TYPE_CHROMA_400};

// Opens and initialises; a failure, or a type outside `accepted` (-503), leaves
// nothing open.
template <typename Open>
int openAndInitialise(Open open, std::initializer_list<int> accepted)
{
    // Refuses without touching any state. Initialisation runs only after a successful open, and
    // the type check only after both, so vnxOpenSerialChroma on a WRLUM opens and initialises,
    // then closes and returns -503.
    if (isOpen())
        return VNX_ERR_ALREADY_OPEN;
    int r = open();
    if (r == VNX_OK)
        r = ChromaInitialize();
    if (r == VNX_OK && accepted.size() != 0 && !typeIn(accepted))
        r = VNX_ERR_WRONG_DEVICE;
    if (r != VNX_OK)
        ChromaClose();
    return r;
}

} // namespace

Library::Library() = default;
Library::~Library() = default;

Library &lib()
{
    // Function-local static: built on first use, and shared by every caller in the process.
    static Library library;
    return library;
}

void resetLibrary()
{
    Library &l = lib();
    // The transport handles are released before the header is reset, and the read time-outs go
    // back to the initial values that Library declares.
    l.serial.reset();
    l.usb.reset();
    l.header = CalHeader{};
    l.eeprom = ChromaEEPROMStructure{};
    l.readIntervalMs = 2500;
    l.readTotalPerByteMs = 250;
    l.readTotalConstantMs = 3000;
}

bool isOpen()
{
    // Set by openAndIdentify and cleared by resetting the header.
    return lib().header.openFlag != 0;
}

int deviceType()
{
    return lib().header.calibratorType;
}

} // namespace vnx

using namespace vnx;

extern "C" {

int vnxOpenCalibrator(int port, char *version, int reserved)
{
    return openAndInitialise([&] { return ChromaOpen(port, version, reserved); }, {});
}

int vnxOpenSerialChroma(int port, char *version, int reserved)
{
    return openAndInitialise([&] { return ChromaOpen(port, version, reserved); }, Chromas);
}

int vnxOpenUSBChroma(char *version, int reserved)
{
    return openAndInitialise([&] { return ChromaOpenUSBCalibrator(version, reserved); }, Chromas);
}

int vnxOpenUSBAdapter(char *version, int reserved)
{
    return openAndInitialise([&] { return ChromaOpenUSBAdapter(version, reserved); }, {});
}

int vnxOpenUSBCalibrator(char *version, int reserved)
{
    return openAndInitialise([&] { return ChromaOpenUSBCalibrator(version, reserved); }, {});
}

int vnxOpenSerialWRLum(int port, char *version, int reserved)
{
    return openAndInitialise([&] { return ChromaOpen(port, version, reserved); }, {VNX_TYPE_WRLUM});
}

int vnxOpenUSBWRLum(char *version, int reserved)
{
    return openAndInitialise([&] { return ChromaOpenUSBCalibrator(version, reserved); }, {VNX_TYPE_WRLUM});
}

int vnxOpenSerialGamma(int port, char *version, int reserved)
{
    return openAndInitialise([&] { return GammaOpenSerial(port, version, reserved); }, {});
}

int vnxOpenUSBGamma(char *version, int reserved)
{
    return openAndInitialise([&] { return GammaOpenUSB(version, reserved); }, {});
}

int vnxOpenDevice(int transport, int port, int reserved, int *type, char *text, char *version)
{
    if (isOpen())
        return VNX_ERR_ALREADY_OPEN;
    // The caller's transport value is stored as given, with no check against the two known ones.
    lib().header.transport = transport;
    int r = ChromaOpenDevice(port, version, reserved);
    if (r == VNX_OK)
        r = ChromaInitialize();
    // `text` and `type` are written only on success; `text` is always left empty.
    if (r == VNX_OK) {
        text[0] = '\0';
        *type = deviceType();
    }
    return r;
}

int vnxCloseCalibrator(void)
{
    if (!isOpen())
        return VNX_ERR_NOT_OPEN;
    return ChromaClose();
}

int vnxCloseSerialChroma(void)
{
    // A wrong type reports VNX_ERR_NOT_OPEN rather than VNX_ERR_NOT_FOR_TYPE, and leaves the
    // device open.
    if (!isOpen() || !typeIn(Chromas))
        return VNX_ERR_NOT_OPEN;
    return ChromaClose();
}

int vnxCloseGamma(void)
{
    if (!isOpen() || !typeIn({VNX_TYPE_GAMMA_NO_MEMORY, VNX_TYPE_GAMMA}))
        return VNX_ERR_NOT_OPEN;
    return ChromaClose();
}

int vnxMeasureYxy(short units, ChromaYxyResult *result)
{
    if (const int r = check(Chromas))
        return r;
    return measureYxy(units, result);
}

int vnxAutoMeasureYxy(short units, ChromaYxyResult *result)
{
    if (const int r = check(Chromas))
        return r;
    return autoMeasureYxy(units, result);
}

int vnxDarkMeasureYxy(short units, int redPeriods, int greenPeriods, int bluePeriods, short useRgbPeriod,
                      ChromaYxyResult *result)
{
    // Dark measurement by periods is offered only on the 400 type.
    if (const int r = check({VNX_TYPE_CHROMA_400}))
        return r;
    return darkMeasureYxy(units, redPeriods, greenPeriods, bluePeriods, useRgbPeriod, result);
}

int vnxMeasureLuminance(short units, double *luminance)
{
    if (const int r = check({VNX_TYPE_CHROMA_199, VNX_TYPE_CHROMA_200, VNX_TYPE_CHROMA_400, VNX_TYPE_GAMMA,
                             VNX_TYPE_WRLUM}))
        return r;
    return measureLuminance(units, luminance);
}

int vnxMeasureRawData(int *count)
{
    // Any open type, including one that initialised with no known type.
    if (const int r = check({}))
        return r;
    return measureRawData(count);
}

int vnxMeasureRawDataScaled(double *value)
{
    if (const int r = check({}))
        return r;
    return measureRawDataScaled(value);
}

int vnxMeasureMonitorFrequency(double *hz)
{
    // The 199 and the gamma types have no refresh measurement; autoMeasureYxy relies on the -504
    // this gives them.
    if (const int r = check({VNX_TYPE_CHROMA_200, VNX_TYPE_CHROMA_400, VNX_TYPE_WRLUM}))
        return r;
    return measureMonitorFrequency(hz);
}

int vnxMeasMonFreqAndSetIntTime(unsigned short periods, double *hz)
{
    if (const int r = check({VNX_TYPE_CHROMA_200, VNX_TYPE_CHROMA_400, VNX_TYPE_WRLUM}))
        return r;
    return measMonFreqAndSetIntTime(periods, hz);
}

// Every known type except VNX_TYPE_NONE.
static constexpr std::initializer_list<int> AnyMeasuringType = {
    VNX_TYPE_CHROMA_199, VNX_TYPE_CHROMA_200, VNX_TYPE_CHROMA_400, VNX_TYPE_GAMMA_NO_MEMORY,
    VNX_TYPE_GAMMA,      VNX_TYPE_WRLUM};

int vnxSetIntegrationTime(double seconds)
{
    if (const int r = check(AnyMeasuringType))
        return r;
    return setIntegrationTime(seconds);
}

int vnxGetIntegrationTime(double *seconds)
{
    if (const int r = check(AnyMeasuringType))
        return r;
    return getIntegrationTime(seconds);
}

int vnxSetNumPeriodsToMeasure(unsigned short periods)
{
    if (const int r = check({VNX_TYPE_CHROMA_400}))
        return r;
    return setNumPeriodsToMeasure(periods);
}

int vnxGetNumPeriodsToMeasure(short *periods)
{
    if (const int r = check({VNX_TYPE_CHROMA_400}))
        return r;
    *periods = short(lib().header.periodsToMeasure);
    return VNX_OK;
}

// The fifth argument is ignored.
int vnxGetRGBvaluesFromYxy(short units, double Y, double x, double y, double, double *rgb)
{
    if (const int r = check(Chromas))
        return r;
    return rgbFromYxy(units, Y, x, y, rgb);
}

int vnxStoreUserCalibration(const ChromaYxyResult *target, const ChromaYxyResult *measured)
{
    if (const int r = check(Chromas))
        return r;
    return storeUserCalibration(target, measured);
}

int vnxSelectCalibration(int which)
{
    if (const int r = check(Chromas))
        return r;
    return selectCalibration(which);
}

int vnxReturnActiveCalibration(int *active)
{
    *active = lib().header.activeCalibration;
    return VNX_OK;
}

int vnxRestoreFactoryCalibration(void)
{
    if (const int r = check(Chromas))
        return r;
    return restoreFactoryCalibration();
}

int vnxGetToolkitRev(char *banner)
{
    std::memcpy(banner, Banner, sizeof Banner);
    return VNX_OK;
}

int vnxGetCalibratorSerialNumber(void)
{
    // No open check; the value comes from the last memory parse, or 0 after a reset.
    return int(lib().eeprom.serialNumber);
}

int vnxGetCalibrationDate(char *text)
{
    if (const int r = check({}))
        return r;
    // 26 bytes hold the 24-character ctime text, its newline and the terminator.
    timeText(lib().eeprom.calibrationTime, text, 26);
    return VNX_OK;
}

int vnxGetCalibratorType(void)
{
    return deviceType();
}

int ChromaReturnCalHeader(ChromaCalHeader *header)
{
    // The whole public block is zeroed first, so the bytes beyond CalHeader (whose fit the
    // static_assert guarantees) read as zero.
    std::memset(header, 0, sizeof *header);
    std::memcpy(header, &lib().header, sizeof(CalHeader));
    return VNX_OK;
}

} // extern "C"
