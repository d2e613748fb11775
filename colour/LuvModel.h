#pragma once

#include <QString>

#include <cstdint>

// CIE L*u*v* against the working white. Class operations only.
class TLuvModel
{
public:
    TLuvModel() = delete;

    // Each component of a codable colour lies within these limits.
    static constexpr double MinValue = -238.0;
    static constexpr double MaxValue = 785.0;

    static void ToXYZ(double L, double u, double v, double &X, double &Y, double &Z);
    // u' or v' from u* or v*; `white` is the white point's u'n or v'n.
    static double ToPrime(double c, double L, double white);
    static double PrimetoX(double uPrime, double vPrime);
    static double PrimetoY(double uPrime, double vPrime);

    // The QOR Code of a colour (encoder).
    static void ToQOR(double L, double u, double v, QString &text);
    // Checks the limits, then shifts each component onto 0..1023 (and back).
    static void NormalizeToUnsigned(double &L, double &u, double &v);
    static void NormalizeToSigned(double &L, double &u, double &v);
    // Rounds to `count` decimals, ties to even.
    static void RoundToDecimals(double &L, double &u, double &v, std::uint8_t count);
};
