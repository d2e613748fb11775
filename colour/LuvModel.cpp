/*
 * Converts CIE L*u*v* to XYZ against the white given by LIGHT_X and LIGHT_Z, and encodes an L*u*v*
 * colour as a QOR Code. ToQOR checks each component and shifts it onto 0..1023, rounds it to three
 * decimals and packs it into a 20-bit word. It then scrambles the three words with
 * TQORColorModel::EncryptBitFields and writes four symbols per word. TQORColorModel::ToLuv
 * reverses these steps and finishes with NormalizeToSigned.
 */
#include "LuvModel.h"

#include "ColorManagerException.h"
#include "ColorSettings.h"
#include "QORColorModel.h"

#include <cmath>

namespace {

// Moves MinValue to 0 and MaxValue to 1023, the largest whole part that ten bits hold.
constexpr double LuvOffset = 238.0;

double whiteDenominator() { return LIGHT_X + 15.0 + 3.0 * LIGHT_Z; }

double cube(double x) { return x * x * x; }

[[noreturn]] void throwInvalidLuv(double L, double u, double v)
{
    throw EColorManagerException(fillMessage(ColorMessages::EX_INVALID_LUV_VALUES,
                                             {formatColorValue(L), formatColorValue(u), formatColorValue(v)}));
}

bool withinLimits(double c)
{
    // Written so that NaN is outside.
    return c >= TLuvModel::MinValue && c <= TLuvModel::MaxValue;
}

[[noreturn]] void throwDivisionByZero()
{
    throw EColorManagerException(QString::fromLatin1(ColorMessages::EX_FP_DIVISION_BY_ZERO));
}

} // namespace

double TLuvModel::ToPrime(double c, double L, double white)
{
    // An L of 0 answers 0 rather than dividing by zero; ToXYZ returns before reaching this.
    if (L == 0.0)
        return 0.0;
    return c / (13.0 * L) + white;
}

double TLuvModel::PrimetoX(double uPrime, double vPrime)
{
    const double d = 18.0 * uPrime - 48.0 * vPrime + 36.0;
    if (d == 0.0)
        throwDivisionByZero();
    // Divided by the common denominator, these are the x and y chromaticities of u', v'; ToXYZ
    // uses only their ratio.
    return 27.0 * uPrime / d;
}

double TLuvModel::PrimetoY(double uPrime, double vPrime)
{
    const double d = 18.0 * uPrime - 48.0 * vPrime + 36.0;
    if (d == 0.0)
        throwDivisionByZero();
    return 12.0 * vPrime / d;
}

void TLuvModel::ToXYZ(double L, double u, double v, double &X, double &Y, double &Z)
{
    requireFinite(L, u, v);
    // The outputs are zeroed first, so an L of 0 answers X, Y and Z of 0.
    X = 0.0;
    Y = 0.0;
    Z = 0.0;
    if (L == 0.0)
        return;
    // 7.9996248 = 903.3 * 0.008856; a negative L takes the linear branch.
    const double y = L < 7.9996248 ? L / 903.3 : cube((L + 16.0) / 116.0);
    const double uPrime = ToPrime(u, L, 4.0 * LIGHT_X / whiteDenominator());
    const double vPrime = ToPrime(v, L, 9.0 / whiteDenominator());
    const double cx = PrimetoX(uPrime, vPrime);
    const double cy = PrimetoY(uPrime, vPrime);
    // Chromaticities on the axes: a decoded code can land there, the formulas divide by them.
    if (cy == 0.0 || uPrime == 0.0)
        throwDivisionByZero();
    // cx / cy equals X / Y, so multiplying by y gives X relative to the white.
    const double x = cx / cy * y;
    // This is u' = 4X / (X + 15Y + 3Z) solved for Z.
    const double z = 4.0 * x / (3.0 * uPrime) - x / 3.0 - 5.0 * y;
    requireFinite(x, y, z);
    X = x * 100.0;
    Y = y * 100.0;
    Z = z * 100.0;
}

void TLuvModel::NormalizeToUnsigned(double &L, double &u, double &v)
{
    // Any component outside -238..785 is rejected before the shift, NaN included, so the shifted
    // values lie in 0..1023.
    if (!withinLimits(L) || !withinLimits(u) || !withinLimits(v))
        throwInvalidLuv(L, u, v);
    L += LuvOffset;
    u += LuvOffset;
    v += LuvOffset;
}

void TLuvModel::NormalizeToSigned(double &L, double &u, double &v)
{
    L -= LuvOffset;
    u -= LuvOffset;
    v -= LuvOffset;
    // The check comes after shifting back, because a decoded word can exceed the limits: a whole
    // part of 1023 with a fraction of 0.5 gives 785.5.
    if (!withinLimits(L) || !withinLimits(u) || !withinLimits(v))
        throwInvalidLuv(L, u, v);
}

void TLuvModel::RoundToDecimals(double &L, double &u, double &v, std::uint8_t count)
{
    double *values[3] = {&L, &u, &v};
    for (double *value : values) {
        requireFinite(*value);
        double x = *value;
        // Example with count 3: 288.1234 becomes 288123.4, then 288123, then 288.123.
        for (int i = 0; i < count; ++i)
            x *= 10.0;
        // The default rounding mode: ties to even.
        x = std::nearbyint(x);
        for (int i = 0; i < count; ++i)
            x /= 10.0;
        *value = x;
    }
}

void TLuvModel::ToQOR(double L, double u, double v, QString &text)
{
    text.truncate(0);
    NormalizeToUnsigned(L, u, v);
    RoundToDecimals(L, u, v, 3);
    std::uint32_t words[3];
    const double values[3] = {L, u, v};
    for (int i = 0; i < 3; ++i) {
        // 0 <= x <= 1023 after the checks above, so both casts are exact.
        const double x = values[i];
        const double whole = std::trunc(x);
        // Example: L 50.1234 shifts to 288.1234 and rounds to 288.123, giving the word 288 * 1024
        // + 123 = 295035; the thousandths fill the low 10 bits and the whole part sits above them.
        const double thousandths = std::nearbyint(std::fabs(x - whole) * 1000.0);
        words[i] = static_cast<std::uint32_t>(whole) * 1024u + static_cast<std::uint32_t>(thousandths);
    }
    TQORColorModel::EncryptBitFields(words);
    // Written in place: a caller converting many colours reuses one buffer.
    text.resize(14);
    QChar *out = text.data();
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            *out++ = u'-';
        for (int j = 0; j < 4; ++j)
            *out++ = TQORColorModel::QORDigitFromBitPattern(static_cast<int>((words[i] >> (5 * j)) & 31u));
    }
}
