/*
 * Builds and holds a 3 x 3 RGB-to-XYZ matrix from three primaries' chromaticities and a white.
 */
#include "ICMMatrixData.h"

#include "CalibrationError.h"

TICMMatrixData::TICMMatrixData()
    : FMatrix(3, 3)
{
}

void TICMMatrixData::BuildRGBToXYZ(const TXYZ &white, double rx, double ry, double gx, double gy, double bx,
                                   double by, bool nudgeEqualPrimaries)
{
    // Rounded to float, so two doubles that differ only past single precision count as equal
    // primaries below.
    const float chromaticities[3][2] = {{float(rx), float(ry)}, {float(gx), float(gy)}, {float(bx), float(by)}};
    math::matrix<double> primaries(3, 3);
    for (int c = 0; c < 3; ++c) {
        const double x = chromaticities[c][0];
        const double y = chromaticities[c][1];
        if (y == 0 || !std::isfinite(x) || !std::isfinite(y))
            throw ECalibrationError(QStringLiteral("Cannot use the primary chromaticity x = %1, y = %2.").arg(x).arg(y));
        // Each column is the primary's XYZ at Y = 1, e.g. x 0.64, y 0.33 gives 1.939, 1, 0.091.
        primaries(0, c) = x / y;
        primaries(1, c) = 1;
        primaries(2, c) = (1 - x - y) / y;
    }
    math::matrix<double> P = primaries;
    if (nudgeEqualPrimaries) {
        // Only the x/y and z/y rows are checked; the Y row is all 1 by construction.
        for (std::size_t row : {std::size_t(0), std::size_t(2)}) {
            if (P(row, 0) == P(row, 1))
                P(row, 1) *= 1.001;
            if (P(row, 1) == P(row, 2))
                P(row, 2) *= 1.001;
            if (P(row, 0) == P(row, 2))
                P(row, 2) *= 1.001;
        }
    }
    // S holds the scale of each primary so that they sum to the white; each result column is its
    // primary times that scale.
    const math::matrix<double> S = (!P) * math::matrix<double>(3, 1, {white[0], white[1], white[2]});
    math::matrix<double> result(3, 3);
    for (std::size_t row = 0; row < 3; ++row)
        for (std::size_t c = 0; c < 3; ++c)
            result(row, c) = S(c, 0) * primaries(row, c);
    FMatrix = result;
}
