/*
 * Turns three test-pattern positions, the monitor's phosphor chromaticities and its white point
 * into a gamma ramp. Each position gives a measured monitor gamma. The monitor's matrix maps the
 * target white into monitor RGB, which gives a balance for each channel. Each ramp entry then
 * reshapes the measured gamma toward the target gamma and is scaled by that balance. Every result
 * is checked before any member is set.
 */
#include "QORCalibratorModel.h"

#include "CalibrationError.h"
#include "CheckedNumeric.h"

#include <algorithm>
#include <cmath>

TQORCalibratorModel::TQORCalibratorModel()
{
    SetTargetWhite(D65);
}

void TQORCalibratorModel::Calibrate(const QString &, float whitePointX, float whitePointY, double rx, double ry,
                                    double gx, double gy, double bx, double by, double redPosition,
                                    double greenPosition, double bluePosition)
{
    // The test pattern is half black rows and half full rows, so the matching level has
    // luminance one half: gamma = ln(0.5) / ln(position / 255).
    std::array<float, 3> gammas{};
    const double positions[3] = {redPosition, greenPosition, bluePosition};
    for (std::size_t c = 0; c < 3; ++c) {
        // For example, at position 186, ln(186/255) is about -0.316 and ln 0.5 is about -0.693, so
        // gamma is about 2.19.
        const double gamma = std::log(0.5) / std::log(positions[c] / 255.0);
        // Position 255 divides by ln 1 = 0, a position above 255 gives a negative gamma and
        // position 0 gives gamma 0; all of these are refused, and so is NaN.
        if (!std::isfinite(gamma) || !(gamma > 0))
            throw ECalibrationError(
                QStringLiteral("Cannot calibrate with the test-pattern position %1.").arg(positions[c]));
        gammas[c] = float(gamma);
    }

    FMatrixData.BuildRGBToXYZ(WhiteXYZ(whitePointX, whitePointY), rx, ry, gx, gy, bx, by);
    const math::matrix<double> xyzToRgb = !FMatrixData.RGBToXYZ();

    const math::matrix<double> v =
        xyzToRgb * math::matrix<double>(3, 1, {FTargetWhiteXYZ[0], FTargetWhiteXYZ[1], FTargetWhiteXYZ[2]});
    // The largest channel of the target white in monitor RGB becomes the reference; a maximum that
    // is not positive means no channel can carry the white.
    const double m = std::max({v(0, 0), v(1, 0), v(2, 0)});
    if (!std::isfinite(m) || !(m > 0))
        throw ECalibrationError(QStringLiteral("Cannot calibrate: the monitor cannot show the target white."));
    std::array<float, 3> balance{};
    for (std::size_t c = 0; c < 3; ++c) {
        // The largest channel gets 1 and the others less; a negative channel makes pow return NaN,
        // which is refused below.
        const double b = std::pow(v(c, 0) / m, 1.0 / double(FTargetGammas[c]));
        if (!std::isfinite(b))
            throw ECalibrationError(QStringLiteral("Cannot calibrate: the monitor cannot show the target white."));
        balance[c] = float(b);
    }

    TGammaRamp ramp;
    for (int c = 0; c < 3; ++c) {
        // With a target gamma of 2.2 and a measured 2.0, the exponent is 1.1, so mid levels are
        // lowered slightly before the balance scales them.
        const double exponent = double(FTargetGammas[std::size_t(c)]) / double(gammas[std::size_t(c)]);
        for (int i = 0; i < TGammaRamp::ChannelSize; ++i) {
            const float t = float(std::pow(i / 255.0, exponent) * double(balance[std::size_t(c)]));
            const auto word = tw::checkedTrunc<std::uint16_t>(double(t) * 65025);
            // Empty when the scaled value does not fit in a 16-bit word.
            if (!word)
                throw ECalibrationError(QStringLiteral("Cannot calibrate: a ramp value falls outside 0..65535."));
            ramp.at(c, i) = *word;
        }
    }

    // Reached only when every channel and entry has passed its check.
    FXYZToRGB = xyzToRgb;
    FMonitorGammas = gammas;
    FBalance = balance;
    FNewRamp = ramp;
}
