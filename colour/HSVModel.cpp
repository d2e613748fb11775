/*
 * Converts HSV colours into RGB channels on the 0..255 scale using the six-sector hue formula,
 * with the hue in degrees and saturation and value in percent. The integer overload runs the
 * double conversion and rounds each channel through TColorManager::Round.
 */
#include "HSVModel.h"

#include "ColorManager.h"
#include "ColorManagerException.h"

#include <cmath>

void THSVModel::ToRGB(double H, double S, double V, double &R, double &G, double &B)
{
    requireFinite(H, S, V);
    const double s = S / 100.0;
    const double v = V / 100.0;
    if (s == 0.0) {
        R = G = B = 255.0 * v;
        return;
    }
    // Hues below zero come from the colour wheel; without this a hue in (-60, 0) gave
    // channels outside 0..255 and one of -60 or below no sector at all.
    double hue = std::fmod(H, 360.0);
    if (hue < 0.0)
        hue += 360.0;
    double h = hue / 360.0;
    // A hue that the shift turns into exactly 360, such as -1e-20, gives h of 1; keeping only the
    // fraction puts it back in sector 0.
    h = 6.0 * (h - std::trunc(h));
    const double i = std::trunc(h);
    const double f = h - i;
    const double p = v * (1.0 - s);
    const double q = v * (1.0 - s * f);
    const double t = v * (1.0 - s * (1.0 - f));
    double r, g, b;
    // Example: H 90, S 100, V 100 gives h 1.5, so sector 1, f 0.5, p 0 and q 0.5, and therefore R
    // 127.5, G 255, B 0.
    switch (static_cast<int>(i)) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    case 5: r = v; g = p; b = q; break;
    default:
        throw EColorManagerException(fillMessage(ColorMessages::EX_HSV_TO_RGB, {QStringLiteral("THSVModel")}));
    }
    R = 255.0 * r;
    G = 255.0 * g;
    B = 255.0 * b;
}

void THSVModel::ToRGB(int H, int S, int V, int &R, int &G, int &B)
{
    double r, g, b;
    ToRGB(static_cast<double>(H), static_cast<double>(S), static_cast<double>(V), r, g, b);
    R = TColorManager::Round(r);
    G = TColorManager::Round(g);
    B = TColorManager::Round(b);
}
