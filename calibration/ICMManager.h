#pragma once

#include "CalibrationMath.h"
#include "GammaRamp.h"
#include "ICMMatrixData.h"

#include <array>

// The eleven probe measurements of one patch series, level i shown at input value 25 x i.
using TProbeSeries = std::array<TYxyRecord, 11>;
using TProbeCurve = std::array<double, 11>;

// The probe fit: turns the grey, red, green and blue series measured on the display into
// a ramp that brings the display to gamma 2.2 and the target white. Keeps its working
// curves for inspection.
class TICMManager
{
public:
    // Raises ECalibrationError when the measurements make a step undefined (a division by
    // zero, a logarithm of zero or less, a word outside 0..65535) and math::matrix_error
    // when the primaries' chromaticities leave the measured matrix singular.
    TGammaRamp ProbeFit(const TProbeSeries &grey, const TProbeSeries &red, const TProbeSeries &green,
                        const TProbeSeries &blue, const TXYZ &targetWhite);

    TICMMatrixData MatrixData;
    TProbeCurve NGrey{}, NRed{}, NGreen{}, NBlue{};
    TProbeCurve DRed{}, DGreen{}, DBlue{};
    float GammaGrey = 0, GammaRed = 0, GammaGreen = 0, GammaBlue = 0;
    TYxyRecord FullRed, FullGreen, FullBlue;
    // The white balance of the last fit, red, green, blue.
    std::array<double, 3> Balance{};
};
