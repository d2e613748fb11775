#pragma once

// CIE XYZ on the 0..100 scale (Y = 100 for the white). Class operations only.
class TXYZModel
{
public:
    TXYZModel() = delete;

    // Not clamped: channels may leave 0..255.
    static void ToRGB(double X, double Y, double Z, double &R, double &G, double &B, bool ApplyGamma);
    static void ToLuv(double X, double Y, double Z, double &L, double &u, double &v);
    // Linear channels 0..1, in place; the inverse of TRGBModel::RemoveGammaFromArray.
    static void AddGammaToArray(double c[3]);
};
