#pragma once

#include "CalibrationMath.h"
#include "GammaRamp.h"
#include "ICMManager.h"
#include "Matrix.h"

#include <QString>

#include <array>

// What every calibration model shares: the ramp found on the display when the model was
// made (the saved ramp), the newly computed ramp, the target gammas and the reference
// whites. Every ramp it computes goes through ApplyRamp and so its check; the saved
// ramp was the display's own and goes back unchecked.
class TAbstractCalibratorModel
{
public:
    virtual ~TAbstractCalibratorModel();
    TAbstractCalibratorModel(const TAbstractCalibratorModel &) = delete;
    TAbstractCalibratorModel &operator=(const TAbstractCalibratorModel &) = delete;

    // Computes the new ramp from what the user chose; the base does nothing.
    virtual void Calibrate(const QString &whitePointName, float whitePointX, float whitePointY, double rx, double ry,
                           double gx, double gy, double bx, double by, double redPosition, double greenPosition,
                           double bluePosition);

    // Reads the ramp now on the display into the saved ramp (each wizard starts from it).
    void ReadSavedRamp();
    // Takes `ramp` as the ramp found on the display.
    void SetSavedRamp(const TGammaRamp &ramp);

    // Puts back exactly the ramp read from the display (a night-light ramp fails the
    // check but is the user's); false when none could be read.
    bool ApplyOriginalRamp();
    bool ApplyLinearRamp();
    bool ApplyNewRamp();

    const TGammaRamp &NewRamp() const noexcept { return FNewRamp; }
    const TGammaRamp &SavedRamp() const noexcept { return FSavedRamp; }
    const math::matrix<double> &XYZToRGB() const noexcept { return FXYZToRGB; }
    const TXYZ &TargetWhiteXYZ() const noexcept { return FTargetWhiteXYZ; }
    const std::array<float, 3> &MonitorGammas() const noexcept { return FMonitorGammas; }

    // Reference whites, all at luminance 20.
    static constexpr TYxyRecord D50{20.0, 0.3457, 0.3585};
    static constexpr TYxyRecord D65{20.0, 0.3127, 0.3290};
    static constexpr TYxyRecord White7500K{20.0, 0.2990, 0.3149};
    static constexpr TYxyRecord White9300K{20.0, 0.2848, 0.2932};

protected:
    // Reads the display's ramp into the saved ramp (all zero when it cannot be read, and
    // then ApplyOriginalRamp changes nothing).
    TAbstractCalibratorModel();

    void SetTargetWhite(const TYxyRecord &white);

    TGammaRamp FNewRamp;
    TGammaRamp FSavedRamp;
    bool FSavedRampRead = false;
    math::matrix<double> FXYZToRGB;
    TXYZ FTargetWhiteXYZ{};
    std::array<float, 3> FTargetGammas{2.2f, 2.2f, 2.2f};
    std::array<float, 3> FMonitorGammas{};
    TICMManager FICMManager;
    TYxyRecord FTargetWhite;
};
