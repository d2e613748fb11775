/*
 * Tests TLuvModel. It checks that ToXYZ inverts TXYZModel::ToLuv, the zero and negative lightness
 * branches, and the division-by-zero errors. It also checks rounding of ties to even and the
 * inclusive limits of -238 and 785 on all three components. Encoding keeps three decimals through
 * TQORColorModel, taken after shifting each component by 238.
 */
#include "ColorManager.h"
#include "ColorManagerException.h"
#include "LuvModel.h"
#include "QORColorModel.h"
#include "XYZModel.h"

#include "ColourTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// u'n and v'n of the working white.
double whiteU() { return 4 * 0.948153581382067 / (0.948153581382067 + 15 + 3 * 1.07300828576719); }
// Same denominator as whiteU; these let the tests build u and v that put u' or v' exactly on zero.
double whiteV() { return 9 / (0.948153581382067 + 15 + 3 * 1.07300828576719); }

// Shortens expectColorError calls that pass Latin-1 messages.
void expectMessage(const std::function<void()> &call, const char *message)
{
    expectColorError(call, QString::fromLatin1(message));
}

// 8 values of X, 10 of Y and 9 of Z give 720 points. Z and Y start at 0 and 0.25, so the low edge
// of each range is covered.
TEST(LuvModel, ToXYZInvertsToLuvOverAGrid)
{
    // X = 0 puts u' on zero, where the formulas divide by it.
    for (double X = 12.5; X <= 100; X += 12.5) {
        for (double Y = 0.25; Y <= 100; Y += 11) {
            for (double Z = 0; Z <= 110; Z += 13.75) {
                if (X == 0 && Z == 0)
                    continue;
                double L, u, v, X2, Y2, Z2;
                TXYZModel::ToLuv(X, Y, Z, L, u, v);
                TLuvModel::ToXYZ(L, u, v, X2, Y2, Z2);
                EXPECT_NEAR(X2, X, 1e-9) << X << "," << Y << "," << Z;
                EXPECT_NEAR(Y2, Y, 1e-9) << X << "," << Y << "," << Z;
                EXPECT_NEAR(Z2, Z, 1e-9) << X << "," << Y << "," << Z;
            }
        }
    }
}

TEST(LuvModel, ToXYZOfZeroLightnessIsBlack)
{
    double X = 1, Y = 1, Z = 1;
    // The outputs start at 1 so the test shows that L = 0 writes exact zeros, whatever u and v
    // are.
    TLuvModel::ToXYZ(0, 50, -50, X, Y, Z);
    EXPECT_EQ(X, 0.0);
    EXPECT_EQ(Y, 0.0);
    EXPECT_EQ(Z, 0.0);
    EXPECT_EQ(TLuvModel::ToPrime(5, 0, 0.2), 0.0);
}

TEST(LuvModel, NegativeLightnessTakesTheLinearBranch)
{
    double X, Y, Z;
    TLuvModel::ToXYZ(-10, 0, 0, X, Y, Z);
    // Below zero the linear branch still applies: Y = -10 / 903.3 * 100, about -1.107.
    EXPECT_NEAR(Y, -10 / 903.3 * 100, 1e-12);
}

// Decoded codes can put u' or v' on zero, or the shared denominator of x and y; the
// formulas divide by each.
TEST(LuvModel, ZeroChromaticityRaises)
{
    const double L = 50;
    double X, Y, Z;
    // u = -13 L u'n makes u' exactly zero; the next line does the same for v'.
    expectMessage([&] { TLuvModel::ToXYZ(L, -13 * L * whiteU(), 0, X, Y, Z); }, "Floating point division by zero");
    expectMessage([&] { TLuvModel::ToXYZ(L, 0, -13 * L * whiteV(), X, Y, Z); }, "Floating point division by zero");
    // 18u' - 48v' + 36 = 0 with u' = 0 and v' = 0.75.
    expectMessage([&] { TLuvModel::ToXYZ(L, -13 * L * whiteU(), 13 * L * (0.75 - whiteV()), X, Y, Z); },
                  "Floating point division by zero");
    expectMessage([&] { TLuvModel::ToXYZ(std::numeric_limits<double>::quiet_NaN(), 0, 0, X, Y, Z); },
                  "nan is not a valid colour value");
}

TEST(LuvModel, RoundToDecimalsTiesToEven)
{
    struct Row
    {
        double in;
        int count;
        double out;
    };
    // 0.25 and 0.75 are exact in binary, so they are true ties and go to the even digit: 0.2 and
    // 0.8. 0.0625 at three decimals goes to 0.062, and integers such as 1023 are untouched.
    const Row rows[] = {{0.25, 1, 0.2}, {0.75, 1, 0.8}, {2.5, 0, 2}, {3.5, 0, 4}, {0.0625, 3, 0.062},
                        {1.2344, 3, 1.234}, {1.2346, 3, 1.235}, {1023, 3, 1023}};
    for (const Row &row : rows) {
        double a = row.in, b = 0, c = 0;
        TLuvModel::RoundToDecimals(a, b, c, static_cast<std::uint8_t>(row.count));
        EXPECT_DOUBLE_EQ(a, row.out) << row.in;
    }
}

TEST(LuvModel, LimitsAreInclusive)
{
    QString code;
    // Both limits are accepted, and a valid code is 14 characters: three groups of four plus two
    // hyphens.
    TLuvModel::ToQOR(785, -238, 785, code);
    EXPECT_EQ(code.size(), 14);
    // 785.0005 is rejected although the message prints it as 785.00, and the output text is
    // emptied.
    expectMessage([&] { TLuvModel::ToQOR(785.0005, 0, 0, code); }, "Invalid Luv value(s) L:785.00 u:0.00 v:0.00");
    EXPECT_TRUE(code.isEmpty());
    expectMessage([&] { TLuvModel::ToQOR(0, -238.0005, 0, code); }, "Invalid Luv value(s) L:0.00 u:-238.00 v:0.00");
    expectMessage([&] { TLuvModel::ToQOR(0, 0, std::numeric_limits<double>::quiet_NaN(), code); },
                  "Invalid Luv value(s) L:0.00 u:0.00 v:nan");
    double L = 1, u = 2, v = 3;
    // Unsigned form adds 238, so 1 becomes 239, and signed form subtracts it again.
    TLuvModel::NormalizeToUnsigned(L, u, v);
    EXPECT_EQ(L, 239.0);
    TLuvModel::NormalizeToSigned(L, u, v);
    EXPECT_EQ(L, 1.0);
    double big = 1024, zeroU = 238, zeroV = 238;
    // 1024 - 238 = 786 exceeds 785, so NormalizeToSigned raises. u and v at 238 become 0.
    expectMessage([&] { TLuvModel::NormalizeToSigned(big, zeroU, zeroV); }, "Invalid Luv value(s) L:786.00 u:0.00 v:0.00");
}

TEST(LuvModel, CodesCarryThreeDecimals)
{
    // The values cover both limits, values near zero of both signs, and values that sit just off a
    // thousandth, so they round up or down.
    const double values[] = {-238, -237.9996, -100.1234, -0.0004, 0, 0.0006, 0.001, 12.3456, 99.9999, 100,
                             333.3337, 512.0625 /* a true tie, to even */, 784.9994, 785};
    for (const double L : values) {
        for (const double u : {values[0], values[4], values[7], values[13], L}) {
            // v = -L / 4 stays in range: L = -238 gives 59.5 and L = 785 gives -196.25.
            const double v = -L / 4;
            QString code;
            TLuvModel::ToQOR(L, u, v, code);
            double L2, u2, v2;
            TQORColorModel::ToLuv(code, L2, u2, v2);
            // The encoder rounds after the offset of 238, so do the same here.
            auto rounded = [](double x) { return std::nearbyint((x + 238) * 1000) / 1000 - 238; };
            EXPECT_NEAR(L2, rounded(L), 1e-9) << L << "," << u << "," << v;
            EXPECT_NEAR(u2, rounded(u), 1e-9) << L << "," << u << "," << v;
            EXPECT_NEAR(v2, rounded(v), 1e-9) << L << "," << u << "," << v;
        }
    }
}

TEST(LuvModel, CornersRoundTripExactly)
{
    // All 27 integer corners must survive encoding and decoding bit for bit.
    for (const double L : {-238.0, 0.0, 785.0}) {
        for (const double u : {-238.0, 0.0, 785.0}) {
            for (const double v : {-238.0, 0.0, 785.0}) {
                QString code;
                TColorManager::LuvtoQOR(L, u, v, code);
                double L2, u2, v2;
                TColorManager::QORtoLuv(code, L2, u2, v2);
                EXPECT_EQ(L2, L);
                EXPECT_EQ(u2, u);
                EXPECT_EQ(v2, v);
            }
        }
    }
}

} // namespace
