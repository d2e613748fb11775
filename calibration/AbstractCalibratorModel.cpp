/*
 * Holds the state every calibration model shares and moves ramps between it and the display. The
 * saved ramp is read at construction or set by the caller. The apply methods hand the saved, a
 * linear or the new ramp to the device.
 */
#include "AbstractCalibratorModel.h"

TAbstractCalibratorModel::TAbstractCalibratorModel()
    : FXYZToRGB(3, 3)
{
    ReadSavedRamp();
}

void TAbstractCalibratorModel::ReadSavedRamp()
{
    TGammaRamp ramp;
    FSavedRampRead = ReadDeviceRamp(ramp);
    // A failed read leaves a default ramp and FSavedRampRead false, so ApplyOriginalRamp then
    // returns false.
    FSavedRamp = FSavedRampRead ? ramp : TGammaRamp{};
}

void TAbstractCalibratorModel::SetSavedRamp(const TGammaRamp &ramp)
{
    FSavedRamp = ramp;
    FSavedRampRead = true;
}

TAbstractCalibratorModel::~TAbstractCalibratorModel() = default;

void TAbstractCalibratorModel::Calibrate(const QString &, float, float, double, double, double, double, double,
                                         double, double, double, double)
{
}

bool TAbstractCalibratorModel::ApplyOriginalRamp()
{
    return FSavedRampRead && RestoreDeviceRamp(FSavedRamp);
}

bool TAbstractCalibratorModel::ApplyLinearRamp()
{
    return RestoreLinearRamp();
}

bool TAbstractCalibratorModel::ApplyNewRamp()
{
    return ApplyRamp(FNewRamp);
}

void TAbstractCalibratorModel::SetTargetWhite(const TYxyRecord &white)
{
    FTargetWhite = white;
    FTargetWhiteXYZ = WhiteXYZ(white.x, white.y);
}
