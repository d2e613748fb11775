/*
 * Checks TPaintCalculation apart from the dialog. A parameterized table runs Calculate on jobs
 * built by small helpers and compares the locale-formatted figures. Separate tests cover measuring
 * areas through a picture scale, the metric table values and number grouping in the C locale. A
 * case with an empty total text expects Calculate to give no result.
 */
#include "PaintCalculation.h"

#include <gtest/gtest.h>

namespace {

// US English uses commas for thousands and a point for decimals, as in the expected texts.
const QLocale kUS(QLocale::English, QLocale::UnitedStates);

struct Case
{
    const char *name;
    TPaintCalculation input;
    // Empty texts: Calculate answers nothing.
    const char *total;
    const char *notPainted;
    const char *painting;
    const char *paint;
};

// Fills only the first wall; every other field keeps its default.
TPaintCalculation wall(std::int64_t w, std::int64_t h, bool metric = false)
{
    TPaintCalculation c;
    c.metric = metric;
    c.walls[0] = {w, h};
    return c;
}

TPaintCalculation withDoor(TPaintCalculation c)
{
    c.singleDoors = 1;
    return c;
}

TPaintCalculation areas(std::int64_t ticked, double scale, bool metric)
{
    TPaintCalculation c;
    c.metric = metric;
    c.source = TPaintCalculation::TSource::Areas;
    c.scale = scale;
    c.tickedAreas = ticked;
    return c;
}

TPaintCalculation custom(TPaintCalculation c, std::int64_t coverage)
{
    c.surface = TPaintCalculation::TSurface::Custom;
    c.custom = coverage;
    return c;
}

// Sets every wall to side x side in metric units; the case using 999,999,999 expects Calculate to
// refuse the resulting area.
TPaintCalculation allWalls(std::int64_t side)
{
    TPaintCalculation c;
    for (auto &w : c.walls)
        w = {side, side};
    c.metric = true;
    return c;
}

// Lets gtest print a case by its name in failure messages.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

class PaintCalculationTable : public testing::TestWithParam<Case>
{};

TEST_P(PaintCalculationTable, GivesTheShownFigures)
{
    const Case &c = GetParam();
    const auto result = c.input.Calculate();
    // An empty total marks a job that must yield no result; the other texts are not read then.
    if (!*c.total) {
        EXPECT_FALSE(result);
        return;
    }
    ASSERT_TRUE(result);
    EXPECT_EQ(TPaintCalculation::FormatWhole(result->totalArea, kUS), QString::fromLatin1(c.total));
    EXPECT_EQ(TPaintCalculation::FormatWhole(result->notPainted, kUS), QString::fromLatin1(c.notPainted));
    EXPECT_EQ(TPaintCalculation::FormatWhole(result->paintingArea, kUS), QString::fromLatin1(c.painting));
    EXPECT_EQ(TPaintCalculation::FormatPaint(result->paintAmount, kUS), QString::fromLatin1(c.paint));
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, PaintCalculationTable,
    testing::Values(Case{"OneWallAndADoorInFeet", withDoor(wall(10, 8)), "80", "20", "60", "0.15"},
                    Case{"OneWallAndADoorInMetres", withDoor(wall(10, 8, true)), "80", "2", "79", "8.00"},
                    Case{"FiftyThousandFeetSquareDoesNotWrap", wall(50000, 50000), "2,500,000,000", "0",
                         "2,500,000,000", "6,250,000.00"},
                    Case{"MoreUnpaintedThanPainted", withDoor(wall(2, 3)), "6", "20", "0", "0.00"},
                    Case{"CustomCoverageZero", custom(wall(10, 8), 0), "80", "0", "80", "0.00"},
                    Case{"CustomCoverageInMetres", custom(wall(10, 8, true), 10), "80", "0", "80", "8.00"},
                    Case{"TickedPictureAreaInFeet", areas(57, 0.05, false), "57", "0", "57", "0.14"},
                    Case{"TickedPictureAreaInMetres", areas(5, 0.05, true), "5", "0", "5", "1.00"},
                    Case{"PictureAreasWithoutScaleKeepTheResults", areas(57, -1, false), "", "", "", ""},
                    Case{"AreaBeyondSixtyFourBitsIsRefused", allWalls(999'999'999), "", "", "", ""}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST(PaintCalculation, PictureAreasAreMeasuredThroughTheScaleWithFifteenPercentAdded)
{
    // 200 x 100 pixels at 0.05 ft per pixel (the picture-scale dialog's float).
    EXPECT_EQ(TPaintCalculation::AreaSize(20000, double(0.05f), false), 57);
    EXPECT_EQ(TPaintCalculation::AreaSize(20000, double(0.05f), true), 5);
    // A scale so large that the area cannot be held gives no size.
    EXPECT_EQ(TPaintCalculation::AreaSize(20000, 1e200, false), std::nullopt);
}

TEST(PaintCalculation, TableValuesInMetricUnits)
{
    const int items[] = {TPaintCalculation::SingleDoor, TPaintCalculation::DoubleDoor,
                         TPaintCalculation::SmallWindow, TPaintCalculation::LargeWindow};
    // The door and window constants, in square feet, become these square-metre figures in metric
    // and come back unchanged otherwise.
    const int metres[] = {2, 4, 1, 2};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(TPaintCalculation::ItemInUnits(items[i], true), metres[i]);
        EXPECT_EQ(TPaintCalculation::ItemInUnits(items[i], false), items[i]);
    }
    // The four coverages converted to square metres per litre; in feet they are returned
    // unchanged.
    const int perLitre[] = {9, 7, 5, 2};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(TPaintCalculation::CoverageInUnits(TPaintCalculation::Coverages[i], true), perLitre[i]);
        EXPECT_EQ(TPaintCalculation::CoverageInUnits(TPaintCalculation::Coverages[i], false),
                  TPaintCalculation::Coverages[i]);
    }
}

TEST(PaintCalculation, TheCLocaleIsGroupedAsEnglish)
{
    // The C locale omits group separators by default, yet both formatters group the digits as in
    // English.
    EXPECT_EQ(TPaintCalculation::FormatWhole(1234567, QLocale::c()), QStringLiteral("1,234,567"));
    EXPECT_EQ(TPaintCalculation::FormatPaint(1234.5f, QLocale::c()), QStringLiteral("1,234.50"));
}

} // namespace
