// The user calibration: the fit, the two matrix areas of the device memory and
// the active-calibration flag.
#include "CalibrationStore.h"

#include "Library.h"

#include <cfloat>
#include <cmath>
#include <ctime>

namespace vnx {

namespace {

constexpr int ActiveArea = 4;
constexpr int ActiveTime = 50;
constexpr int FactoryArea = 54;
constexpr int FactoryTime = 90;
constexpr uint32_t NoTime = 0xFFFFFFFFu;

int reloadActive()
{
    ChromaEEPROMStructure &e = lib().eeprom;
    uint8_t bytes[40];
    if (const int r = readEepromBytes(ActiveArea, 36, bytes))
        return r;
    if (const int r = readEepromBytes(ActiveTime, 4, bytes + 36))
        return r;
    for (int i = 0; i < 9; ++i)
        e.activeMatrix[i] = beFloat(bytes + 4 * i);
    e.calibrationTime = be32(bytes + 36);
    return VNX_OK;
}

// A copy with a value that is not finite (all 0xFF reads as NaN) is no matrix to
// measure with, whatever its time says.
bool copyMissing(const float *matrix, uint32_t time)
{
    for (int i = 0; i < 9; ++i)
        if (!std::isfinite(matrix[i]) || double(matrix[i]) == 4294967295.0)
            return true;
    return time == NoTime;
}

bool factoryCopyMissing(const ChromaEEPROMStructure &e)
{
    return copyMissing(e.factoryMatrix, e.factoryTime);
}

int copyBytes(int from, int to, int count)
{
    for (int i = 0; i < count; ++i) {
        unsigned char b = 0;
        if (const int r = ChromaReadEEPROMByte(from + i, &b))
            return r;
        if (const int r = ChromaWriteEEPROMByte(to + i, b))
            return r;
    }
    return VNX_OK;
}

bool pointUsable(const ChromaYxyResult &p)
{
    return p.Y != 0 && p.x != 0 && p.y != 0;
}

void toXyz(const ChromaYxyResult &p, double *xyz)
{
    xyz[0] = p.Y * p.x / p.y;
    xyz[1] = p.Y;
    xyz[2] = (1 - p.x - p.y) * p.Y / p.y;
}

double determinant3(const double *a)
{
    return a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6])
         + a[2] * (a[3] * a[7] - a[4] * a[6]);
}

// Whether every value survives the trip to the device's single-precision floats.
bool storable(const double *values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i]) || std::fabs(values[i]) > double(FLT_MAX))
            return false;
    return true;
}

} // namespace

bool fitUserCalibration(const ChromaYxyResult *target, const ChromaYxyResult *measured, double *fit)
{
    double t[12], m[12];
    for (int j = 0; j < 4; ++j) {
        double a[3], b[3];
        toXyz(target[j], a);
        toXyz(measured[j], b);
        for (int i = 0; i < 3; ++i) {
            t[i * 4 + j] = a[i];
            m[i * 4 + j] = b[i];
        }
    }
    if (!storable(t, 12) || !storable(m, 12))
        return false;
    double mt[12], mmt[9], tmt[9];
    matrixTranspose(m, 3, 4, mt);
    matrixProduct(m, 3, 4, mt, 4, 3, mmt);
    matrixProduct(t, 3, 4, mt, 4, 3, tmt);
    // M x M^T is a Gram matrix: singular exactly when the measured points lie in a
    // plane through black. Compared with the product of its diagonal (Hadamard's
    // bound), a determinant near rounding noise means no usable inverse.
    const double det = determinant3(mmt);
    const double bound = mmt[0] * mmt[4] * mmt[8];
    if (!std::isfinite(det) || !(bound > 0) || !(det > bound * 1e-10))
        return false;
    matrixInvertInPlace(mmt, 3);
    matrixProduct(tmt, 3, 3, mmt, 3, 3, fit);
    return storable(fit, 9);
}

int storeUserCalibration(const ChromaYxyResult *target, const ChromaYxyResult *measured)
{
    Library &l = lib();
    CalHeader &h = l.header;
    const ChromaEEPROMStructure &e = l.eeprom;
    if (e.layoutVersion == 3 || e.layoutVersion == 6)
        return VNX_ERR_NO_USER_AREA;
    for (int i = 0; i < 4; ++i)
        if (!pointUsable(target[i]) || !pointUsable(measured[i]))
            return VNX_ERR_BAD_CAL_POINT;

    // Everything is computed and checked before the first byte goes to the device.
    double fit[9], matrix[9];
    if (!fitUserCalibration(target, measured, fit))
        return VNX_ERR_BAD_CAL_POINT;
    if (matrixProduct(fit, 3, 3, h.activeMatrix, 3, 3, matrix) != 0)
        return VNX_ERR_MATRIX_SIZE;
    if (!storable(matrix, 9))
        return VNX_ERR_BAD_CAL_POINT;

    if (e.layoutVersion <= 6 || e.factoryTime == NoTime) {
        // Without a complete factory copy the user matrix would replace the only
        // copy of the factory one, so a failed copy ends here.
        if (const int r = ChromaCopyCalData_1_To_2())
            return r;
        // Layout 8 and above already has the second area (and keeps its tick).
        if (e.layoutVersion < 7) {
            if (const int r = ChromaWriteEEPROMByte(126, 0))
                return r;
            if (const int r = ChromaWriteEEPROMByte(127, 7))
                return r;
            uint8_t layout[2];
            if (const int r = readEepromBytes(126, 2, layout))
                return r;
            l.eeprom.layoutVersion = be16(layout);
        }
    }

    ChromaCalRecord record{};
    for (int i = 0; i < 9; ++i)
        record.matrix[i] = matrix[i];
    record.time = uint32_t(std::time(nullptr));
    if (const int r = ChromaStoreCalData_1_ToEEPROM(&record))
        return r;
    for (int i = 0; i < 9; ++i)
        h.activeMatrix[i] = e.activeMatrix[i];
    h.activeCalibration = 1;
    return VNX_OK;
}

static int checkCalibrationAreas()
{
    const ChromaEEPROMStructure &e = lib().eeprom;
    if (e.layoutVersion == 3 || e.layoutVersion == 6)
        return VNX_ERR_NO_USER_AREA;
    if (e.layoutVersion < 7 || factoryCopyMissing(e))
        return VNX_ERR_NO_FACTORY_COPY;
    return VNX_OK;
}

int selectCalibration(int which)
{
    if (const int r = checkCalibrationAreas())
        return r;
    Library &l = lib();
    const float *source = which == 1 ? l.eeprom.activeMatrix : l.eeprom.factoryMatrix;
    for (int i = 0; i < 9; ++i)
        l.header.activeMatrix[i] = source[i];
    l.header.activeCalibration = which == 1 ? 1 : 0;
    return VNX_OK;
}

int restoreFactoryCalibration()
{
    if (const int r = checkCalibrationAreas())
        return r;
    if (const int r = ChromaRestoreCalData_2_To_1())
        return r;
    Library &l = lib();
    for (int i = 0; i < 9; ++i)
        l.header.activeMatrix[i] = l.eeprom.factoryMatrix[i];
    l.header.activeCalibration = 0;
    return VNX_OK;
}

} // namespace vnx

using namespace vnx;

extern "C" {

int ChromaInitCalData_2(void)
{
    ChromaEEPROMStructure &e = lib().eeprom;
    uint8_t bytes[40];
    if (const int r = readEepromBytes(FactoryArea, 40, bytes))
        return r;
    for (int i = 0; i < 9; ++i)
        e.factoryMatrix[i] = beFloat(bytes + 4 * i);
    e.factoryTime = be32(bytes + 36);
    return factoryCopyMissing(e) ? VNX_ERR_NO_FACTORY_COPY : VNX_OK;
}

int ChromaCopyCalData_1_To_2(void)
{
    // The time goes last: until it is written the copy still reads as missing.
    if (const int r = copyBytes(ActiveArea, FactoryArea, 36))
        return r;
    if (const int r = copyBytes(ActiveTime, FactoryTime, 4))
        return r;
    const int r = ChromaInitCalData_2();
    return r == VNX_ERR_NO_FACTORY_COPY ? VNX_OK : r;
}

int ChromaRestoreCalData_2_To_1(void)
{
    // The copy is read and judged whole before the first byte of the active area
    // is touched: a missing one would leave the device measuring with NaN.
    uint8_t bytes[40];
    if (const int r = readEepromBytes(FactoryArea, 40, bytes))
        return r;
    float matrix[9];
    for (int i = 0; i < 9; ++i)
        matrix[i] = beFloat(bytes + 4 * i);
    if (copyMissing(matrix, be32(bytes + 36)))
        return VNX_ERR_NO_FACTORY_COPY;
    if (const int r = writeEepromBytes(ActiveArea, 36, bytes))
        return r;
    if (const int r = writeEepromBytes(ActiveTime, 4, bytes + 36))
        return r;
    return reloadActive();
}

int ChromaResetCalData_2(void)
{
    for (int a = FactoryArea; a < FactoryTime + 4; ++a)
        if (const int r = ChromaWriteEEPROMByte(a, 0xFF))
            return r;
    ChromaInitCalData_2();
    return VNX_OK;
}

int ChromaStoreCalData_1_ToEEPROM(const ChromaCalRecord *record)
{
    // Nothing that is not a finite single-precision value reaches the device.
    if (!storable(record->matrix, 9))
        return VNX_ERR_BAD_CAL_POINT;
    uint8_t bytes[40];
    for (int i = 0; i < 9; ++i)
        putBeFloat(bytes + 4 * i, float(record->matrix[i]));
    putBe32(bytes + 36, record->time);
    if (const int r = writeEepromBytes(ActiveArea, 36, bytes))
        return r;
    if (const int r = writeEepromBytes(ActiveTime, 4, bytes + 36))
        return r;
    return reloadActive();
}

} // extern "C"

