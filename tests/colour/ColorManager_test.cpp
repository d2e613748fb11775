/*
 * Tests TColorManager, the static front end for the colour conversions. It covers rounding, the
 * 3x3 matrix product and the RGB/XYZ/Luv/QOR-code chains with and without gamma. It also covers
 * gamut clamping and what happens to outputs on failure. Finally it tests system colours, which
 * are resolved through a settable resolver function; the fixture resets that resolver after each
 * test so the global state does not leak between tests.
 */
#include "ColorManager.h"
#include "ColorManagerException.h"
#include "ColorSettings.h"
#include "RGBModel.h"

#include "ColourTestUtil.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ColorManager, IsNeverInstantiated)
{
    // Declaring an instance is enough to raise, because the constructor itself throws
    // EOperationNotSupported.
    expectColorError<EOperationNotSupported>([] { TColorManager manager; },
                                             QStringLiteral("Do not create using this constructor."));
}

TEST(ColorManager, RoundsHalfAwayFromZero)
{
    // Halves go away from zero in both signs. 0.49999999999999994 is the largest double below 0.5;
    // adding 0.5 to it in floating point would give exactly 1, so it checks that the result stays
    // 0. The last two rows sit just inside the int range.
    const double rows[][2] = {{2.5, 3},     {-2.5, -3},   {0.5, 1},      {-0.5, -1},
                              {2.4999, 2},  {-0.4, 0},    {255.5, 256},  {1.9999999999999998, 2},
                              {0.49999999999999994, 0},   {2147483647.4, 2147483647}, {-2147483648.4, -2147483648.0}};
    for (const auto &row : rows)
        EXPECT_EQ(TColorManager::Round(row[0]), row[1]) << row[0];
}

// A conversion of NaN, an infinity or a value beyond int is undefined; it raises.
TEST(ColorManager, RoundRaisesForValuesWithoutAnInteger)
{
    struct Row
    {
        double value;
        const char *message;
    };
    // 2147483647.5 would round to 2^31, one past the int maximum, so it raises like NaN does. The
    // message uses the same two-decimal format as formatColorValue.
    const Row rows[] = {
        {std::numeric_limits<double>::quiet_NaN(), "nan is not a valid colour value"},
        {std::numeric_limits<double>::infinity(), "inf is not a valid colour value"},
        {-std::numeric_limits<double>::infinity(), "-inf is not a valid colour value"},
        {2147483647.5, "2147483647.50 is not a valid colour value"},
        {-2147483648.5, "-2147483648.50 is not a valid colour value"},
    };
    for (const Row &row : rows)
        expectColorError([&] { TColorManager::Round(row.value); }, QString::fromLatin1(row.message));
}

TEST(ColorManager, MatrixMultiply)
{
    const double ones[3] = {1, 1, 1};
    double out[3];
    // Multiplying by (1, 1, 1) yields each row sum of the sRGB matrix, which is the XYZ of the
    // white point.
    TColorManager::MatrixMultiply3x1(L_RGBtoXYZMatrix_sRGB, ones, out);
    EXPECT_NEAR(out[0], 0.950456, 1e-12);
    EXPECT_NEAR(out[1], 1.0, 1e-12);
    EXPECT_NEAR(out[2], 1.088754, 1e-12);
    const double v[3] = {1, 2, 3};
    // The matrix is read row-major: out[1] = 2*2 = 4 and out[2] = 1*1 + 1*2 + 1*3 = 6.
    const double m[9] = {1, 0, 0, 0, 2, 0, 1, 1, 1};
    TColorManager::MatrixMultiply3x1(m, v, out);
    EXPECT_EQ(out[0], 1.0);
    EXPECT_EQ(out[1], 4.0);
    EXPECT_EQ(out[2], 6.0);
}

TEST(ColorManager, BlackIsTheCodeOfZeroLuv)
{
    QString black, zero;
    // Black from a TColor and Luv (0, 0, 0) must give the same code, and decoding it must return
    // exact black.
    TColorManager::TColortoQOR(TColor::fromRgb(0, 0, 0), black, true);
    TColorManager::LuvtoQOR(0, 0, 0, zero);
    EXPECT_EQ(black, zero);
    EXPECT_EQ(TColorManager::QORtoTColor(black, true), TColor::fromRgb(0, 0, 0));
}

TEST(ColorManager, ChainsAgree)
{
    QString code;
    // The last boolean picks the gamma-corrected chain here; the linear chain with false is tested
    // separately below.
    TColorManager::RGBtoQOR(200, 120, 40, code, true);
    double X, Y, Z, X2, Y2, Z2, L, u, v;
    TColorManager::RGBtoXYZ(200, 120, 40, X, Y, Z, true);
    // Decoding the code only comes within 0.01 of the direct XYZ, because the code keeps Luv to
    // three decimals.
    TColorManager::QORtoXYZ(code, X2, Y2, Z2);
    EXPECT_NEAR(X2, X, 0.01);
    EXPECT_NEAR(Y2, Y, 0.01);
    EXPECT_NEAR(Z2, Z, 0.01);
    TColorManager::XYZtoLuv(X, Y, Z, L, u, v);
    QString fromLuv, fromXYZ;
    TColorManager::LuvtoQOR(L, u, v, fromLuv);
    TColorManager::XYZtoQOR(X, Y, Z, fromXYZ);
    // Going through Luv or through XYZ must produce the same code string as going straight from
    // RGB.
    EXPECT_EQ(fromLuv, code);
    EXPECT_EQ(fromXYZ, code);
    double R, G, B;
    TColorManager::QORtoRGB(code, R, G, B, true);
    EXPECT_NEAR(R, 200, 0.05);
    EXPECT_NEAR(G, 120, 0.05);
    EXPECT_NEAR(B, 40, 0.05);
    EXPECT_EQ(TColorManager::LuvtoTColor(L, u, v, true), TColor::fromRgb(200, 120, 40));
    EXPECT_EQ(TColorManager::XYZtoTColor(X, Y, Z, true), TColor::fromRgb(200, 120, 40));
    TColorManager::LuvtoRGB(L, u, v, R, G, B, true);
    EXPECT_NEAR(G, 120, 1e-3); // the six-decimal matrices are not exact inverses
}

TEST(ColorManager, WithoutGammaTheChainIsLinear)
{
    QString code;
    TColorManager::RGBtoQOR(128, 64, 32, code, false);
    double R, G, B;
    TColorManager::QORtoRGB(code, R, G, B, false);
    EXPECT_NEAR(R, 128, 0.05);
    EXPECT_NEAR(G, 64, 0.05);
    EXPECT_NEAR(B, 32, 0.05);
    QString gammaCode;
    TColorManager::RGBtoQOR(128, 64, 32, gammaCode, true);
    EXPECT_NE(code, gammaCode);
}

TEST(ColorManager, SaturatedChartColoursLeaveTheGamutAndClamp)
{
    QString code;
    // This Luv lies outside the sRGB gamut. The decoded RGB has a negative red, and QORtoTColor
    // must give exactly what FindInGamutRGB makes of those channels.
    TColorManager::LuvtoQOR(60, -150, 90, code);
    double R, G, B;
    TColorManager::QORtoRGB(code, R, G, B, true);
    EXPECT_TRUE(TRGBModel::IsRGBOutOfGamut(R, G, B, true));
    EXPECT_LT(R, 0.0);
    EXPECT_EQ(TColorManager::QORtoTColor(code, true), TRGBModel::FindInGamutRGB(R, G, B));
}

TEST(ColorManager, FailedConversionsLeaveAnEmptyText)
{
    // The output is preset to "old" each time to prove that a failed conversion empties it rather
    // than leaving the previous text. The four failures are L above 785, a negative Y, a NaN
    // channel and an infinite HTML channel.
    QString code = QStringLiteral("old");
    EXPECT_THROW(TColorManager::LuvtoQOR(800, 0, 0, code), EColorManagerException);
    EXPECT_TRUE(code.isEmpty());
    code = QStringLiteral("old");
    EXPECT_THROW(TColorManager::XYZtoQOR(10, -1, 10, code), EColorManagerException);
    EXPECT_TRUE(code.isEmpty());
    code = QStringLiteral("old");
    EXPECT_THROW(TColorManager::RGBtoQOR(std::numeric_limits<double>::quiet_NaN(), 0, 0, code, true),
                 EColorManagerException);
    EXPECT_TRUE(code.isEmpty());
    code = QStringLiteral("old");
    EXPECT_THROW(TColorManager::RGBtoHTML(0, std::numeric_limits<double>::infinity(), 0, code), EColorManagerException);
    EXPECT_TRUE(code.isEmpty());
}

TEST(ColorManager, CodeErrorsPassThrough)
{
    // Text that is not a code surfaces as EInvalidQORCode. A code with a third hyphen passes
    // IsValid and instead fails as a digit error, so only the base class is expected.
    EXPECT_THROW(TColorManager::QORtoTColor(QStringLiteral("nonsense"), true), EInvalidQORCode);
    double X, Y, Z;
    EXPECT_THROW(TColorManager::QORtoXYZ(QStringLiteral("B8XD-H5-7-DLWY"), X, Y, Z), EColorManagerException);
}

TEST(ColorManager, TColortoRGBReadsTheLowThreeBytes)
{
    int R, G, B;
    // Red is the lowest byte of the TColor value and blue the third.
    TColorManager::TColortoRGB(TColor(0x00563412), R, G, B);
    EXPECT_EQ(R, 0x12);
    EXPECT_EQ(G, 0x34);
    EXPECT_EQ(B, 0x56);
    // clNone reads as white, 255 on each channel.
    TColorManager::TColortoRGB(clNone, R, G, B);
    EXPECT_EQ(R, 255);
    EXPECT_EQ(G, 255);
    EXPECT_EQ(B, 255);
}

// Resolver that answers only indices 5 and 15. Every other index comes back as
// TColor::systemColor(index), which is still a system colour and so stays unresolved; index 30
// below relies on this.
TColor fakeDesktop(int index)
{
    if (index == 5) // window background
        return TColor::fromRgb(250, 240, 230);
    if (index == 15) // button face
        return TColor::fromRgb(212, 208, 200);
    return TColor::systemColor(index);
}

class SystemColours : public ::testing::Test
{
protected:
    // Clears the global resolver so a later test does not inherit fakeDesktop.
    void TearDown() override { TColorManager::setSystemColorResolver(nullptr); }
};

TEST_F(SystemColours, CodeTheColourCurrentlyShown)
{
    TColorManager::setSystemColorResolver(fakeDesktop);
    QString window, shown;
    // A system colour must code the same as the RGB the resolver reports for it.
    TColorManager::TColortoQOR(TColor::systemColor(5), window, true);
    TColorManager::TColortoQOR(TColor::fromRgb(250, 240, 230), shown, true);
    EXPECT_EQ(window, shown);
    int H, S, V;
    // 0x8000000F is system colour 15, which resolves to (212, 208, 200). V = 212 / 255 * 100 =
    // 83.1, which rounds to 83.
    TColorManager::TColortoHSV(TColor(static_cast<std::int32_t>(0x8000000Fu)), H, S, V);
    EXPECT_EQ(V, 83);
}

TEST_F(SystemColours, UnresolvedSystemColourRaises)
{
    QString code = QStringLiteral("old");
    // With no resolver installed, index 5 raises and still clears the output text.
    expectColorError([&] { TColorManager::TColortoQOR(TColor::systemColor(5), code, true); },
                     QStringLiteral("System colour 5 has no known value"));
    EXPECT_TRUE(code.isEmpty());
    TColorManager::setSystemColorResolver(fakeDesktop);
    int R, G, B;
    // Even with fakeDesktop installed, an index it does not answer raises.
    expectColorError([&] { TColorManager::TColortoRGB(TColor::systemColor(30), R, G, B); },
                     QStringLiteral("System colour 30 has no known value"));
}

} // namespace
