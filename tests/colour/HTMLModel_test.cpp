/*
 * Tests the HTML colour text: exactly six hex digits in either case with no "#", parsed as red,
 * green, blue. RGBtoHTML clamps each channel, rounds it and writes upper-case hex.
 */
#include "ColorManager.h"
#include "ColorManagerException.h"
#include "HTMLModel.h"

#include "ColourTestUtil.h"

#include <gtest/gtest.h>

namespace {

TEST(HTMLModel, IsValidTakesExactlySixHexDigitsInEitherCase)
{
    struct Row
    {
        const char *text;
        bool valid;
    };
    const Row rows[] = {
        {"FF0080", true}, {"ff00a0", true}, {"aBcDeF", true}, {"#FF0080", false}, {"FF00801", false},
        {"FF008", false}, {"", false}, {"FF00G0", false}, {"FF 080", false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(THTMLModel::IsValid(QString::fromLatin1(row.text)), row.valid) << row.text;
}

TEST(HTMLModel, ParsesRedGreenBlue)
{
    int r, g, b;
    TColorManager::HTMLtoRGB(QStringLiteral("ff0a80"), r, g, b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 10);
    EXPECT_EQ(b, 128);
}

TEST(HTMLModel, RefusesALeadingHash)
{
    int r, g, b;
    try {
        TColorManager::HTMLtoRGB(QStringLiteral("#FF0080"), r, g, b);
        FAIL() << "no exception";
    } catch (const EInvalidColorValue &e) {
        // The message quotes the rejected text unchanged, hash included.
        EXPECT_EQ(e.message(), QStringLiteral("#FF0080 is an invalid HTML string."));
    }
}

TEST(HTMLModel, RGBtoHTMLClampsRoundsAndWritesUpperCase)
{
    QString text;
    // 127.5 rounds up to 128, which is 0x80.
    TColorManager::RGBtoHTML(255, 0, 127.5, text);
    EXPECT_EQ(text, QStringLiteral("FF0080"));
    // 300 clamps to FF and -5 to 00, while 171.49 rounds down to 171, which is AB.
    TColorManager::RGBtoHTML(300, -5, 171.49, text);
    EXPECT_EQ(text, QStringLiteral("FF00AB"));
}

} // namespace
