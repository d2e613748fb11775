#pragma once

// HSV: hue in degrees, saturation and value in percent. Class operations only.
class THSVModel
{
public:
    THSVModel() = delete;

    // The hue is taken modulo 360 first, so any finite hue converts.
    static void ToRGB(double H, double S, double V, double &R, double &G, double &B);
    // Channels rounded, not clamped.
    static void ToRGB(int H, int S, int V, int &R, int &G, int &B);
};
