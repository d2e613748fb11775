/*
 * Runs the code through QORtoRGB with gamma and tests the unrounded channels against the gamut,
 * rounding only when they already fit.
 */
#include "CodeScreenColor.h"

#include "ColorManager.h"
#include "RGBModel.h"

TColor CodeScreenColor(const QString &code, bool &outOfGamut)
{
    double r = 0, g = 0, b = 0;
    TColorManager::QORtoRGB(code, r, g, b, true);
    outOfGamut = TRGBModel::IsRGBOutOfGamut(r, g, b, true);
    if (outOfGamut)
        return TRGBModel::FindInGamutRGB(r, g, b);
    return TColor::fromRgb(int(r + 0.5), int(g + 0.5), int(b + 0.5));
}
