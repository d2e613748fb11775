/*
 * Tests HSV to RGB conversion through THSVModel::ToRGB and the TColorManager wrappers. It covers
 * each hue sector, grey, negative and oversized hues, and rounding without clamping in the integer
 * form. It checks that HSVtoTColor clamps and that NaN or infinite input raises, and it tests RGB
 * to HSV with clamped input channels. Channels run 0 to 255, and saturation and value 0 to 100.
 */
#include "ColorManager.h"
#include "ColorManagerException.h"
#include "HSVModel.h"

#include "ColourTestUtil.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct Rgb
{
    double r, g, b;
};

// Wraps the out-parameter form so each case reads as one expression.
Rgb toRgb(double h, double s, double v)
{
    Rgb c{};
    THSVModel::ToRGB(h, s, v, c.r, c.g, c.b);
    return c;
}

TEST(HSVModel, Sectors)
{
    struct Row
    {
        double h;
        Rgb rgb;
    };
    // At full saturation and value each sector edge gives pure channels. Hue 30 sits halfway to
    // yellow, so green is 127.5 and is not rounded in the double form. Hue 360 wraps to red.
    const Row rows[] = {
        {0, {255, 0, 0}},     {60, {255, 255, 0}}, {120, {0, 255, 0}}, {180, {0, 255, 255}},
        {240, {0, 0, 255}},   {300, {255, 0, 255}}, {30, {255, 127.5, 0}}, {360, {255, 0, 0}},
    };
    for (const Row &row : rows) {
        const Rgb c = toRgb(row.h, 100, 100);
        EXPECT_DOUBLE_EQ(c.r, row.rgb.r) << row.h;
        EXPECT_DOUBLE_EQ(c.g, row.rgb.g) << row.h;
        EXPECT_DOUBLE_EQ(c.b, row.rgb.b) << row.h;
    }
}

TEST(HSVModel, GreyIgnoresTheHue)
{
    // With zero saturation every channel is v * 2.55 = 127.5, whatever the hue.
    const Rgb c = toRgb(123, 0, 50);
    EXPECT_DOUBLE_EQ(c.r, 127.5);
    EXPECT_DOUBLE_EQ(c.g, 127.5);
    EXPECT_DOUBLE_EQ(c.b, 127.5);
}

// The colour wheel passes hues below zero. Taken modulo 360 they convert like their
// positive twins; before, a hue in (-60, 0) gave channels below 0 and -90 raised.
TEST(HSVModel, NegativeHueIsTakenModulo360)
{
    // Worked reductions: -450 + 720 = 270, -719 + 720 = 1, and 725 - 720 = 5. Every channel must
    // also stay inside 0 to 255.
    const double hues[][2] = {{-30, 330}, {-0.5, 359.5}, {-59, 301}, {-60, 300}, {-90, 270},
                              {-360, 0}, {-450, 270}, {-719, 1}, {725, 5}};
    for (const auto &pair : hues) {
        const Rgb negative = toRgb(pair[0], 80, 90);
        const Rgb positive = toRgb(pair[1], 80, 90);
        EXPECT_NEAR(negative.r, positive.r, 1e-9) << pair[0];
        EXPECT_NEAR(negative.g, positive.g, 1e-9) << pair[0];
        EXPECT_NEAR(negative.b, positive.b, 1e-9) << pair[0];
        for (const double c : {negative.r, negative.g, negative.b}) {
            EXPECT_GE(c, 0.0) << pair[0];
            EXPECT_LE(c, 255.0) << pair[0];
        }
    }
    EXPECT_EQ(TColorManager::HSVtoTColor(-30, 100, 100), TColorManager::HSVtoTColor(330, 100, 100));
    int r, g, b;
    // Hue -90 becomes 270, where red is 127.5, which rounds to 128.
    TColorManager::HSVtoRGB(-90, 100, 100, r, g, b);
    EXPECT_EQ(r, 128);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 255);
}

TEST(HSVModel, IntegerFormRoundsButDoesNotClamp)
{
    int r, g, b;
    // A saturation of 200 pushes green and blue to -255. The integer form only rounds, so the
    // out-of-range values come through.
    TColorManager::HSVtoRGB(0, 200, 100, r, g, b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, -255);
    EXPECT_EQ(b, -255);
    TColorManager::HSVtoRGB(30, 100, 100, r, g, b);
    EXPECT_EQ(g, 128); // 127.5 rounds away from zero
    double dr, dg, db;
    TColorManager::HSVtoRGB(30, 100, 100, dr, dg, db);
    EXPECT_DOUBLE_EQ(dg, 127.5);
}

TEST(HSVModel, HSVtoTColorClamps)
{
    // The same saturation of 200 clamps to pure red here. At v = 50, blue 127.5 rounds to 128.
    EXPECT_EQ(TColorManager::HSVtoTColor(0, 200, 100), TColor::fromRgb(255, 0, 0));
    EXPECT_EQ(TColorManager::HSVtoTColor(240, 100, 50), TColor::fromRgb(0, 0, 128));
}

TEST(HSVModel, NotANumberRaises)
{
    double r, g, b;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Any NaN or infinite input raises, including one in the value argument.
    EXPECT_THROW(THSVModel::ToRGB(nan, 100, 100, r, g, b), EColorManagerException);
    EXPECT_THROW(THSVModel::ToRGB(inf, 100, 100, r, g, b), EColorManagerException);
    EXPECT_THROW(THSVModel::ToRGB(0, nan, 100, r, g, b), EColorManagerException);
    EXPECT_THROW(THSVModel::ToRGB(0, 100, -inf, r, g, b), EColorManagerException);
}

TEST(HSVModel, RGBtoHSV)
{
    struct Row
    {
        int r, g, b, h, s, v;
    };
    // Grey 128 gives V = 128 / 255 * 100 = 50.2, so 50. For (255, 128, 0) the hue is 60 * 128 /
    // 255 = 30.1, so 30.
    const Row rows[] = {
        {255, 0, 0, 0, 100, 100},   {0, 0, 255, 240, 100, 100}, {0, 255, 0, 120, 100, 100},
        {128, 128, 128, 0, 0, 50},  {0, 0, 0, 0, 0, 0},         {255, 255, 255, 0, 0, 100},
        // Channels are clamped first.
        {300, -5, 0, 0, 100, 100},
        // A hue of 359.76 rounds up to 360.
        {255, 0, 1, 360, 100, 100},
        {255, 128, 0, 30, 100, 100},
    };
    for (const Row &row : rows) {
        int h, s, v;
        TColorManager::RGBtoHSV(row.r, row.g, row.b, h, s, v);
        EXPECT_EQ(h, row.h) << row.r << "," << row.g << "," << row.b;
        EXPECT_EQ(s, row.s) << row.r << "," << row.g << "," << row.b;
        EXPECT_EQ(v, row.v) << row.r << "," << row.g << "," << row.b;
    }
}

TEST(HSVModel, TColortoHSV)
{
    int h, s, v;
    TColorManager::TColortoHSV(TColor::fromRgb(0, 0, 255), h, s, v);
    EXPECT_EQ(h, 240);
    EXPECT_EQ(s, 100);
    EXPECT_EQ(v, 100);
}

} // namespace
