#pragma once

#include <array>

// A luminance Y with its chromaticity x, y.
struct TYxyRecord
{
    double Y = 0;
    double x = 0;
    double y = 0;
};

using TXYZ = std::array<double, 3>;

// The sRGB-like encoding curve: 1.055 v^(1/g) - 0.055 above 0.00304, else 12.92 v.
// A gamma of 0 is taken as 1.
double EncodeCurve(double v, double gamma);

// Each component below 0 becomes 0, above 255 becomes 255.
std::array<float, 3> ClampTo255(std::array<float, 3> rgb);

// (x / y, 1, (1 - x - y) / y); raises ECalibrationError when y is 0 or the result is not finite.
TXYZ WhiteXYZ(double x, double y);

// Raises ECalibrationError with `what` when the value is NaN or an infinity.
double CheckFinite(double value, const char *what);
