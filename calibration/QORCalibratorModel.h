#pragma once

#include "AbstractCalibratorModel.h"
#include "ICMMatrixData.h"

// The visual calibration: a ramp from three test-pattern positions, the monitor's phosphor
// chromaticities and its white point, aimed at gamma 2.2 and a D65 white.
class TQORCalibratorModel : public TAbstractCalibratorModel
{
public:
    TQORCalibratorModel();

    // Positions are the levels (of 255) that look like the half-black test pattern, 128..210
    // on the wizard's sliders. Raises math::matrix_error when the chromaticities leave the
    // monitor's matrix singular and ECalibrationError when a position or white gives no
    // finite result; the new ramp is then unchanged.
    void Calibrate(const QString &whitePointName, float whitePointX, float whitePointY, double rx, double ry,
                   double gx, double gy, double bx, double by, double redPosition, double greenPosition,
                   double bluePosition) override;

    // The white balance of the last calibration, red, green, blue; the largest is 1.
    const std::array<float, 3> &Balance() const noexcept { return FBalance; }

private:
    TICMMatrixData FMatrixData;
    std::array<float, 3> FBalance{};
};
