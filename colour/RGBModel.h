#pragma once

#include "Color.h"

#include <QString>

#include <cstdint>

// Device RGB, 0..255 per channel as doubles. Class operations only.
class TRGBModel
{
public:
    TRGBModel() = delete;

    static void ToXYZ(double R, double G, double B, double &X, double &Y, double &Z, bool RemoveGamma);
    static void ToHSV(int R, int G, int B, double &H, double &S, double &V);
    // Clamps and rounds the channels first; H in 0..360, S and V in 0..100.
    static void ToHSV(int R, int G, int B, int &H, int &S, int &V);
    // Six upper-case hexadecimal digits, red first, no "#".
    static void ToHTML(double R, double G, double B, QString &text);
    static TColor ToTColor(double R, double G, double B);
    static TColor ToTColor(int R, int G, int B);

    // A channel is out when it is not >= 0 or above 255 (after rounding when RoundFirst).
    static bool IsRGBOutOfGamut(double R, double G, double B, bool RoundFirst);
    static bool IsROutOfGamut(double value, bool RoundFirst);
    static bool IsGOutOfGamut(double value, bool RoundFirst);
    static bool IsBOutOfGamut(double value, bool RoundFirst);

    static TColor FindInGamutRGB(double R, double G, double B);
    static void FindInGamutRGB(double R, double G, double B, std::uint8_t &r, std::uint8_t &g, std::uint8_t &b);
    // Clamps the channels in place to 0..255 and answers the colour of the rounded channels.
    static TColor CalculateInGamutRGB(double &R, double &G, double &B);

    // Channels 0..1, in place, with the working gamma of each channel.
    static void RemoveGammaFromArray(double c[3]);
};
