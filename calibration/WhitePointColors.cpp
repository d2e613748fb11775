/*
 * Turns the built-in colour-temperature table into screen colours, and maps a detector strip
 * column to the white-point preset it stands for. WhitePointColors reads each line's x and y and
 * builds XYZ at luminance 100. It takes that through the inverse of the single-precision sRGB
 * matrix, then clamps and truncates each channel into a QColor. SnappedWhitePointTemperature needs
 * no table: it is plain threshold arithmetic on the column.
 */
#include "WhitePointColors.h"

#include "CalibrationError.h"
#include "CalibrationMath.h"
#include "CalibrationResources.h"
#include "CheckedNumeric.h"
#include "Matrix.h"

#include <cmath>

QStringList LoadColorTemperatureTable()
{
    // The resource text is read as Latin-1. SkipEmptyParts drops blank lines, including the one a
    // trailing newline would leave, so each entry is one table row.
    return QString::fromLatin1(CalibrationTextResource(1002)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

std::vector<QColor> WhitePointColors(const QStringList &lines)
{
    // The sRGB matrix at single precision.
    const math::matrix<double> rgbToXyz(3, 3,
                                        {double(0.4124533f), double(0.3575798f), double(0.1804226f),
                                         double(0.2126713f), double(0.7151597f), double(0.0721688f),
                                         double(0.0193338f), double(0.1191936f), double(0.9502269f)});
    // The inverse is taken once, before the loop, and serves every line.
    const math::matrix<double> xyzToRgb = !rgbToXyz;

    std::vector<QColor> colors;
    colors.reserve(std::size_t(lines.size()));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        // Drops the first word, the temperature, which is never parsed: "6500 0.3127 0.3290 1"
        // leaves "0.3127 0.3290 1", so x is word 0 and y is word 1.
        const QString rest = lines[n].section(QLatin1Char(' '), 1);
        bool xOk = false;
        bool yOk = false;
        const double x = rest.section(QLatin1Char(' '), 0, 0).toDouble(&xOk);
        const double y = rest.section(QLatin1Char(' '), 1, 1).toDouble(&yOk);
        // A y of zero would divide by zero just below, and values that are not finite are refused
        // before they reach the matrix.
        if (!xOk || !yOk || y == 0 || !std::isfinite(x) || !std::isfinite(y))
            throw ECalibrationError(
                QStringLiteral("The colour-temperature table is damaged at line %1.").arg(n + 1));
        // XYZ with Y fixed at 100: X = 100x/y and Z = 100(1-x-y)/y. For x 0.3127 and y 0.3290, X
        // is about 95.05 and Z about 108.9.
        const math::matrix<double> rgb =
            xyzToRgb * math::matrix<double>(3, 1, {100 * x / y, 100, 100 * (1 - x - y) / y});
        const auto clamped = ClampTo255({float(rgb(0, 0)), float(rgb(1, 0)), float(rgb(2, 0))});
        int channel[3] = {};
        for (std::size_t c = 0; c < 3; ++c) {
            // A channel that cannot be truncated to an int is reported as a damaged line rather
            // than passed on to QColor.
            const auto value = tw::checkedTrunc<int>(clamped[c]);
            if (!value)
                throw ECalibrationError(
                    QStringLiteral("The colour-temperature table is damaged at line %1.").arg(n + 1));
            channel[c] = *value;
        }
        colors.emplace_back(channel[0], channel[1], channel[2]);
    }
    return colors;
}

int SnappedWhitePointTemperature(int column)
{
    // The boundaries are the midpoints of 9165, 8728, 8184 and 6663, the readings on this
    // scale that stand for 9300, 7500, 6500 and 5000 K.
    const int temperature = 10000 - 10 * column;
    if (temperature > 8946)
        return 9300;
    if (temperature > 8456)
        return 7500;
    if (temperature > 7423)
        return 6500;
    return 5000;
}
