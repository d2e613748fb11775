/*
 * Checks three things. The colour exceptions all derive from EColorManagerException, which derives
 * from Exception. fillMessage fills placeholders in order. Colour values in messages print with
 * two decimals and a point even when the Qt and C locales are German.
 */
#include "ColorManager.h"
#include "ColorManagerException.h"

#include <QLocale>

#include "ColourTestUtil.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>

namespace {

// Each subclass must be catchable as EColorManagerException, and the base must be catchable as
// Exception, so one catch clause covers the whole family.
TEST(ColorManagerException, FamilyIsCaughtAsTheProjectException)
{
    EXPECT_THROW(throw EInvalidQORCode(QStringLiteral("x")), EColorManagerException);
    EXPECT_THROW(throw EInvalidColorValue(QStringLiteral("x")), EColorManagerException);
    EXPECT_THROW(throw EOperationNotSupported(QStringLiteral("x")), EColorManagerException);
    EXPECT_THROW(throw EColorManagerException(QStringLiteral("x")), Exception);
}

TEST(ColorManagerException, FillsPlaceholdersInOrder)
{
    // Placeholders are filled by position, whatever their letter: "%s" takes "01" and "%d" takes
    // the string "58", with no conversion.
    EXPECT_EQ(fillMessage("%s is not a valid binary string - missing %d characters", {QStringLiteral("01"), QStringLiteral("58")}),
              QStringLiteral("01 is not a valid binary string - missing 58 characters"));
    // A "%" with nothing left to fill stays as it is.
    EXPECT_EQ(fillMessage("100% %s", {}), QStringLiteral("100% %s"));
}

// "%f" is two decimals with a point, whatever the user's locale: C's "%f" would give six
// decimals and a locale-aware formatter a comma.
class ColorMessageLocale : public ::testing::Test
{
protected:
    // Both the Qt default locale and the C numeric locale are switched, so a formatter that
    // follows either one would print a comma and fail the rows below.
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    }
    // Restores the C locale for both libraries so later tests in the same process are not
    // formatted the German way.
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        std::setlocale(LC_NUMERIC, "C");
    }
};

TEST_F(ColorMessageLocale, FormatsValuesWithTwoDecimalsInTheCLocale)
{
    struct Row
    {
        double value;
        const char *text;
    };
    // -300.126 rounds to -300.13, and 785.0005 prints as "785.00" although it lies above the Luv
    // limit. NaN and infinity come out as lower-case "nan" and "inf" with no decimals.
    const Row rows[] = {
        {1000.5, "1000.50"}, {-300.126, "-300.13"}, {0.0, "0.00"}, {785.0005, "785.00"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"}, {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(formatColorValue(row.value), QString::fromLatin1(row.text)) << row.text;
}

TEST_F(ColorMessageLocale, InvalidLuvMessageUsesTwoDecimals)
{
    QString code;
    try {
        // L = 1000.5 is beyond the Luv range, so the call throws. The message shows all three
        // inputs in the two-decimal format.
        TColorManager::LuvtoQOR(1000.5, -300.126, 0.0, code);
        // Reached only when the conversion returns normally.
        FAIL() << "no exception";
    } catch (const EColorManagerException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid Luv value(s) L:1000.50 u:-300.13 v:0.00"));
    }
}

} // namespace
