/*
 * Tests TSchemeReportModel without widgets. It covers rows appended to its report data set, the
 * four swatch colours, the content BuildPreview produces, and how quantities are parsed, formatted
 * and given a unit. The fixture keeps each appended row's code in codes, so codes[i] belongs to
 * the row with ID i + 1, named Area i + 1. build() stands in for the preview, with empty pictures
 * and a fixed title and date.
 */
#include "ClientDataSet.h"
#include "ColorManager.h"
#include "Exception.h"
#include "ReportFixtures.h"
#include "SchemeReportModel.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

using tw::test::blueCode;
using tw::test::redCode;

namespace {

constexpr TColor clWhite{0xFFFFFF};

QString code(int r, int g, int b)
{
    QString c;
    TColorManager::TColortoQOR(TColor::fromRgb(r, g, b), c, true);
    return c;
}

TColor colourOf(const QString &c)
{
    return TColorManager::QORtoTColor(c, true);
}

class SchemeReportModelTest : public ::testing::Test
{
protected:
    void addRows(int n)
    {
        for (int i = 0; i < n; ++i) {
            // Colours per index: i = 0 gives (20, 200, 60) and i = 5 gives (220, 50, 160).
            codes << code(20 + 40 * i, 200 - 30 * i, 60 + 20 * i);
            model.AppendRow(QStringLiteral("Area %1").arg(i + 1), QString(), codes.last(), QString(),
                            QStringLiteral("Colour %1").arg(i + 1));
        }
    }

    TSchemeReportContent build(const QString &notes = {})
    {
        return model.BuildPreview(QImage(), QImage(), QStringLiteral("House.qor"), notes,
                                  QStringLiteral("12/14/2026"));
    }

    TSchemeReportModel model;
    QStringList codes;
};

TEST_F(SchemeReportModelTest, RowsStartIncludedWithoutQuantityInGallons)
{
    addRows(2);
    auto &d = model.cdsReportData();
    d.First();
    // IDs count from 1 in append order.
    EXPECT_EQ(d.value(QStringLiteral("ID")).toInt(), 1);
    EXPECT_EQ(d.value(QStringLiteral("IncludeFlag")).toInt(), 1);
    EXPECT_EQ(d.value(QStringLiteral("Quantity")).toDouble(), 0.0);
    EXPECT_EQ(d.value(QStringLiteral("Unit")).toString(), QStringLiteral("Gallon(s)"));
    d.Next();
    EXPECT_EQ(d.value(QStringLiteral("ID")).toInt(), 2);
}

TEST_F(SchemeReportModelTest, FewerThanFourIncludedRowsLeaveTheOtherSwatchesWhite)
{
    addRows(2);
    const auto shown = model.UpdateSwatches();
    EXPECT_EQ(shown[0], colourOf(codes[0]));
    EXPECT_EQ(shown[1], colourOf(codes[1]));
    // Two rows fill swatches 0 and 1, so swatches 2 and 3 go white, and the report leaves their
    // codes empty.
    EXPECT_EQ(shown[2], clWhite);
    EXPECT_EQ(shown[3], clWhite);
    const auto report = build();
    EXPECT_EQ(report.swatchColours[2], clWhite);
    EXPECT_TRUE(report.swatchCodes[2].isEmpty());
}

TEST_F(SchemeReportModelTest, ChosenRowFillsItsSwatchAndExcludedGoesWhiteEverywhere)
{
    addRows(6);
    // Swatch 0 is given the row with ID 6, whose code is codes[5].
    model.setSwatchTag(0, 6);
    auto shown = model.UpdateSwatches();
    EXPECT_EQ(shown[0], colourOf(codes[5]));
    ASSERT_TRUE(model.SetInclude(6, false));
    // Five rows stay included: the Customize swatch and the report both go white.
    shown = model.UpdateSwatches();
    const auto report = build();
    EXPECT_EQ(shown[0], clWhite);
    EXPECT_EQ(report.swatchColours[0], clWhite);
    EXPECT_TRUE(report.swatchCodes[0].isEmpty());
    // A default swatch among chosen ones keeps its row in every output and on the tab.
    EXPECT_EQ(shown[1], colourOf(codes[1]));
    EXPECT_EQ(report.swatchColours[1], colourOf(codes[1]));
    EXPECT_EQ(report.swatchCodes[1], codes[1]);
    // Five rows stay included, so the report lists five.
    EXPECT_EQ(report.rows.size(), 5u);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(shown[k], report.swatchColours[k]) << k;

    // Included again, the chosen row comes back on the tab.
    ASSERT_TRUE(model.SetInclude(6, true));
    EXPECT_EQ(model.UpdateSwatches()[0], colourOf(codes[5]));

    // ResetAll drops every choice, so swatch k returns to row k.
    model.ResetAll();
    const auto reset = build();
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(reset.swatchColours[k], colourOf(codes[k]));
        EXPECT_EQ(model.UpdateSwatches()[k], colourOf(codes[k]));
    }
}

TEST_F(SchemeReportModelTest, ReportRowsCutLongTextsAndFormatTheQuantity)
{
    model.AppendRow(QString(30, u'a'), QStringLiteral("Satin"), blueCode(), QString(), QString(50, u'c'));
    ASSERT_TRUE(model.SetQuantity(1, QStringLiteral("1.5")));
    const auto report = build(QStringLiteral("notes"));
    ASSERT_EQ(report.rows.size(), 1u);
    // The report cuts the area to 20 characters and the original name to 30.
    EXPECT_EQ(report.rows[0].area, QString(20, u'a'));
    EXPECT_EQ(report.rows[0].originalName, QString(30, u'c'));
    EXPECT_EQ(report.rows[0].quantity, QStringLiteral("1.50 Gallon(s)"));
    EXPECT_EQ(model.cdsDetails()->RecordCount(), 1);
    EXPECT_EQ(model.cdsNotes()->value(QStringLiteral("Notes")).toString(), QStringLiteral("notes"));
    EXPECT_EQ(model.cdsMaster()->value(QStringLiteral("FileName")).toString(), QStringLiteral("House.qor"));
    // The Customize row still shows the whole texts.
    EXPECT_EQ(model.cdsReportData().value(QStringLiteral("AreaName")).toString(), QString(30, u'a'));
    // CloseReport frees the master data set.
    model.CloseReport();
    EXPECT_EQ(model.cdsMaster(), nullptr);
}

TEST_F(SchemeReportModelTest, QuantityFollowsTheLocale)
{
    const QLocale saved;
    // The German locale uses a comma as decimal separator on input and output.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    model.AppendRow(QStringLiteral("Wall"), QString(), blueCode(), QString(), QString());
    EXPECT_TRUE(model.SetQuantity(1, QStringLiteral("1,5")));
    const auto report = build();
    // Restored only after build(), which formats the quantity in the German locale.
    QLocale::setDefault(saved);
    EXPECT_EQ(report.rows[0].quantity, QStringLiteral("1,50 Gallon(s)"));
}

class QuantityRefusedTest : public SchemeReportModelTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(QuantityRefusedTest, KeepsTheStoredValue)
{
    model.AppendRow(QStringLiteral("Wall"), QString(), blueCode(), QString(), QString());
    ASSERT_TRUE(model.SetQuantity(1, QStringLiteral("2.5")));
    const QString text = QString::fromUtf8(GetParam());
    try {
        // Each text must throw; reaching FAIL means it was accepted.
        model.SetQuantity(1, text);
        FAIL() << "accepted " << GetParam();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid floating point value").arg(text));
    }
    model.cdsReportData().Locate(QStringLiteral("ID"), 1);
    EXPECT_EQ(model.cdsReportData().value(QStringLiteral("Quantity")).toDouble(), 2.5);
}

// Words, NaN, infinities, an overflowing exponent and empty text must all be refused.
INSTANTIATE_TEST_SUITE_P(Texts, QuantityRefusedTest, ::testing::Values("abc", "nan", "inf", "-inf", "1e999", ""));

// Calculator amount and unit system go in; the expected quantity, unit code and formatted text
// come out.
struct UnitCase
{
    double amount;
    bool metric;
    double quantity;
    int unit;
    const char *shown;
};

// Names each case in gtest output by its amount and unit system.
void PrintTo(const UnitCase &c, std::ostream *os)
{
    *os << c.amount << (c.metric ? " metric" : " US");
}

class QuantityFromCalculatorTest : public ::testing::TestWithParam<UnitCase>
{
};

TEST_P(QuantityFromCalculatorTest, PicksTheUnit)
{
    const UnitCase c = GetParam();
    const auto result = TSchemeReportModel::QuantityFromCalculator(c.amount, c.metric);
    EXPECT_EQ(result.quantity, c.quantity);
    EXPECT_EQ(result.unitString, c.unit);
    EXPECT_EQ(TSchemeReportModel::FormatQuantity(result.quantity), QString::fromLatin1(c.shown));
}

// In US units 0.875 is the switch point: 0.874 gives 3 of unit 1104, while 0.875 gives 1 of unit
// 1105. Zero still gives 1, and the metric 0.4 is kept as it is, with unit 1103.
INSTANTIATE_TEST_SUITE_P(Amounts, QuantityFromCalculatorTest,
                         ::testing::Values(UnitCase{0.3, false, 1, 1104, "1.00"}, UnitCase{0.6, false, 2, 1104, "2.00"},
                                           UnitCase{0.9, false, 1, 1105, "1.00"},
                                           UnitCase{2.25, false, 2.25, 1105, "2.25"},
                                           UnitCase{0.4, true, 0.4, 1103, "0.40"}, UnitCase{0.0, false, 1, 1104, "1.00"},
                                           UnitCase{0.875, false, 1, 1105, "1.00"},
                                           UnitCase{0.874, false, 3, 1104, "3.00"},
                                           UnitCase{1.0, false, 1.0, 1105, "1.00"}));

TEST(QuantityTextTest, ShowsUpToTwoDecimals)
{
    // Zero shows as empty text; other values drop trailing zeros and round to two decimals, so
    // 1.234 shows as 1.23.
    EXPECT_EQ(TSchemeReportModel::QuantityText(0), QString());
    EXPECT_EQ(TSchemeReportModel::QuantityText(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(TSchemeReportModel::QuantityText(3), QStringLiteral("3"));
    EXPECT_EQ(TSchemeReportModel::QuantityText(1.234), QStringLiteral("1.23"));
}

} // namespace
