/*
 * Each operation is a thin static wrapper. Conversions without a direct model routine chain
 * through L*u*v* and XYZ, so QOR to RGB goes code -> Luv -> XYZ -> RGB, and the per-space model
 * classes do the arithmetic. The only shared state is the atomic resolver pointer:
 * setSystemColorResolver writes it and TColortoRGB reads it.
 */
#include "ColorManager.h"

#include "CheckedNumeric.h"
#include "ColorManagerException.h"
#include "HSVModel.h"
#include "HTMLModel.h"
#include "LuvModel.h"
#include "QORColorModel.h"
#include "RGBModel.h"
#include "XYZModel.h"

#include <atomic>

namespace {

// Release on store pairs with acquire on load, so a resolver installed on one thread is seen
// complete by conversions on any other. It stays nullptr until set.
std::atomic<TColorManager::SystemColorResolver> systemColorResolver{nullptr};

// Empties a text result but keeps its buffer for the code that follows.
void empty(QString &text)
{
    text.truncate(0);
}

} // namespace

TColorManager::TColorManager()
{
    throw EOperationNotSupported(QString::fromLatin1(ColorMessages::EX_CONSTRUCTOR));
}

int TColorManager::Round(double x)
{
    // std::round is half away from zero, exact for every double (adding 1 and truncating
    // is not: 2 - 2^-52 would come out as 3).
    const std::optional<int> r = tw::checkedRound<int>(x);
    // No value comes back for NaN, the infinities or results beyond int. For example, 3e9 raises,
    // 2.5 gives 3 and -2.5 gives -3.
    if (!r)
        throwNotAColorValue(x);
    return *r;
}

void TColorManager::MatrixMultiply3x1(const double M[9], const double v[3], double out[3])
{
    // Row i of M is M[3i..3i+2]. With the sRGB RGB-to-XYZ matrix and v = (1,1,1), out[1] =
    // 0.212671 + 0.71516 + 0.072169 = 1.0.
    for (int i = 0; i < 3; ++i)
        out[i] = M[3 * i] * v[0] + M[3 * i + 1] * v[1] + M[3 * i + 2] * v[2];
}

void TColorManager::QORtoLuv(const QString &code, double &L, double &u, double &v)
{
    TQORColorModel::ToLuv(code, L, u, v);
}

void TColorManager::QORtoXYZ(const QString &code, double &X, double &Y, double &Z)
{
    double L, u, v;
    // Every QOR route starts by decoding, so a code that does not decode raises before X, Y and Z
    // are assigned.
    QORtoLuv(code, L, u, v);
    LuvtoXYZ(L, u, v, X, Y, Z);
}

void TColorManager::QORtoRGB(const QString &code, double &R, double &G, double &B, bool ApplyGamma)
{
    double L, u, v;
    QORtoLuv(code, L, u, v);
    LuvtoRGB(L, u, v, R, G, B, ApplyGamma);
}

TColor TColorManager::QORtoTColor(const QString &code, bool ApplyGamma)
{
    double L, u, v;
    QORtoLuv(code, L, u, v);
    return LuvtoTColor(L, u, v, ApplyGamma);
}

void TColorManager::LuvtoQOR(double L, double u, double v, QString &code)
{
    empty(code);
    TLuvModel::ToQOR(L, u, v, code);
}

void TColorManager::LuvtoXYZ(double L, double u, double v, double &X, double &Y, double &Z)
{
    TLuvModel::ToXYZ(L, u, v, X, Y, Z);
}

void TColorManager::LuvtoRGB(double L, double u, double v, double &R, double &G, double &B, bool ApplyGamma)
{
    double X, Y, Z;
    LuvtoXYZ(L, u, v, X, Y, Z);
    XYZtoRGB(X, Y, Z, R, G, B, ApplyGamma);
}

TColor TColorManager::LuvtoTColor(double L, double u, double v, bool ApplyGamma)
{
    double X, Y, Z;
    LuvtoXYZ(L, u, v, X, Y, Z);
    return XYZtoTColor(X, Y, Z, ApplyGamma);
}

void TColorManager::XYZtoLuv(double X, double Y, double Z, double &L, double &u, double &v)
{
    TXYZModel::ToLuv(X, Y, Z, L, u, v);
}

void TColorManager::XYZtoQOR(double X, double Y, double Z, QString &code)
{
    // Emptied here as well as in LuvtoQOR because XYZtoLuv can raise first, and the code must
    // already be empty by then.
    empty(code);
    double L, u, v;
    XYZtoLuv(X, Y, Z, L, u, v);
    LuvtoQOR(L, u, v, code);
}

void TColorManager::XYZtoRGB(double X, double Y, double Z, double &R, double &G, double &B, bool ApplyGamma)
{
    TXYZModel::ToRGB(X, Y, Z, R, G, B, ApplyGamma);
}

TColor TColorManager::XYZtoTColor(double X, double Y, double Z, bool ApplyGamma)
{
    double R, G, B;
    XYZtoRGB(X, Y, Z, R, G, B, ApplyGamma);
    // RGBtoTColor clamps, so an XYZ outside the gamut lands on the channel bound instead of
    // raising; for example, R = 300.2 becomes 255.
    return RGBtoTColor(R, G, B);
}

void TColorManager::RGBtoXYZ(double R, double G, double B, double &X, double &Y, double &Z, bool RemoveGamma)
{
    TRGBModel::ToXYZ(R, G, B, X, Y, Z, RemoveGamma);
}

void TColorManager::RGBtoQOR(double R, double G, double B, QString &code, bool RemoveGamma)
{
    // Emptied before RGBtoXYZ, which can raise before LuvtoQOR ever runs.
    empty(code);
    double X, Y, Z;
    RGBtoXYZ(R, G, B, X, Y, Z, RemoveGamma);
    XYZtoQOR(X, Y, Z, code);
}

TColor TColorManager::RGBtoTColor(double R, double G, double B)
{
    return TRGBModel::ToTColor(R, G, B);
}

void TColorManager::RGBtoHTML(double R, double G, double B, QString &text)
{
    empty(text);
    TRGBModel::ToHTML(R, G, B, text);
}

void TColorManager::RGBtoHSV(int R, int G, int B, int &H, int &S, int &V)
{
    TRGBModel::ToHSV(R, G, B, H, S, V);
}

void TColorManager::HSVtoRGB(int H, int S, int V, int &R, int &G, int &B)
{
    THSVModel::ToRGB(H, S, V, R, G, B);
}

void TColorManager::HSVtoRGB(int H, int S, int V, double &R, double &G, double &B)
{
    THSVModel::ToRGB(static_cast<double>(H), static_cast<double>(S), static_cast<double>(V), R, G, B);
}

TColor TColorManager::HSVtoTColor(int H, int S, int V)
{
    double R, G, B;
    // Takes the double overload so RGBtoTColor clamps and rounds once; the int overload rounds but
    // does not clamp.
    HSVtoRGB(H, S, V, R, G, B);
    return RGBtoTColor(R, G, B);
}

void TColorManager::HTMLtoRGB(const QString &text, int &R, int &G, int &B)
{
    THTMLModel::ToRGB(text, R, G, B);
}

void TColorManager::TColortoRGB(TColor color, int &R, int &G, int &B)
{
    if (color.isSystemColor()) {
        // Loaded once, so the null check and the call use the same pointer even if another thread
        // installs a resolver in between.
        const SystemColorResolver resolve = systemColorResolver.load(std::memory_order_acquire);
        const TColor resolved = resolve ? resolve(color.systemColorIndex()) : color;
        // Both a missing resolver and one that answers with another system colour end here. For
        // example, index 15 with no resolver raises "System colour 15 has no known value".
        if (resolved.isSystemColor())
            throw EColorManagerException(fillMessage(ColorMessages::EX_NO_SYSTEM_COLOR,
                                                     {QString::number(color.systemColorIndex())}));
        color = resolved;
    }
    R = color.red();
    G = color.green();
    B = color.blue();
}

void TColorManager::TColortoQOR(TColor color, QString &code, bool RemoveGamma)
{
    // Emptied first because TColortoRGB can raise for an unresolved system colour.
    empty(code);
    int R, G, B;
    TColortoRGB(color, R, G, B);
    RGBtoQOR(R, G, B, code, RemoveGamma);
}

void TColorManager::TColortoHSV(TColor color, int &H, int &S, int &V)
{
    int R, G, B;
    TColortoRGB(color, R, G, B);
    RGBtoHSV(R, G, B, H, S, V);
}

void TColorManager::setSystemColorResolver(SystemColorResolver resolver) noexcept
{
    systemColorResolver.store(resolver, std::memory_order_release);
}
