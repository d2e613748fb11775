#pragma once

#include "CalibrationMath.h"
#include "Matrix.h"

// A monitor's RGB-to-XYZ matrix (3 x 3, zero until built).
class TICMMatrixData
{
public:
    TICMMatrixData();

    // Builds the matrix from the primaries' chromaticities and the monitor's white, after
    // taking the chromaticities to single precision. With `nudgeEqualPrimaries`, primaries
    // sharing an x/y or z/y value are moved apart by 0.1 % so that the system stays solvable;
    // the result itself is always built from the unchanged values. Raises math::matrix_error
    // when the primaries leave no solution, ECalibrationError for a y of 0.
    void BuildRGBToXYZ(const TXYZ &white, double rx, double ry, double gx, double gy, double bx, double by,
                       bool nudgeEqualPrimaries = true);

    const math::matrix<double> &RGBToXYZ() const noexcept { return FMatrix; }

private:
    math::matrix<double> FMatrix;
};
