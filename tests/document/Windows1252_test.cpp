/*
 * Tests encoding a QString to Windows-1252 bytes with a byte limit, and decoding those bytes back
 * to text.
 */
#include "Windows1252.h"

#include <gtest/gtest.h>

TEST(Windows1252, EncodesTheCodePageAndReplacesTheRest)
{
    struct Row { QString text; QByteArray bytes; };
    const Row rows[] = {
        {QStringLiteral("Wall 1"), "Wall 1"},
        {QString::fromUtf8("Café"), "Caf\xE9"},
        {QString::fromUtf8("€ – ‘x’ Ÿ"), "\x80 \x96 \x91x\x92 \x9F"},
        {QString::fromUtf8("Ω"), "?"},
        {QString::fromUtf8("a😀b"), "a?b"}, // one "?" per character, not per UTF-16 unit
    };
    for (const Row &row : rows) {
        EXPECT_EQ(tw::toWindows1252(row.text, 100), row.bytes) << row.text.toStdString();
        // Characters outside the code page become "?", so those rows are not decoded back, because
        // the original character is lost.
        if (!row.bytes.contains('?')) {
            EXPECT_EQ(tw::fromWindows1252(row.bytes), row.text);
        }
    }
}

TEST(Windows1252, CutsToTheFieldAndDecodesEveryByte)
{
    EXPECT_EQ(tw::toWindows1252(QString(40, QLatin1Char('x')), 30), QByteArray(30, 'x'));
    EXPECT_EQ(tw::toWindows1252(QString::fromUtf8("ééé"), 2), "\xE9\xE9");
    QByteArray all;
    for (int b = 1; b < 256; ++b)
        all.append(char(b));
    const QString decoded = tw::fromWindows1252(all);
    ASSERT_EQ(decoded.size(), 255);
    // The index is byte - 1, since the loop starts at byte 1.
    EXPECT_EQ(decoded.at(0x80 - 1), QChar(0x20AC));
    EXPECT_EQ(decoded.at(0x81 - 1), QChar(0x81)); // undefined bytes map to C1 controls
    // Encoding maps those C1 controls back to their bytes, so all 255 bytes survive the round
    // trip.
    EXPECT_EQ(tw::toWindows1252(decoded, 300), all);
}
