/*
 * Tests the id-list helpers. normalizedIdList accepts only ASCII decimal ids separated by single
 * commas, drops leading zeros and refuses any id over 2147483647. idListSizeRefusal names the
 * parameter when a list has too many characters or ids. formatActionSql puts a list in place of
 * the first "%s" of a stored SQL text.
 */
#include "IdList.h"

#include <gtest/gtest.h>

namespace {

using namespace tw;

TEST(RemoteIdList, OnlyDigitsAndCommasWithinRange)
{
    struct Case
    {
        const char *in;
        const char *out;  // nullptr: refused
    };
    const Case cases[] = {
        {"1", "1"},
        {"10,9", "10,9"},
        {"0", "0"},
        {"007,08", "7,8"},
        {"2147483647", "2147483647"},
        {"00000000000000000002147483647", "2147483647"},
        {"2147483648", nullptr},
        {"99999999999999999999", nullptr},
        {"", nullptr},
        {",", nullptr},
        {"1,", nullptr},
        {",1", nullptr},
        {"1,,2", nullptr},
        {"1, 2", nullptr},
        {" 1", nullptr},
        {"-1", nullptr},
        {"+1", nullptr},
        {"1;2", nullptr},
        {"1)--", nullptr},
        {"0x10", nullptr},
        {"\xd9\xa1", nullptr},  // ARABIC-INDIC DIGIT ONE
    };
    for (const Case &c : cases) {
        const auto got = normalizedIdList(QString::fromUtf8(c.in));
        if (c.out)
            EXPECT_EQ(got, std::optional<QString>(QString::fromLatin1(c.out))) << c.in;
        else
            EXPECT_FALSE(got.has_value()) << c.in;
    }
}

TEST(RemoteIdList, ListsPastTheirSizeAreRefusedByName)
{
    // maxIdListChars-1 zeros and a 1 make a list exactly at the limit; it passes and normalizes to
    // "1". One more character, 1100000, is refused.
    QString within(maxIdListChars - 1, QLatin1Char('0'));
    within += QLatin1Char('1');
    EXPECT_FALSE(idListSizeRefusal(within, QStringLiteral("ProductsStr")).has_value());
    EXPECT_EQ(normalizedIdList(within), std::optional<QString>(QStringLiteral("1")));
    EXPECT_EQ(idListSizeRefusal(within + QLatin1Char('1'), QStringLiteral("ProductsStr")),
              std::optional<QString>(QStringLiteral("ProductsStr is too long: 1100000 characters, at most 1099999 "
                                                    "(100000 ids) at a time. Send them in parts.")));
    // "1" plus maxIds-1 copies of ",2" gives exactly maxIds ids. Repeats are allowed and nothing
    // is removed, so the normalized size equals the input size. Adding ",3" makes 100001 ids.
    QString ids = QStringLiteral("1");
    for (int i = 1; i < maxIds; ++i)
        ids += QStringLiteral(",2");
    EXPECT_FALSE(idListSizeRefusal(ids, QStringLiteral("ProductsStr")).has_value());
    EXPECT_EQ(normalizedIdList(ids)->size(), ids.size());
    EXPECT_EQ(idListSizeRefusal(ids + QStringLiteral(",3"), QStringLiteral("ProductsStr")),
              std::optional<QString>(QStringLiteral("ProductsStr holds 100001 ids, at most 100000 at a time. "
                                                    "Send them in parts.")));
}

TEST(RemoteIdList, ListReplacesOnlyTheFirstPlaceholder)
{
    struct Case
    {
        const char *text;
        const char *out;  // nullptr: no place for the list
    };
    // "%sample%" also starts with "%s", but only the first placeholder is replaced. Other percent
    // signs, such as '100%', '%1' and '%%', stay as written. A text without "%s" gives no result.
    const Case cases[] = {
        {"where id in (%s)", "where id in (1,2)"},
        {"in (%s) and name like '%sample%'", "in (1,2) and name like '%sample%'"},
        {"like '100%' and id in (%s)", "like '100%' and id in (1,2)"},
        {"id in (%s) and x = '%1' and y = '%%'", "id in (1,2) and x = '%1' and y = '%%'"},
        {"where id = 1", nullptr},
        {"where pct like '%d%'", nullptr},
    };
    for (const Case &c : cases) {
        const auto got = formatActionSql(QString::fromLatin1(c.text), QStringLiteral("1,2"));
        if (c.out)
            EXPECT_EQ(got, std::optional<QString>(QString::fromLatin1(c.out))) << c.text;
        else
            EXPECT_FALSE(got.has_value()) << c.text;
    }
}

} // namespace
