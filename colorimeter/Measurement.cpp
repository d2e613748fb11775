// Measurements: scaled channels, XYZ, Yxy, luminance, refresh frequency and the
// integration time; the dense-matrix helpers.
#include "Measurement.h"

#include "Library.h"

#include "CheckedNumeric.h"

#include <cmath>

namespace vnx {

namespace {

// round() of this library: add 0.5 and truncate. Counts that a value from the
// device or the caller pushes out of 32 bits (or to NaN) are refused.
bool roundedCount(double value, uint32_t *count)
{
    // For example, 1000.6 becomes 1001.1 and truncates to 1001, while 2.4 becomes 2.
    const auto c = tw::checkedTrunc<uint32_t>(value + 0.5);
    if (!c)
        return false;
    *count = *c;
    return true;
}

int sendIntegrationCount(double value)
{
    uint32_t count = 0;
    // A refused conversion is reported as a zero integration; a value under 0.5 still sends a
    // count of 0.
    if (!roundedCount(value, &count))
        return VNX_ERR_INTEGRATION_ZERO;
    return ChromaSetIntegrationTime(count);
}

// Scale over N refresh periods: the device counts tick units for N periods.
double periodValue(int channel, uint32_t count, int periods)
{
    const CalHeader &h = lib().header;
    // With scale 3.0, a count of 50000 over 3 periods and a tick of 1e-6, one period lasts 16666.7
    // × 1e-6 s, which gives 3 / 0.0166667 = 180. `periods` must not be zero.
    return h.channelScale[channel] / ((double(count) / periods) * h.tick);
}

int xyzFromValues(const double *values, double *xyz)
{
    // The fixed 3×3 by 3×1 sizes agree, so this branch is not taken here.
    if (matrixProduct(lib().header.activeMatrix, 3, 3, values, 3, 1, xyz) != 0)
        return VNX_ERR_MATRIX_SIZE;
    return VNX_OK;
}

int measureChannelsRaw(uint32_t *raw)
{
    // Measured red, green, then blue; the first failure stops the rest. The int counts are
    // reinterpreted as unsigned 32-bit counts.
    int counts[3] = {};
    if (const int r = ChromaMeasureRedChannel(&counts[0]))
        return r;
    if (const int r = ChromaMeasureGreenChannel(&counts[1]))
        return r;
    if (const int r = ChromaMeasureBlueChannel(&counts[2]))
        return r;
    for (int c = 0; c < 3; ++c)
        raw[c] = uint32_t(counts[c]);
    return VNX_OK;
}

int tenPeriodReadings(double *sum, bool *sawZero)
{
    // The 200 type uses the plain period command; every other type uses the high-resolution one.
    const bool type3 = lib().header.calibratorType == VNX_TYPE_CHROMA_200;
    *sum = 0;
    *sawZero = false;
    for (int i = 0; i < 10; ++i) {
        int period = 0;
        if (const int r = type3 ? ChromaMeasurePeriod(&period) : ChromaMeasurePeriodHighRes(&period))
            return r;
        // A zero reading marks a missing refresh but is still summed; callers discard the sum in
        // that case.
        if (period == 0)
            *sawZero = true;
        *sum += double(uint32_t(period));
    }
    return VNX_OK;
}

} // namespace

int matrixProduct(const double *a, int n, int m, const double *b, int p, int q, double *out)
{
    // Row-major n×m times p×q; `out` receives n×q and must not overlap the inputs.
    if (m != p)
        return -1;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < q; ++j) {
            double s = 0;
            for (int k = 0; k < m; ++k)
                s += a[i * m + k] * b[k * q + j];
            out[i * q + j] = s;
        }
    return 0;
}

void matrixTranspose(const double *a, int n, int m, double *out)
{
    // `out` is m×n.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j)
            out[j * n + i] = a[i * m + j];
}

// Each pass p scales the pivot row, replaces the pivot by its reciprocal, clears the other rows'
// entries, then fixes column p. For diag(2, 5) the result is diag(0.5, 0.2); a zero pivot yields
// infinities or NaN.
void matrixInvertInPlace(double *a, int n)
{
    // Gauss-Jordan without row exchanges; callers make sure no pivot is zero.
    for (int p = 0; p < n; ++p) {
        const double pivot = a[p * n + p];
        for (int l = 0; l < n; ++l)
            if (l != p)
                a[p * n + l] /= pivot;
        a[p * n + p] = 1.0 / pivot;
        for (int k = 0; k < n; ++k) {
            if (k == p)
                continue;
            for (int l = 0; l < n; ++l)
                if (l != p)
                    a[k * n + l] -= a[p * n + l] * a[k * n + p];
        }
        for (int k = 0; k < n; ++k)
            if (k != p)
                a[k * n + p] *= -a[p * n + p];
    }
}

int yxyFromXyz(const double *xyz, short units, ChromaYxyResult *result)
{
    result->Y = xyz[1];
    const double s = xyz[0] + xyz[1] + xyz[2];
    // For XYZ (20, 30, 50) the sum is 100, giving x 0.2, y 0.3 and z 0.5. A zero or NaN sum gives
    // zero chromaticities while Y keeps the unscaled value.
    if (s != 0 && !std::isnan(s)) {
        result->x = xyz[0] / s;
        result->y = xyz[1] / s;
        result->z = xyz[2] / s;
        if (units == 1)
            result->Y *= UnitsFactor;
        return VNX_OK;
    }
    result->x = result->y = result->z = 0;
    return VNX_ERR_BLACK;
}

int measureYxy(short units, ChromaYxyResult *result)
{
    double xyz[3] = {};
    if (const int r = ChromaMeasureXYZ(xyz))
        return r;
    return yxyFromXyz(xyz, units, result);
}

int autoMeasureYxy(short units, ChromaYxyResult *result)
{
    CalHeader &h = lib().header;
    if (h.measurementFlags & FlagPeriodKnown) {
        if (!(h.measurementFlags & FlagIntegrationFollowsPeriod)) {
            uint32_t count = 0;
            // At 60 Hz with a 1 µs unit and 100 periods this is 1666666.67, sent as 1666667. It is
            // computed only when the integration does not already follow the period.
            if (!roundedCount(1.0 / h.lastFrequency / h.integrationUnit * h.periodsToMeasure, &count))
                return VNX_ERR_INTEGRATION_ZERO;
            h.measurementFlags |= FlagIntegrationFollowsPeriod;
            if (const int r = ChromaSetIntegrationTime(count))
                return r;
        }
    } else {
        double hz = 0;
        // The public call: its type check tells the types without refresh measurement.
        const int r = vnxMeasMonFreqAndSetIntTime(h.periodsToMeasure, &hz);
        // -504 comes from the 199 and the gamma types, which fall back to a 1-second integration.
        // VNX_ERR_NO_REFRESH is accepted because that call has already set an integration from the
        // last frequency or from 60 Hz.
        if (r == VNX_ERR_NOT_FOR_TYPE) {
            if (const int r2 = setIntegrationTime(1.0))
                return r2;
        } else if (r != VNX_OK && r != VNX_ERR_NO_REFRESH) {
            return r;
        }
    }
    // The scaling below divides by this count.
    if (h.integrationCount == 0)
        return VNX_ERR_INTEGRATION_ZERO;
    uint32_t raw[3] = {};
    if (const int r = measureChannelsRaw(raw))
        return r;
    double values[3];
    // With 100 periods the limit is 75; only the 400 type re-measures channels at or below it.
    const double limit = std::trunc(h.periodsToMeasure * 0.75);
    for (int c = 0; c < 3; ++c) {
        values[c] = double(h.referenceCount[c]) / h.integrationCount * raw[c];
        if (h.calibratorType != VNX_TYPE_CHROMA_400 || raw[c] > limit)
            continue;
        // A dim channel integrates over more periods: 1 at black, 30 at 3/4 scale.
        const double exponent = double(raw[c]) / h.periodsToMeasure * 4.0 / 3.0;
        // Raw 0 gives 30^0 + 0.5 = 1.5, so 1 period; raw 37 of 100 gives about 5.85, so 5 periods;
        // raw 75 gives 30.5, clamped to 30.
        double n = std::pow(30.0, exponent) + 0.5;
        // The negated test also sends a NaN to 1.
        if (!(n >= 1))
            n = 1;
        else if (n > 30)
            n = 30;
        const int periods = int(std::trunc(n));
        int count = 0;
        const int r = c == 0 ? ChromaMeasureRedPeriod(&count, periods)
                    : c == 1 ? ChromaMeasureGreenPeriod(&count, periods)
                             : ChromaMeasureBluePeriod(&count, periods);
        if (r != VNX_OK)
            return r;
        values[c] = periodValue(c, uint32_t(count), periods);
    }
    // The re-measured values, not the raw scaling, are what lastScaled records.
    for (int c = 0; c < 3; ++c)
        h.lastScaled[c] = values[c];
    double xyz[3];
    if (const int r = xyzFromValues(values, xyz))
        return r;
    return yxyFromXyz(xyz, units, result);
}

int darkMeasureYxy(short units, int redPeriods, int greenPeriods, int bluePeriods, short useRgbPeriod,
                   ChromaYxyResult *result)
{
    const int periods[3] = {redPeriods, greenPeriods, bluePeriods};
    // Every period count must be 1 to 255 before anything is measured.
    for (const int p : periods)
        if (p < 1 || p > 255)
            return VNX_ERR_ARGUMENT_RANGE;
    uint32_t counts[3] = {};
    if (useRgbPeriod != 0) {
        int c[3] = {};
        if (const int r = ChromaMeasureRGBPeriod(&c[0], redPeriods, greenPeriods, bluePeriods))
            return r;
        if (const int r = ChromaMeasureGreenChannel(&c[1]))
            return r;
        if (const int r = ChromaMeasureBlueChannel(&c[2]))
            return r;
        // In this mode each of the three counts is doubled before conversion.
        for (int i = 0; i < 3; ++i)
            counts[i] = uint32_t(c[i]) * 2u;
    } else {
        int c[3] = {};
        if (const int r = ChromaMeasureRedPeriod(&c[0], redPeriods))
            return r;
        if (const int r = ChromaMeasureGreenPeriod(&c[1], greenPeriods))
            return r;
        if (const int r = ChromaMeasureBluePeriod(&c[2], bluePeriods))
            return r;
        for (int i = 0; i < 3; ++i)
            counts[i] = uint32_t(c[i]);
    }
    double values[3];
    for (int c = 0; c < 3; ++c)
        values[c] = periodValue(c, counts[c], periods[c]);
    double xyz[3];
    if (const int r = xyzFromValues(values, xyz))
        return r;
    return yxyFromXyz(xyz, units, result);
}

int measureRawData(int *count)
{
    // Raw data is the green channel count alone.
    return ChromaMeasureGreenChannel(count);
}

int measureRawDataScaled(double *value)
{
    const CalHeader &h = lib().header;
    switch (h.calibratorType) {
    case VNX_TYPE_CHROMA_199:
    case VNX_TYPE_CHROMA_200:
    case VNX_TYPE_CHROMA_400:
    case VNX_TYPE_WRLUM: {
        double rgb[3] = {};
        if (const int r = ChromaMeasureRGBScaled(rgb))
            return r;
        *value = h.calibratorType == VNX_TYPE_WRLUM ? rgb[0] : rgb[1];
        return VNX_OK;
    }
    case VNX_TYPE_GAMMA_NO_MEMORY:
    case VNX_TYPE_GAMMA: {
        if (h.integrationCount == 0)
            return VNX_ERR_INTEGRATION_ZERO;
        int green = 0;
        if (const int r = ChromaMeasureGreenChannel(&green))
            return r;
        *value = double(uint32_t(green)) / (h.integrationCount * h.integrationUnit);
        return VNX_OK;
    }
    default:
        return VNX_ERR_NOT_FOR_TYPE;
    }
}

int measureLuminance(short units, double *luminance)
{
    CalHeader &h = lib().header;
    double result = 0;
    switch (h.calibratorType) {
    case VNX_TYPE_CHROMA_199:
    case VNX_TYPE_CHROMA_200:
    case VNX_TYPE_CHROMA_400: {
        double xyz[3] = {};
        if (const int r = ChromaMeasureXYZ(xyz))
            return r;
        result = xyz[1];
        break;
    }
    case VNX_TYPE_GAMMA: {
        double raw = 0;
        if (const int r = measureRawDataScaled(&raw))
            return r;
        // Gamma luminance is the memory's factor times counts per second; the gamma type without
        // memory falls to the default case.
        result = h.gammaFactor * raw;
        break;
    }
    case VNX_TYPE_WRLUM: {
        double rgb[3] = {};
        if (const int r = ChromaMeasureRGBScaled(rgb))
            return r;
        const double f0 = h.rangeFactor[0], f1 = h.rangeFactor[1], f2 = h.rangeFactor[2];
        const double a = f0 * rgb[0], b = f1 * rgb[1], c = f2 * rgb[2];
        // The first range that holds wins, in the order 2, 0, 1. With factors (1, 10, 100) and
        // readings (5, 0.4, 0.01): a = 5, b = 4, c = 1; c ≥ 4 fails and a ≥ −6 holds, so range 0
        // gives 5.
        if (c >= a - f0) {
            result = c;
            h.lastRange = 2;
        } else if (a >= b - f1) {
            result = a;
            h.lastRange = 0;
        } else {
            result = b;
            h.lastRange = 1;
        }
        break;
    }
    default:
        return VNX_ERR_NOT_FOR_TYPE;
    }
    // Units 1 applies UnitsFactor in every case, after the range choice.
    if (units == 1)
        result *= UnitsFactor;
    *luminance = result;
    return VNX_OK;
}

int measureMonitorFrequency(double *hz)
{
    const CalHeader &h = lib().header;
    double sum = 0;
    bool sawZero = false;
    if (const int r = tenPeriodReadings(&sum, &sawZero))
        return r;
    if (sawZero) {
        *hz = 0;
        return VNX_ERR_NO_REFRESH;
    }
    *hz = 1.0 / (h.tick * sum * 0.1);
    return VNX_OK;
}

int measMonFreqAndSetIntTime(unsigned short periods, double *hz)
{
    CalHeader &h = lib().header;
    // A count of 0 means the default of 100 periods.
    if (periods == 0)
        periods = 100;
    double sum = 0;
    bool sawZero = false;
    if (const int r = tenPeriodReadings(&sum, &sawZero))
        return r;
    if (!sawZero) {
        const double d = h.tick * sum * 0.1;
        h.lastFrequency = 1.0 / d;
        *hz = h.lastFrequency;
        h.periodsToMeasure = periods;
        h.measurementFlags |= FlagIntegrationFollowsPeriod | FlagPeriodKnown;
        // The integration spans `periods` refresh periods, and the flags let autoMeasureYxy reuse
        // the count without measuring again.
        return sendIntegrationCount(d / h.integrationUnit * periods);
    }
    *hz = 0;
    // Without a refresh the period counts as unknown, but an integration is still set from the
    // last frequency, or from 60 Hz if none: with a 1 µs unit and 100 periods that is 1666667
    // counts. VNX_ERR_NO_REFRESH is returned even when sending succeeds.
    h.measurementFlags &= uint16_t(~FlagPeriodKnown);
    const double d = h.lastFrequency != 0 ? 1.0 / h.lastFrequency : 1.0 / 60.0;
    h.measurementFlags |= FlagIntegrationFollowsPeriod;
    h.periodsToMeasure = periods;
    if (const int r = sendIntegrationCount(d / h.integrationUnit * periods))
        return r;
    return VNX_ERR_NO_REFRESH;
}

int setIntegrationTime(double seconds)
{
    CalHeader &h = lib().header;
    // 0.5 s over a 1 µs unit sends 500000. The flag is cleared only on success, so autoMeasureYxy
    // recomputes from the period when it next finds the period known.
    if (const int r = sendIntegrationCount(seconds / h.integrationUnit))
        return r;
    h.measurementFlags &= uint16_t(~FlagIntegrationFollowsPeriod);
    return VNX_OK;
}

int getIntegrationTime(double *seconds)
{
    unsigned int count = 0;
    if (const int r = ChromaGetIntegrationTime(&count))
        return r;
    *seconds = count * lib().header.integrationUnit;
    return VNX_OK;
}

int setNumPeriodsToMeasure(unsigned short periods)
{
    // The dim-channel re-measurement divides by this count.
    if (periods == 0)
        return VNX_ERR_ARGUMENT_RANGE;
    CalHeader &h = lib().header;
    if (periods != h.periodsToMeasure) {
        h.periodsToMeasure = periods;
        // Only a changed count invalidates the period-derived integration.
        h.measurementFlags &= uint16_t(~FlagIntegrationFollowsPeriod);
    }
    return VNX_OK;
}

int rgbFromYxy(short units, double Y, double x, double y, double *rgb)
{
    // Inverts yxyFromXyz: Y 30, x 0.2, y 0.3 give X = 20 and Z = 50. A y of zero makes X and Z
    // non-finite.
    const double yPrime = units == 1 ? Y * InverseUnitsFactor : Y;
    const double X = yPrime * x / y;
    const double Z = yPrime * (1 - x - y) / y;
    return ChromaDetermineEquivalentRGBValues(X, yPrime, Z, rgb);
}

} // namespace vnx

using namespace vnx;

extern "C" {

int ChromaMeasureRGBScaled(double *rgb)
{
    CalHeader &h = lib().header;
    // All three outputs are zeroed so that the caller sees no stale values.
    if (h.integrationCount == 0) {
        rgb[0] = rgb[1] = rgb[2] = 0;
        return VNX_ERR_INTEGRATION_ZERO;
    }
    uint32_t raw[3] = {};
    if (const int r = measureChannelsRaw(raw))
        return r;
    for (int c = 0; c < 3; ++c) {
        // WRLUM gives counts per second. The others scale by reference over integration counts:
        // 12000000 / 1000000 × raw 500 = 6000.
        if (h.calibratorType == VNX_TYPE_WRLUM)
            rgb[c] = raw[c] / (h.integrationCount * h.integrationUnit);
        else
            rgb[c] = double(h.referenceCount[c]) / h.integrationCount * raw[c];
        h.lastScaled[c] = rgb[c];
    }
    return VNX_OK;
}

int ChromaMeasureRGBbyPeriodScaled(double *rgb, int redPeriods, int greenPeriods, int bluePeriods)
{
    // The integration count is checked before the period arguments.
    if (lib().header.integrationCount == 0)
        return VNX_ERR_INTEGRATION_ZERO;
    const int periods[3] = {redPeriods, greenPeriods, bluePeriods};
    for (const int p : periods)
        if (p < 1 || p > 255)
            return VNX_ERR_ARGUMENT_RANGE;
    int counts[3] = {};
    if (const int r = ChromaMeasureRedPeriod(&counts[0], redPeriods))
        return r;
    if (const int r = ChromaMeasureGreenPeriod(&counts[1], greenPeriods))
        return r;
    if (const int r = ChromaMeasureBluePeriod(&counts[2], bluePeriods))
        return r;
    for (int c = 0; c < 3; ++c)
        rgb[c] = periodValue(c, uint32_t(counts[c]), periods[c]);
    return VNX_OK;
}

int ChromaMeasureXYZ(double *xyz)
{
    double rgb[3] = {};
    if (const int r = ChromaMeasureRGBScaled(rgb))
        return r;
    // The scaled channels pass through activeMatrix to give XYZ.
    return xyzFromValues(rgb, xyz);
}

int ChromaMeasureXYZbyPeriod(double *xyz, int redPeriods, int greenPeriods, int bluePeriods)
{
    double rgb[3] = {};
    if (const int r = ChromaMeasureRGBbyPeriodScaled(rgb, redPeriods, greenPeriods, bluePeriods))
        return r;
    return xyzFromValues(rgb, xyz);
}

int ChromaDetermineEquivalentRGBValues(double X, double Y, double Z, double *rgb)
{
    double inverse[9];
    // A copy is inverted on every call, leaving the header's matrix unchanged; there are no row
    // exchanges, so a zero diagonal pivot gives non-finite results.
    for (int i = 0; i < 9; ++i)
        inverse[i] = lib().header.activeMatrix[i];
    matrixInvertInPlace(inverse, 3);
    const double xyz[3] = {X, Y, Z};
    if (matrixProduct(inverse, 3, 3, xyz, 3, 1, rgb) != 0)
        return VNX_ERR_MATRIX_SIZE;
    return VNX_OK;
}

} // extern "C"
