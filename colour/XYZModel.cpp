#include "XYZModel.h"

#include "ColorManager.h"
#include "ColorManagerException.h"
#include "ColorSettings.h"

#include <cmath>

namespace {

// Gamma removal maps 0.03928 to 0.03928 / 12.92 on its linear segment and anything above
// to at least ((0.03928 + 0.055) / 1.055)^g on its power segment: the two segments do
// not meet. Application is the monotone inverse: linear up to the first point, the
// constant 0.03928 across the gap, the power segment above. Applying the power segment
// inside the gap would turn a dark channel pushed there by the matrix round trip (10 of
// 255 is one) into about half its value.
struct GammaCurve
{
    double linearEnd;
    double powerStart;
};

const GammaCurve &gammaCurve(int channel)
{
    static const GammaCurve curves[3] = {
        {0.03928 / 12.92, std::pow((0.03928 + 0.055) / 1.055, GAMMA[0])},
        {0.03928 / 12.92, std::pow((0.03928 + 0.055) / 1.055, GAMMA[1])},
        {0.03928 / 12.92, std::pow((0.03928 + 0.055) / 1.055, GAMMA[2])},
    };
    return curves[channel];
}

// The u'n and v'n of the working white.
double whiteDenominator() { return LIGHT_X + 15.0 + 3.0 * LIGHT_Z; }

} // namespace

void TXYZModel::AddGammaToArray(double c[3])
{
    for (int i = 0; i < 3; ++i) {
        const GammaCurve &curve = gammaCurve(i);
        if (c[i] <= curve.linearEnd)
            c[i] = 12.92 * c[i];
        else if (c[i] < curve.powerStart)
            c[i] = 0.03928;
        else
            c[i] = 1.055 * std::pow(c[i], 1.0 / GAMMA[i]) - 0.055;
    }
}

void TXYZModel::ToRGB(double X, double Y, double Z, double &R, double &G, double &B, bool ApplyGamma)
{
    requireFinite(X, Y, Z);
    const double xyz[3] = {X / 100.0, Y / 100.0, Z / 100.0};
    double rgb[3];
    TColorManager::MatrixMultiply3x1(XYZtoRGBMatrix, xyz, rgb);
    if (ApplyGamma)
        AddGammaToArray(rgb);
    R = 255.0 * rgb[0];
    G = 255.0 * rgb[1];
    B = 255.0 * rgb[2];
}

void TXYZModel::ToLuv(double X, double Y, double Z, double &L, double &u, double &v)
{
    requireFinite(X, Y, Z);
    L = 0.0;
    u = 0.0;
    v = 0.0;
    const double y = Y / 100.0;
    // A real cube root of a negative number is what a power function refuses.
    if (y < 0.0)
        throw EColorManagerException(QString::fromLatin1(ColorMessages::EX_INVALID_FP_OPERATION));
    const double c = std::cbrt(y);
    if (X == 0.0 && Y == 0.0 && Z == 0.0)
        return;
    const double d = X / 100.0 + 15.0 * y + 3.0 * (Z / 100.0);
    if (d == 0.0)
        throw EColorManagerException(QString::fromLatin1(ColorMessages::EX_FP_DIVISION_BY_ZERO));
    const double uPrime = 4.0 * (X / 100.0) / d;
    const double vPrime = 9.0 * y / d;
    L = y <= 0.008856 ? 903.3 * y : 116.0 * c - 16.0;
    const double unPrime = 4.0 * LIGHT_X / whiteDenominator();
    const double vnPrime = 9.0 / whiteDenominator();
    u = 13.0 * L * (uPrime - unPrime);
    v = 13.0 * L * (vPrime - vnPrime);
}
