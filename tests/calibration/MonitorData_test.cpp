/*
 * Checks the data the calibrator reads: the built-in monitor list, ReadMonitorList's refusal of
 * damaged XML, the five white-point presets, the 500-line colour-temperature table, the colour
 * each table line gives, and how a column snaps to a preset temperature. Each error case asserts
 * the exact ECalibrationError text.
 */
#include "CalibrationError.h"
#include "MonitorInfo.h"
#include "WhitePointColors.h"
#include "WhitePointWrapper.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <cmath>
#include <set>

namespace {

TEST(MonitorList, BuiltInListInItsOrder)
{
    const auto monitors = LoadMonitorList();
    // Seven monitors in name order; two are checked field by field, the LCD entry and the one with
    // sRGB primaries.
    ASSERT_EQ(monitors.size(), 7u);
    const char *names[] = {"Generic Hitachi", "Generic LCD", "Generic NEC", "Generic Sony Monitor",
                           "Generic sRGB Monitor", "Generic Trinitron Monitor", "Generic Viewsonic Monitor"};
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(monitors[i].name, QLatin1String(names[i]));
    const TMonitorInfo &lcd = monitors[1];
    EXPECT_EQ((std::array<double, 6>{lcd.rx, lcd.ry, lcd.gx, lcd.gy, lcd.bx, lcd.by}),
              (std::array<double, 6>{0.5517, 0.3495, 0.3087, 0.5211, 0.1535, 0.1381}));
    const TMonitorInfo &srgb = monitors[4];
    EXPECT_EQ((std::array<double, 6>{srgb.rx, srgb.ry, srgb.gx, srgb.gy, srgb.bx, srgb.by}),
              (std::array<double, 6>{0.64, 0.33, 0.30, 0.60, 0.15, 0.06}));
}

struct BadList
{
    const char *name;
    const char *xml;
    const char *message;
};

void PrintTo(const BadList &b, std::ostream *os)
{
    *os << b.name;
}

class MonitorListErrors : public ::testing::TestWithParam<BadList>
{
};

TEST_P(MonitorListErrors, AreRefusedWithAMessage)
{
    // The XML is read from memory through a QBuffer, so ReadMonitorList sees it as any other
    // QIODevice.
    QByteArray text(GetParam().xml);
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    try {
        ReadMonitorList(buffer);
        FAIL() << "no error";
    } catch (const ECalibrationError &e) {
        EXPECT_STREQ(e.what(), GetParam().message);
    }
}

// Wraps the attributes in a one-monitor list by string-literal concatenation; the monitor's name
// is always M.
#define MONITOR(attrs) "<monitorList><monitor name=\"M\" " attrs "/></monitorList>"

// A missing attribute is named, a decimal comma or an infinite value is not a number, and a
// monitor without a name is counted from 1. An empty or unclosed document gives the XML reader's
// premature-end text.
INSTANTIATE_TEST_SUITE_P(
    Table, MonitorListErrors,
    ::testing::Values(
        BadList{"Empty", "", "The monitor list is damaged: Premature end of document.."},
        BadList{"OtherRoot", "<monitors/>", "The monitor list is damaged: it has no monitorList element."},
        BadList{"MissingAttribute", MONITOR(R"(rx="0.6" ry="0.3" gx="0.3" gy="0.6" bx="0.15")"),
                "The monitor list is damaged: \"M\" has no by."},
        BadList{"DecimalComma", MONITOR(R"(rx="0,6" ry="0.3" gx="0.3" gy="0.6" bx="0.15" by="0.06")"),
                "The monitor list is damaged: rx of \"M\" is not a number."},
        BadList{"Infinite", MONITOR(R"(rx="0.6" ry="inf" gx="0.3" gy="0.6" bx="0.15" by="0.06")"),
                "The monitor list is damaged: ry of \"M\" is not a number."},
        BadList{"Unnamed", "<monitorList><monitor rx=\"1\"/></monitorList>",
                "The monitor list is damaged: monitor 1 has no name."},
        BadList{"Truncated", "<monitorList><monitor name=\"M\" rx=\"0.6\" ry=\"0.3\" gx=\"0.3\" gy=\"0.6\" "
                             "bx=\"0.15\" by=\"0.06\"/>",
                "The monitor list is damaged: Premature end of document.."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WhitePointPresets, FiveInListOrder)
{
    const auto presets = WhitePointPresets();
    ASSERT_EQ(presets.size(), 5u);
    // The x and y values are compared exactly, so the presets must hold these very floats.
    const struct
    {
        int temperature;
        const char *name;
        float x, y;
    } expected[] = {{5000, "5000 K ( warm white )", 0.3457f, 0.3585f},
                    {5500, "5500 K", 0.3333f, 0.3333f},
                    {6500, "6500 K ( day light )", 0.3127f, 0.3290f},
                    {7500, "7500 K", 0.2990f, 0.3149f},
                    {9300, "9300 K ( cool white )", 0.2848f, 0.2932f}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(presets[i].temperature, expected[i].temperature);
        EXPECT_EQ(presets[i].name, QLatin1String(expected[i].name));
        EXPECT_EQ(presets[i].x, expected[i].x);
        EXPECT_EQ(presets[i].y, expected[i].y);
    }
}

// Every line lies on the CIE daylight locus: x from the temperature at six decimals, y
// from that x at twelve.
TEST(ColorTemperatureTable, FollowsTheDaylightLocus)
{
    const QStringList lines = LoadColorTemperatureTable();
    // One line per 10 K from 5000 K to 9990 K, each as "T x y 1".
    ASSERT_EQ(lines.size(), 500);
    EXPECT_EQ(lines.first(), QStringLiteral("5000 0.345741 0.358666152757 1"));
    for (int n = 0; n < 500; ++n) {
        const QStringList fields = lines[n].split(QLatin1Char(' '));
        ASSERT_EQ(fields.size(), 4) << n;
        const double t = 5000 + 10 * n;
        EXPECT_EQ(fields[0].toInt(), int(t));
        EXPECT_EQ(fields[3], QStringLiteral("1"));
        // The two branches of the locus meet at 7000 K. At 5000 K the first gives -0.036856 +
        // 0.118712 + 0.019822 + 0.244063 = 0.345741, as on the first line.
        const double x = t <= 7000 ? -4.6070e9 / (t * t * t) + 2.9678e6 / (t * t) + 0.09911e3 / t + 0.244063
                                   : -2.0064e9 / (t * t * t) + 1.9018e6 / (t * t) + 0.24748e3 / t + 0.237040;
        const double tableX = fields[1].toDouble();
        EXPECT_NEAR(tableX, x, 0.5e-6) << n;
        // y is checked against the table's own x rather than the formula's, so rounding x to six
        // places does not spread into y.
        EXPECT_NEAR(fields[2].toDouble(), -3.0 * tableX * tableX + 2.87 * tableX - 0.275, 0.5e-12) << n;
    }
}

TEST(WhitePointColors, ThroughTheInverseSRGBMatrix)
{
    // D65 at luminance 100 comes out just below 100 in red, truncated; a saturated red
    // leaves the range at both ends and is clamped.
    const auto colors = WhitePointColors({QStringLiteral("6504 0.3127 0.3290 1"),
                                          QStringLiteral("5000 0.345741 0.358666152757 1"),
                                          QStringLiteral("1 0.9 0.05 1")});
    ASSERT_EQ(colors.size(), 3u);
    EXPECT_EQ(colors[0].name(), QColor(99, 100, 100).name());
    EXPECT_EQ(colors[1].name(), QColor(117, 97, 72).name());
    EXPECT_EQ(colors[2].name(), QColor(255, 0, 185).name());
}

TEST(WhitePointColors, ADamagedLineIsRefused)
{
    for (const char *line : {"5000 0,34 0,35 1", "5000", "5000 0.3 0 1", "5000 0.3 nan 1"}) {
        SCOPED_TRACE(line);
        try {
            WhitePointColors({QStringLiteral("5000 0.3 0.3 1"), QString::fromLatin1(line)});
            FAIL() << "no error";
        } catch (const ECalibrationError &e) {
            EXPECT_STREQ(e.what(), "The colour-temperature table is damaged at line 2.");
        }
    }
}

TEST(SnappedWhitePointTemperature, ColumnsSnapToFourPresets)
{
    // Columns up to 105 give 9300 K, 106 to 154 give 7500 K, 155 to 257 give 6500 K, and 258
    // onward give 5000 K.
    const std::pair<int, int> cases[] = {{0, 9300},   {105, 9300}, {106, 7500}, {154, 7500}, {155, 6500},
                                         {257, 6500}, {258, 5000}, {490, 5000}, {499, 5000}};
    for (const auto &[column, temperature] : cases)
        EXPECT_EQ(SnappedWhitePointTemperature(column), temperature) << column;
    std::set<int> chosen;
    for (int column = 0; column < 500; ++column)
        chosen.insert(SnappedWhitePointTemperature(column));
    // 5500 K, though a preset, is never chosen.
    EXPECT_EQ(chosen, (std::set<int>{5000, 6500, 7500, 9300}));
}

} // namespace
