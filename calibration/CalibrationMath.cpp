/*
 * Small numeric helpers for calibration: the encoding curve, clamping to 0..255, and a white point
 * from chromaticity that raises ECalibrationError rather than return non-finite values.
 */
#include "CalibrationMath.h"

#include "CalibrationError.h"

#include <algorithm>
#include <cmath>

double EncodeCurve(double v, double gamma)
{
    if (gamma == 0)
        gamma = 1;
    if (v > 0.00304)
        return 1.055 * std::pow(v, 1.0 / gamma) - 0.055;
    return 12.92 * v;
}

std::array<float, 3> ClampTo255(std::array<float, 3> rgb)
{
    for (float &c : rgb)
        c = std::clamp(c, 0.0f, 255.0f);
    return rgb;
}

double CheckFinite(double value, const char *what)
{
    if (!std::isfinite(value))
        throw ECalibrationError(QStringLiteral("Cannot compute %1: the result is not a finite number.")
                                    .arg(QLatin1String(what)));
    return value;
}

TXYZ WhiteXYZ(double x, double y)
{
    if (y == 0 || !std::isfinite(x) || !std::isfinite(y))
        throw ECalibrationError(QStringLiteral("Cannot use the chromaticity x = %1, y = %2.").arg(x).arg(y));
    // D65, x 0.3127 and y 0.3290, gives about (0.9505, 1, 1.0891).
    return {CheckFinite(x / y, "a white point"), 1.0, CheckFinite((1 - x - y) / y, "a white point")};
}
