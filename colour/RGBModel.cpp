/*
 * Converts device RGB channels on the 0..255 scale to XYZ, HSV, six-digit hexadecimal text and
 * TColor, and tests channels against the gamut or forces them into it. CalculateInGamutRGB clamps
 * out-of-gamut channels to 0..255 and then rounds them. TXYZModel::AddGammaToArray undoes the
 * gamma curve removed here.
 */
#include "RGBModel.h"

#include "ColorManager.h"
#include "ColorManagerException.h"
#include "ColorSettings.h"

#include <algorithm>
#include <cmath>

namespace {

// Out of gamut: not >= 0 or above 255. Only finite values reach here.
bool channelOutOfGamut(double value, bool roundFirst)
{
    requireFinite(value);
    const double c = roundFirst ? static_cast<double>(TColorManager::Round(value)) : value;
    // Written so that a negative value counts as out; with roundFirst the value is judged after
    // TColorManager::Round.
    return !(c >= 0.0) || c > 255.0;
}

double clampChannel(double value)
{
    requireFinite(value);
    if (value > 255.0)
        return 255.0;
    if (!(value >= 0.0))
        return 0.0;
    return value;
}

} // namespace

void TRGBModel::RemoveGammaFromArray(double c[3])
{
    for (int i = 0; i < 3; ++i) {
        // Thresholds 0.03928 and exponent 2.2 rather than sRGB's 0.04045 and 2.4: every
        // QOR Code depends on this curve.
        if (c[i] <= 0.03928)
            c[i] = c[i] / 12.92;
        else
            c[i] = std::pow((c[i] + 0.055) / 1.055, GAMMA[i]);
    }
}

void TRGBModel::ToXYZ(double R, double G, double B, double &X, double &Y, double &Z, bool RemoveGamma)
{
    requireFinite(R, G, B);
    // The channels are scaled to 0..1 for the gamma curve and the matrix, and the result is scaled
    // to XYZ's 0..100.
    double rgb[3] = {R / 255.0, G / 255.0, B / 255.0};
    if (RemoveGamma)
        RemoveGammaFromArray(rgb);
    double xyz[3];
    TColorManager::MatrixMultiply3x1(RGBtoXYZMatrix, rgb, xyz);
    X = xyz[0] * 100.0;
    Y = xyz[1] * 100.0;
    Z = xyz[2] * 100.0;
}

void TRGBModel::ToHSV(int R, int G, int B, double &H, double &S, double &V)
{
    const double max = std::max({R, G, B});
    const double min = std::min({R, G, B});
    const double delta = max - min;
    V = max / 255.0;
    // Black has a max of 0, so saturation 0 avoids a division by zero; every grey then gets hue 0.
    S = max != 0.0 ? delta / max : 0.0;
    if (S == 0.0) {
        H = 0.0;
    } else {
        const double cr = (max - R) / delta;
        const double cg = (max - G) / delta;
        const double cb = (max - B) / delta;
        double h;
        // Example: R 255, G 128, B 0 gives delta 255, cg 127/255 and cb 1, so h is about 0.502, H
        // about 30.1 degrees, S 100 and V 100.
        if (R == max)
            h = cb - cg;
        else if (G == max)
            h = 2.0 + cr - cb;
        else
            h = 4.0 + cg - cr;
        H = h / 6.0;
        // With red as the maximum and B above G, h is negative; adding 1 wraps it, so R 255, G 0,
        // B 128 gives about 330 degrees.
        if (H < 0.0)
            H += 1.0;
    }
    H *= 360.0;
    S *= 100.0;
    V *= 100.0;
}

void TRGBModel::ToHSV(int R, int G, int B, int &H, int &S, int &V)
{
    std::uint8_t r, g, b;
    FindInGamutRGB(R, G, B, r, g, b);
    double h, s, v;
    // The uint8_t channels promote to int, and the double outputs select the overload above; its
    // results are then rounded.
    ToHSV(r, g, b, h, s, v);
    H = TColorManager::Round(h);
    S = TColorManager::Round(s);
    V = TColorManager::Round(v);
}

void TRGBModel::ToHTML(double R, double G, double B, QString &text)
{
    const TColor c = FindInGamutRGB(R, G, B);
    // "%.2X" writes each channel as two upper-case hexadecimal digits, so 255, 128, 0 becomes
    // "FF8000".
    text = QString::asprintf("%.2X%.2X%.2X", c.red(), c.green(), c.blue());
}

TColor TRGBModel::ToTColor(double R, double G, double B)
{
    return CalculateInGamutRGB(R, G, B);
}

TColor TRGBModel::ToTColor(int R, int G, int B)
{
    return TColor::fromRgb(std::clamp(R, 0, 255), std::clamp(G, 0, 255), std::clamp(B, 0, 255));
}

bool TRGBModel::IsRGBOutOfGamut(double R, double G, double B, bool RoundFirst)
{
    // All three channels are tested without stopping at the first one out, so each goes through
    // requireFinite.
    const bool r = IsROutOfGamut(R, RoundFirst);
    const bool g = IsGOutOfGamut(G, RoundFirst);
    const bool b = IsBOutOfGamut(B, RoundFirst);
    return r || g || b;
}

bool TRGBModel::IsROutOfGamut(double value, bool RoundFirst)
{
    return channelOutOfGamut(value, RoundFirst);
}

bool TRGBModel::IsGOutOfGamut(double value, bool RoundFirst)
{
    return channelOutOfGamut(value, RoundFirst);
}

bool TRGBModel::IsBOutOfGamut(double value, bool RoundFirst)
{
    return channelOutOfGamut(value, RoundFirst);
}

TColor TRGBModel::FindInGamutRGB(double R, double G, double B)
{
    return CalculateInGamutRGB(R, G, B);
}

void TRGBModel::FindInGamutRGB(double R, double G, double B, std::uint8_t &r, std::uint8_t &g, std::uint8_t &b)
{
    // Channels that are in gamut after rounding are rounded directly; otherwise they are clamped
    // first.
    if (IsRGBOutOfGamut(R, G, B, true)) {
        const TColor c = CalculateInGamutRGB(R, G, B);
        r = static_cast<std::uint8_t>(c.red());
        g = static_cast<std::uint8_t>(c.green());
        b = static_cast<std::uint8_t>(c.blue());
    } else {
        r = static_cast<std::uint8_t>(TColorManager::Round(R));
        g = static_cast<std::uint8_t>(TColorManager::Round(G));
        b = static_cast<std::uint8_t>(TColorManager::Round(B));
    }
}

TColor TRGBModel::CalculateInGamutRGB(double &R, double &G, double &B)
{
    R = clampChannel(R);
    G = clampChannel(G);
    B = clampChannel(B);
    // The clamped values also stay in R, G and B for the caller.
    return TColor::fromRgb(TColorManager::Round(R), TColorManager::Round(G), TColorManager::Round(B));
}
