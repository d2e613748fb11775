/*
 * Tests the colour chart and download logic as plain functions, without a database or a window. It
 * checks how a rating clamps to an image index and how a colour code becomes a rounded colour with
 * a gamut mark. It also covers the white-text threshold, which company texts become openable
 * links, the size and time estimate, how id lists are written, how the download selection counts
 * one leaf under two parents, and how dates are compared by calendar day.
 */
#include "ColorChartFields.h"
#include "ColorManager.h"
#include "CompanyLink.h"
#include "DownloadSelection.h"
#include "RGBModel.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

// One rating input and the image index expected for it.
struct RatingRow
{
    QVariant rating;
    int expected;
};

TEST(ColorChartFieldsTest, RatingImageStaysWithinTheRatingImages)
{
    // The rows fit the index being the rating minus one, clamped to 0..4. Null, 0 and 1 give 0, 2
    // gives 1, and 5 and 6 both give 4. Negative and non-numeric ratings give 0.
    const RatingRow rows[] = {{QVariant(), 0}, {QVariant(0), 0}, {QVariant(1), 0}, {QVariant(2), 1},
                              {QVariant(5), 4}, {QVariant(6), 4}, {QVariant(-3), 0}, {QVariant(QStringLiteral("x")), 0}};
    for (const RatingRow &row : rows) {
        EXPECT_EQ(LocalRating(row.rating), row.expected) << row.rating.toString().toStdString();
        // ColorChartFields with an empty code must give the same index as LocalRating.
        EXPECT_EQ(ColorChartFields(row.rating, QString()).lclRating, row.expected);
    }
}

TEST(ColorChartFieldsTest, CodeGivesTheRoundedColourAndTheGamutMark)
{
    QString code;
    // The code is made from RGB 51, 102, 153 and then padded with spaces, so the parse must trim
    // it.
    TColorManager::RGBtoQOR(51, 102, 153, code, true);
    const TColorChartFields inGamut = ColorChartFields(3, QStringLiteral("  ") + code + QStringLiteral(" "));
    ASSERT_TRUE(inGamut.color.has_value());
    // The stored value puts blue in the high byte: 153 is 0x99, 102 is 0x66 and 51 is 0x33.
    EXPECT_EQ(inGamut.color->value(), 0x00996633);
    EXPECT_EQ(inGamut.isInGamut, kInGamutImage);
    EXPECT_EQ(inGamut.lclRating, 2);

    QString vivid;
    // The assertion confirms that this Luv colour really is outside the RGB gamut before the gamut
    // mark is tested.
    TColorManager::LuvtoQOR(60, 175, -120, vivid);
    double r = 0, g = 0, b = 0;
    TColorManager::QORtoRGB(vivid, r, g, b, true);
    ASSERT_TRUE(TRGBModel::IsRGBOutOfGamut(r, g, b, true));
    const TColorChartFields outside = ColorChartFields(QVariant(), vivid);
    EXPECT_EQ(outside.isInGamut, kOutOfGamutImage);
    ASSERT_TRUE(outside.color.has_value());
    // A colour outside the gamut is replaced by the in-gamut colour FindInGamutRGB picks for its
    // RGB values.
    EXPECT_EQ(*outside.color, TRGBModel::FindInGamutRGB(r, g, b));

    // Empty, blank and unparsable codes give neither a colour nor a gamut mark and do not throw,
    // while the rating still maps (5 to 4).
    for (const QString &empty : {QString(), QStringLiteral("   "), QStringLiteral("XXXX")}) {
        TColorChartFields none;
        EXPECT_NO_THROW(none = ColorChartFields(5, empty));
        EXPECT_FALSE(none.color.has_value());
        EXPECT_FALSE(none.isInGamut.has_value());
        EXPECT_EQ(none.lclRating, 4);
    }
}

TEST(ColorChartFieldsTest, TextTurnsWhiteOnDarkColours)
{
    // The threshold lies between grey 103 and grey 104. Yellow counts as light even though its
    // blue part is 0.
    EXPECT_TRUE(NeedsWhiteText(TColor::fromRgb(103, 103, 103)));
    EXPECT_FALSE(NeedsWhiteText(TColor::fromRgb(104, 104, 104)));
    EXPECT_TRUE(NeedsWhiteText(TColor::fromRgb(0, 0, 0)));
    EXPECT_FALSE(NeedsWhiteText(TColor::fromRgb(255, 255, 0)));
}

TEST(CompanyLinkTest, OnlyWebAddressesWithAHostOpen)
{
    const struct
    {
        const char *text;
        const char *url; // empty: nothing opens
    } rows[] = {
        {"www.example.com", "http://www.example.com"},
        {"  www.example.com/paint  ", "http://www.example.com/paint"},
        {"http://example.com", "http://example.com"},
        {"HTTP://Example.com", "http://example.com"},
        {"https://x.example", "https://x.example"},
        {"HTTPS://x.example", "https://x.example"},
        {"ftp://example.com", ""},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"", ""},
        {"   ", ""},
        {"http://", ""},
        {"https://", ""},
    };
    for (const auto &row : rows)
        EXPECT_EQ(CompanyLinkUrl(QString::fromUtf8(row.text)).toString(), QString::fromUtf8(row.url)) << row.text;
}

TEST(DownloadEstimateTest, SizeInTheUsersLocaleAndTimeAtModemSpeed)
{
    // A fixed US locale keeps the grouping and decimal marks independent of the machine running
    // the test.
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const struct
    {
        int i, c, h;
        const char *size;
        const char *time;
    } rows[] = {
        {1, 1, 1, "1.5KB", "0 seconds"},
        {1, 1, 470, "420.1KB", "1 minutes, 0 seconds"},
        {2, 3, 1200, "1,072.9KB", "2 minutes, 33 seconds"},
        {1, 1, 28300, "25,260.6KB", "1 hours, 8 seconds"},
        {1, 1, 115, "103.3KB", "14 seconds"},
        {0, 0, 0, "0.0KB", "0 seconds"},
    };
    for (const auto &row : rows) {
        const TDownloadEstimate e = EstimateDownload(row.i, row.c, row.h, us);
        EXPECT_EQ(e.size, QString::fromUtf8(row.size)) << row.h;
        EXPECT_EQ(e.time, QString::fromUtf8(row.time)) << row.h;
    }
    // The German locale swaps the grouping mark and the decimal mark.
    EXPECT_EQ(EstimateDownload(2, 3, 1200, QLocale(QLocale::German, QLocale::Germany)).size,
              QStringLiteral("1.072,9KB"));
}

TEST(DownloadSelectionTest, IdListsAreSortedAsTextWithoutDuplicates)
{
    // Ids are sorted as text, so 10 comes before 9 and 100 before 2. Duplicates are dropped, and
    // an empty list gives an empty string.
    EXPECT_EQ(IdListText({10, 9, 9}), QStringLiteral("10,9"));
    EXPECT_EQ(IdListText({}), QString());
    EXPECT_EQ(IdListText({2, 100, 33, 2}), QStringLiteral("100,2,33"));
}

TEST(DownloadSelectionTest, ALeafCheckedUnderTwoParentsStaysUntilUncheckedUnderBoth)
{
    TDownloadSelection selection;
    // The asserts below show the argument order: leaf, then parent, then grandparent. Adding
    // underA a second time leaves the size at 2.
    const TProductID underA(7, 20, 1);
    const TProductID underB(7, 21, 2);
    selection.Add(underA);
    selection.Add(underB);
    selection.Add(underA);
    EXPECT_EQ(selection.size(), 2);
    EXPECT_EQ(selection.GrandparentIDs(), QStringLiteral("1,2"));
    EXPECT_EQ(selection.ParentIDs(), QStringLiteral("20,21"));
    EXPECT_EQ(selection.LeafIDs(), QStringLiteral("7"));
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // The estimate uses the counts of distinct ids: 2 grandparents, 2 parents and 1 leaf.
    EXPECT_EQ(selection.Estimate(us).size, EstimateDownload(2, 2, 1, us).size);

    // Leaf 7 stays listed while the other path still holds it, and leaves the list only when both
    // paths are removed.
    selection.Remove(underA);
    EXPECT_TRUE(selection.Contains(underB));
    EXPECT_EQ(selection.LeafIDs(), QStringLiteral("7"));
    selection.Remove(underB);
    EXPECT_TRUE(selection.isEmpty());
    EXPECT_EQ(selection.LeafIDs(), QString());
}

TEST(DownloadSelectionTest, ARemoteRowIsNewerOnlyOnALaterDay)
{
    // Only calendar dates count. 23:00 on the same day is not later, but 00:05 on the next day is.
    // A null remote date is never later, while any remote date is later than a null local one.
    const QDateTime local(QDate(2024, 4, 1), QTime(8, 0));
    EXPECT_FALSE(IsLaterDay(QDateTime(QDate(2024, 4, 1), QTime(23, 0)), local));
    EXPECT_TRUE(IsLaterDay(QDateTime(QDate(2024, 4, 2), QTime(0, 5)), local));
    EXPECT_FALSE(IsLaterDay(QDateTime(QDate(2024, 3, 31), QTime(23, 59)), local));
    EXPECT_FALSE(IsLaterDay(QDateTime(), local));
    EXPECT_TRUE(IsLaterDay(local, QDateTime()));
}

} // namespace
