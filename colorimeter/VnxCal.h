/*
 * Declares the driver's C interface in two tiers: vnx-prefixed calls for applications, with
 * Chroma-, Gamma- and VN-prefixed calls beneath them. Failures share one negative code space, and
 * device kinds share one small set of type codes. Device memory appears in three forms: raw bytes,
 * ChromaEEPROMStructure with the stored widths, and ChromaEEPROMStruct with doubles and time
 * texts, which ChromaParseEEPROMStruct builds from a byte image. The extern "C" block keeps the
 * names unmangled, so C and C++ callers link against the same symbols.
 */
#pragma once

// Colorimeter driver library libvnxcal.so: plain C functions returning 0 or a
// negative error code, results through out pointers. One device per process; the
// library is not entered from two threads at once.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The return codes travel across the C boundary as plain ints, so compiled callers depend on each
// number staying as it is.
enum {
    VNX_OK = 0,
    VNX_ERR_TRANSPORT = -1,
    VNX_ERR_SERIAL_READ = -67,
    VNX_ERR_SERIAL_PORT = -69,
    VNX_ERR_TIMEOUT_MODE = -108,
    VNX_ERR_TIMEOUT_NEEDS_MODE1 = -110,
    VNX_ERR_QUEUE_SIZE = -111,
    VNX_ERR_NO_REPLY = -112,
    VNX_ERR_NO_REFRESH = -200,
    VNX_ERR_MATRIX_SIZE = -500,
    VNX_ERR_BLACK = -501,
    VNX_ERR_INTEGRATION_ZERO = -502,
    VNX_ERR_WRONG_DEVICE = -503,
    VNX_ERR_NOT_FOR_TYPE = -504,
    /* An argument outside what the device takes in one byte: a period count
       outside 1..255, a memory address outside 0..127. */
    VNX_ERR_ARGUMENT_RANGE = -505,
    VNX_ERR_BLANK_EEPROM = -506,
    VNX_ERR_ZERO_CONSTANT = -507,
    VNX_ERR_ALREADY_OPEN = -508,
    VNX_ERR_NOT_OPEN = -509,
    VNX_ERR_USB_CONTROL = -510,
    VNX_ERR_NO_FACTORY_COPY = -1000,
    VNX_ERR_NO_USER_AREA = -1001,
    VNX_ERR_BAD_CAL_POINT = -1002
};

/* Device type codes of vnxGetCalibratorType. */
enum {
    // Code 1 has no name and the values do not start a dense range, so code that switches on a
    // type needs a default branch.
    VNX_TYPE_NONE = 0,
    VNX_TYPE_CHROMA_199 = 2,
    VNX_TYPE_CHROMA_200 = 3,
    VNX_TYPE_CHROMA_400 = 4,
    VNX_TYPE_GAMMA_NO_MEMORY = 5,
    VNX_TYPE_GAMMA = 6,
    VNX_TYPE_WRLUM = 7
};

// The measurement outputs and both inputs of vnxStoreUserCalibration use this one layout, so a
// measured result can be passed back unchanged.
typedef struct ChromaYxyResult {
    double Y;
    double x;
    double y;
    double z;
} ChromaYxyResult;

/* The library's copy of the device memory fields. */
typedef struct ChromaEEPROMStructure {
    uint32_t serialNumber;
    float activeMatrix[9];
    uint16_t clockWord;
    // Becomes ChromaEEPROMStruct::divisor after scaling by 0.01, so a word of 250 reads as 2.5.
    uint16_t divisorWord;
    uint16_t referenceWord[3];
    uint32_t calibrationTime;
    float factoryMatrix[9];
    uint32_t factoryTime;
    float tick;
    uint32_t time98;
    uint8_t byte102;
    uint8_t podId;
    uint8_t reserved122[4];
    uint16_t layoutVersion;
} ChromaEEPROMStructure;

/* The parsed device memory record. */
typedef struct ChromaEEPROMStruct {
    uint32_t serialNumber;
    double activeMatrix[9];
    double clockPeriod;   /* seconds */
    double divisor;       /* divisor word x 0.01 */
    uint16_t referenceWord[3];
    char calibrationTimeText[32];
    double factoryMatrix[9];
    char factoryTimeText[32];
    double tick;          /* seconds */
    char time98Text[32];
    uint8_t byte102;
    uint8_t podId;
    uint8_t reserved122[4];
    uint16_t layoutVersion;
} ChromaEEPROMStruct;

/* Library state block; opaque diagnostics. */
typedef struct ChromaCalHeader {
    // The size is fixed at 320 bytes, and ChromaReturnCalHeader fills a value of this type, so
    // callers allocate the struct itself rather than a buffer of their own length.
    unsigned char bytes[320];
} ChromaCalHeader;

/* Record of ChromaStoreCalData_1_ToEEPROM. */
typedef struct ChromaCalRecord {
    // The element at row r, column c sits at matrix[3*r + c], so row 1, column 2 is matrix[5].
    double matrix[9];     /* by rows */
    uint32_t time;        /* seconds since 1970 */
} ChromaCalRecord;

/* Public layer: checks that a suitable device is open. Version-text buffers hold
   at least 9 bytes. */
int vnxOpenCalibrator(int port, char *version, int reserved);
int vnxOpenSerialChroma(int port, char *version, int reserved);
int vnxOpenUSBChroma(char *version, int reserved);
int vnxOpenUSBAdapter(char *version, int reserved);
int vnxOpenUSBCalibrator(char *version, int reserved);
int vnxOpenSerialWRLum(int port, char *version, int reserved);
int vnxOpenUSBWRLum(char *version, int reserved);
int vnxOpenSerialGamma(int port, char *version, int reserved);
int vnxOpenUSBGamma(char *version, int reserved);
int vnxOpenDevice(int transport, int port, int reserved, int *type, char *text, char *version);
int vnxCloseCalibrator(void);
int vnxCloseSerialChroma(void);
int vnxCloseGamma(void);

int vnxMeasureYxy(short units, ChromaYxyResult *result);
int vnxAutoMeasureYxy(short units, ChromaYxyResult *result);
// The three per-channel counts are period counts, which the device takes only in 1..255; anything
// else gives VNX_ERR_ARGUMENT_RANGE.
int vnxDarkMeasureYxy(short units, int redPeriods, int greenPeriods, int bluePeriods,
                      short useRgbPeriod, ChromaYxyResult *result);
int vnxMeasureLuminance(short units, double *luminance);
int vnxMeasureRawData(int *count);
int vnxMeasureRawDataScaled(double *value);
int vnxMeasureMonitorFrequency(double *hz);
int vnxMeasMonFreqAndSetIntTime(unsigned short periods, double *hz);
int vnxSetIntegrationTime(double seconds);
int vnxGetIntegrationTime(double *seconds);
int vnxSetNumPeriodsToMeasure(unsigned short periods);
int vnxGetNumPeriodsToMeasure(short *periods);
int vnxGetRGBvaluesFromYxy(short units, double Y, double x, double y, double z, double *rgb);

int vnxStoreUserCalibration(const ChromaYxyResult *target, const ChromaYxyResult *measured);
int vnxSelectCalibration(int which);
int vnxReturnActiveCalibration(int *active);
int vnxRestoreFactoryCalibration(void);

int vnxGetToolkitRev(char *banner);
// These take no out pointer, so the answer is carried in the return value itself.
int vnxGetCalibratorSerialNumber(void);
int vnxGetCalibrationDate(char *text);
int vnxGetCalibratorType(void);

/* Lower layer: no open or type checks. */
int ChromaOpen(int port, char *version, int reserved);
int ChromaOpenDevice(int port, char *version, int reserved);
int ChromaOpenUSBCalibrator(char *version, int reserved);
int ChromaOpenUSBAdapter(char *version, int reserved);
int ChromaInitialize(void);
int ChromaClose(void);
int GammaClose(void);
int ChromaGetVersionString(char *version);
int ChromaMeasureRedChannel(int *count);
int ChromaMeasureGreenChannel(int *count);
int ChromaMeasureBlueChannel(int *count);
int ChromaMeasureRGBScaled(double *rgb);
int ChromaMeasureRGBbyPeriodScaled(double *rgb, int redPeriods, int greenPeriods, int bluePeriods);
int ChromaMeasureXYZ(double *xyz);
int ChromaMeasureXYZbyPeriod(double *xyz, int redPeriods, int greenPeriods, int bluePeriods);
// Takes a raw count, unlike the seconds of vnxSetIntegrationTime, so a value meant for one must be
// converted before it is passed to the other.
int ChromaSetIntegrationTime(unsigned int count);
int ChromaGetIntegrationTime(unsigned int *count);
int ChromaMeasurePeriod(int *period);
int ChromaMeasurePeriodHighRes(int *period);
int ChromaMeasurePeriod25uSecRes(int *period);
// The address must lie in 0..127, or the call gives VNX_ERR_ARGUMENT_RANGE. Each call moves a
// single byte.
int ChromaReadEEPROMByte(int address, unsigned char *value);
int ChromaWriteEEPROMByte(int address, unsigned char value);
int ChromaMeasureRedPeriod(int *count, int periods);
int ChromaMeasureGreenPeriod(int *count, int periods);
int ChromaMeasureBluePeriod(int *count, int periods);
int ChromaMeasureRGBPeriod(int *count, int redPeriods, int greenPeriods, int bluePeriods);
int ChromaSetTimeOut(int mode, int seconds);
int ChromaSetMeasurementTimeOut(int *seconds);
int ChromaDetermineCalibratorType(const char *version);
int ChromaDetermineEquivalentRGBValues(double X, double Y, double Z, double *rgb);
int ChromaSendGetData(int ignored, const unsigned char *request, int length,
                      unsigned char *reply, int *replyLength);
int ChromaReturnCalHeader(ChromaCalHeader *header);
int ChromaReturnEEPROMStructure(ChromaEEPROMStructure *eeprom);
int ChromaGetPodID(unsigned char *pod);
int ChromaSetPodID(int pod);
int ChromaInitCalData_2(void);
int ChromaCopyCalData_1_To_2(void);
int ChromaStoreCalData_1_ToEEPROM(const ChromaCalRecord *record);
int ChromaRestoreCalData_2_To_1(void);
int ChromaResetCalData_2(void);
int ChromaReadEEPROMStruct(ChromaEEPROMStruct *parsed);
int ChromaReadEntireEEPROM(unsigned char *image);
int ChromaWriteEntireEEPROM(const unsigned char *image);
int ChromaParseEEPROMStruct(const unsigned char *image, ChromaEEPROMStruct *parsed);
int GammaOpenSerial(int port, char *version, int reserved);
int GammaOpenUSB(char *version, int reserved);
int GammaOpenDevice(int port, char *version, int reserved);
int GammaInitialize(void);
int GammaDetermineCalibratorType(const char *version);
int VNParseChromaEEPROM(void);
int VNConvertToWord(const unsigned char *bytes, unsigned short *value);
int VNConvertToLong(const unsigned char *bytes, int *value);
int VNConvertToFloat(const unsigned char *bytes, float *value);

#ifdef __cplusplus
}
#endif
