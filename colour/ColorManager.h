#pragma once

#include "Color.h"

#include <QString>

// The one entry point through which the program converts colours. Operations are named
// after source and target space: the QOR Code (text), RGB (0..255 device values), HSV
// (integer degrees and percent), HTML (six hexadecimal digits), L*u*v*, XYZ (0..100)
// and the screen colour TColor. ApplyGamma / RemoveGamma say whether the working gamma
// is applied (towards RGB) or removed (from RGB). Text results are emptied first, so a
// failed conversion leaves an empty text. Every failure raises EColorManagerException
// or one of its descendants; nothing here catches.
//
// Stateless apart from the system-colour resolver, which is installed once at start-up;
// every operation may run on any thread.
class TColorManager
{
public:
    // Never instantiated: raises EOperationNotSupported.
    TColorManager();

    // Rounds half away from zero; raises for NaN, infinities and results beyond int.
    static int Round(double x);
    // out[i] = M[3i]*v[0] + M[3i+1]*v[1] + M[3i+2]*v[2]; M is row-major.
    static void MatrixMultiply3x1(const double M[9], const double v[3], double out[3]);

    static void QORtoLuv(const QString &code, double &L, double &u, double &v);
    static void QORtoXYZ(const QString &code, double &X, double &Y, double &Z);
    static void QORtoRGB(const QString &code, double &R, double &G, double &B, bool ApplyGamma);
    static TColor QORtoTColor(const QString &code, bool ApplyGamma);

    static void LuvtoQOR(double L, double u, double v, QString &code);
    static void LuvtoXYZ(double L, double u, double v, double &X, double &Y, double &Z);
    static void LuvtoRGB(double L, double u, double v, double &R, double &G, double &B, bool ApplyGamma);
    static TColor LuvtoTColor(double L, double u, double v, bool ApplyGamma);

    static void XYZtoLuv(double X, double Y, double Z, double &L, double &u, double &v);
    static void XYZtoQOR(double X, double Y, double Z, QString &code);
    // Not clamped: channels may leave 0..255.
    static void XYZtoRGB(double X, double Y, double Z, double &R, double &G, double &B, bool ApplyGamma);
    static TColor XYZtoTColor(double X, double Y, double Z, bool ApplyGamma);

    static void RGBtoXYZ(double R, double G, double B, double &X, double &Y, double &Z, bool RemoveGamma);
    static void RGBtoQOR(double R, double G, double B, QString &code, bool RemoveGamma);
    // Clamped to 0..255, then rounded.
    static TColor RGBtoTColor(double R, double G, double B);
    static void RGBtoHTML(double R, double G, double B, QString &text);
    static void RGBtoHSV(int R, int G, int B, int &H, int &S, int &V);

    // Rounded, not clamped.
    static void HSVtoRGB(int H, int S, int V, int &R, int &G, int &B);
    static void HSVtoRGB(int H, int S, int V, double &R, double &G, double &B);
    static TColor HSVtoTColor(int H, int S, int V);

    static void HTMLtoRGB(const QString &text, int &R, int &G, int &B);

    // Channels 0..255; a system colour is first resolved to the colour shown for it.
    static void TColortoRGB(TColor color, int &R, int &G, int &B);
    static void TColortoQOR(TColor color, QString &code, bool RemoveGamma);
    static void TColortoHSV(TColor color, int &H, int &S, int &V);

    // Answers the colour the desktop currently shows for a system-colour index
    // (TColor::systemColorIndex). The GUI installs one backed by its palette at start-up;
    // without one, resolving a system colour raises EColorManagerException.
    using SystemColorResolver = TColor (*)(int index);
    static void setSystemColorResolver(SystemColorResolver resolver) noexcept;
};
