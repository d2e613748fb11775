/*
 * Tests the QOR code. A valid code is three hyphen-separated groups of four symbols from a
 * 32-symbol alphabet, each symbol holding 5 bits, so one group holds a 20-bit word. Each word
 * carries a Luv component plus 238, with the whole part shifted up 10 bits and thousandths in the
 * low 10 bits. The words are scrambled by EncryptBitFields and StirBits and restored by their
 * inverses. IsValid also upper-cases the text and maps look-alike letters in place, and the
 * decoder accepts those typed forms.
 */
#include "ColorManager.h"
#include "ColorManagerException.h"
#include "LuvModel.h"
#include "QORColorModel.h"

#include "ColourTestUtil.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

// Codes here always use the gamma-corrected chain.
QString codeOf(TColor c)
{
    QString code;
    TColorManager::TColortoQOR(c, code, true);
    return code;
}

// Results are discarded; this only drives the decoder into its exceptions.
void decode(const QString &code)
{
    double L, u, v;
    TQORColorModel::ToLuv(code, L, u, v);
}

// Codes stored in documents and databases: the tables may never change.
TEST(QORColorModel, GoldenCodes)
{
    struct Row
    {
        TColor color;
        const char *code;
    };
    // Fixed expected strings compared verbatim. Any change to the alphabet, the bit scramble or
    // the rounding shows up here.
    const Row rows[] = {
        {TColor::fromRgb(0, 0, 0), "5RD2-AQY8-M5GT"},       {TColor::fromRgb(255, 255, 255), "W562-NBQE-6A5J"},
        {TColor::fromRgb(255, 0, 0), "723E-3KMN-C7N0"},     {TColor::fromRgb(0, 255, 0), "9DF3-B7T0-8L2H"},
        {TColor::fromRgb(0, 0, 255), "WRX2-WXLW-8AUX"},     {TColor::fromRgb(10, 10, 10), "XCK2-3HJE-EAJP"},
        {TColor::fromRgb(0x80, 0x40, 0xC0), "B8XD-H507-DLWY"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(codeOf(row.color), QString::fromLatin1(row.code)) << std::hex << row.color.value();
    QString code;
    // The two extreme Luv corners fix the codes for every field at its minimum and its maximum.
    TColorManager::LuvtoQOR(-238, -238, -238, code);
    EXPECT_EQ(code, QStringLiteral("WWYD-C4U5-MHGR"));
    TColorManager::LuvtoQOR(785, 785, 785, code);
    EXPECT_EQ(code, QStringLiteral("C3DJ-AXY8-PN5T"));
}

TEST(QORColorModel, AlphabetHasThirtyTwoDistinctSymbolsWithoutLookAlikes)
{
    std::set<char16_t> symbols;
    // Every 5-bit pattern must map to a digit or an upper-case letter and back, and the set check
    // below proves that no symbol repeats.
    for (int k = 0; k < 32; ++k) {
        const QChar c = TQORColorModel::QORDigitFromBitPattern(k);
        EXPECT_TRUE(c.isDigit() || (c >= u'A' && c <= u'Z')) << k;
        EXPECT_EQ(TQORColorModel::BitPatternFromQORDigit(c), k);
        symbols.insert(c.unicode());
    }
    EXPECT_EQ(symbols.size(), 32u);
    for (const char16_t letter : {u'O', u'I', u'S', u'Z'})
        EXPECT_EQ(symbols.count(letter), 0u);
}

TEST(QORColorModel, DigitErrors)
{
    expectColorError([] { TQORColorModel::QORDigitFromBitPattern(32); },
                     QStringLiteral("32 is not within the valid range of a QOR digit (0-31)"));
    expectColorError([] { TQORColorModel::QORDigitFromBitPattern(-1); },
                     QStringLiteral("-1 is not within the valid range of a QOR digit (0-31)"));
    // BitPatternFromQORDigit itself does no folding: a look-alike "O" and a lower-case "a" both
    // raise here. Case and look-alike mapping happen in IsValid, IsDigitValid and ToLuv.
    for (const char16_t c : {u'O', u'a', u'-', u' ', u'\u00e9'})
        expectColorError([c] { TQORColorModel::BitPatternFromQORDigit(QChar(c)); },
                         QStringLiteral("BitPatternFromQORDigit: Not a valid QOR digit"));
}

TEST(QORColorModel, LowerCaseAndLookAlikesDecodeAsTheCanonicalCode)
{
    const QString canonical = QStringLiteral("B8XD-H507-DLWY");
    double L0, u0, v0;
    TQORColorModel::ToLuv(canonical, L0, u0, v0);
    // Lower case, "O" for 0 and "S" for 5 must all decode to the same Luv as the canonical code.
    for (const QString &typed : {QStringLiteral("b8xd-h507-dlwy"), QStringLiteral("B8XD-H5O7-DLWY"),
                                 QStringLiteral("b8xd-h5o7-dlwy"), QStringLiteral("B8XD-HSo7-DLWY")}) {
        double L, u, v;
        TQORColorModel::ToLuv(typed, L, u, v);
        EXPECT_EQ(L, L0) << typed.toStdString();
        EXPECT_EQ(u, u0) << typed.toStdString();
        EXPECT_EQ(v, v0) << typed.toStdString();
        // IsValid takes the text by reference and rewrites it to the canonical form.
        QString text = typed;
        EXPECT_TRUE(TQORColorModel::IsValid(text));
        EXPECT_EQ(text, canonical);
    }
    QString digits = QStringLiteral("oisz");
    QChar c = digits.at(0);
    // IsDigitValid also rewrites its character in place: "o" becomes "0" and "z" becomes "2".
    EXPECT_TRUE(TQORColorModel::IsDigitValid(c));
    EXPECT_EQ(c, QChar(u'0'));
    c = u'z';
    EXPECT_TRUE(TQORColorModel::IsDigitValid(c));
    EXPECT_EQ(c, QChar(u'2'));
}

TEST(QORColorModel, IsValidNormalisesUpToTheFirstInvalidCharacter)
{
    QString text = QStringLiteral("b8xd-h5!o-dlwy");
    EXPECT_FALSE(TQORColorModel::IsValid(text));
    // Characters before "!" are upper-cased, while the "o" after it and the last group are left as
    // typed.
    EXPECT_EQ(text, QStringLiteral("B8XD-H5!o-dlwy"));
    // An invalid letter is still upper-cased when written back.
    text = QStringLiteral("b8xd-h5ou-dlwy");
    EXPECT_TRUE(TQORColorModel::IsValid(text));
    text = QStringLiteral("b8xd-h5wu-dlwy");
    EXPECT_TRUE(TQORColorModel::IsValid(text));
}

TEST(QORColorModel, MalformedTextsAreInvalidCodes)
{
    // The texts are too short, too long, contain a space, have a misplaced hyphen, are empty, or
    // put both hyphens at the end.
    const QString texts[] = {
        QStringLiteral("B8XD-H507-DLW"),   QStringLiteral("B8XD-H507-DLWYY"), QStringLiteral("B8XD-H5 7-DLWY"),
        QStringLiteral("B8X-DH507-DLWY"),  QStringLiteral(""),                QStringLiteral("B8XDH507DLWY--"),
    };
    for (const QString &text : texts) {
        QString copy = text;
        EXPECT_FALSE(TQORColorModel::IsValid(copy)) << text.toStdString();
        // The expected message is built from copy after IsValid has rewritten it, because the
        // decoder reports the text in that normalised form.
        expectColorError<EInvalidQORCode>([&] { decode(text); }, QStringLiteral(": %1 is an invalid QOR code").arg(copy));
    }
    // The message shows the text as normalised.
    expectColorError<EInvalidQORCode>([] { decode(QStringLiteral("b8xd-h5 7-dlwy")); },
                                      QStringLiteral(": B8XD-H5 7-dlwy is an invalid QOR code"));
}

TEST(QORColorModel, AThirdHyphenPassesIsValidButDoesNotDecode)
{
    QString text = QStringLiteral("B8XD-H5-7-DLWY");
    EXPECT_TRUE(TQORColorModel::IsValid(text));
    expectColorError([&] { decode(text); }, QStringLiteral("BitPatternFromQORDigit: Not a valid QOR digit"));
}

// Builds a code from three words with no scrambling of its own, taking the lowest 5 bits of each
// word as its first symbol. Callers run EncryptBitFields first so that ToLuv's unscrambling
// recovers the words.
QString symbolsOf(std::uint32_t words[3])
{
    QString text;
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            text += u'-';
        for (int j = 0; j < 4; ++j)
            text += TQORColorModel::QORDigitFromBitPattern(static_cast<int>((words[i] >> (5 * j)) & 31u));
    }
    return text;
}

// The fraction field holds up to 1023 thousandths, so symbols no encoder wrote may
// decode above 785.
TEST(QORColorModel, ForeignSymbolsDecodeOrRaiseOnTheRange)
{
    // Decoded worked values: L = 1023 - 238 + 1023 / 1000 = 786.023, which is out of range. u is
    // 238 - 238 = 0, and v = 0 + 1000 / 1000 = 1.
    std::uint32_t words[3] = {1023u * 1024u + 1023u, 238u * 1024u, 238u * 1024u + 1000u};
    TQORColorModel::EncryptBitFields(words);
    expectColorError([&] { decode(symbolsOf(words)); }, QStringLiteral("Invalid Luv value(s) L:786.02 u:0.00 v:1.00"));

    // 500 - 238 + 1010 / 1000 gives L = 263.01, inside the range. A zero word decodes to the lower
    // limit, -238.
    std::uint32_t inRange[3] = {500u * 1024u + 1010u, 238u * 1024u, 0};
    TQORColorModel::EncryptBitFields(inRange);
    double L, u, v;
    TQORColorModel::ToLuv(symbolsOf(inRange), L, u, v);
    EXPECT_NEAR(L, 263.01, 1e-9);
    EXPECT_EQ(u, 0.0);
    EXPECT_EQ(v, -238.0);
}

TEST(QORColorModel, BinaryTexts)
{
    // Dec2Bin writes no leading zeros, and 0 still gives "0". Bin2Dec reads the empty text as 0
    // and rejects a digit other than 0 or 1, and 32 ones, with one message.
    EXPECT_EQ(TQORColorModel::Dec2Bin(0), QStringLiteral("0"));
    EXPECT_EQ(TQORColorModel::Dec2Bin(5), QStringLiteral("101"));
    EXPECT_EQ(TQORColorModel::Dec2Bin(0xFFFFF), QString(20, u'1'));
    EXPECT_EQ(TQORColorModel::Bin2Dec(QStringLiteral("00101")), 5);
    EXPECT_EQ(TQORColorModel::Bin2Dec(QStringLiteral("")), 0);
    expectColorError([] { TQORColorModel::Bin2Dec(QStringLiteral("0120")); }, QStringLiteral("Not a valid binary string"));
    expectColorError([] { TQORColorModel::Bin2Dec(QString(32, u'1')); }, QStringLiteral("Not a valid binary string"));
}

TEST(QORColorModel, PermutationTextLengthErrors)
{
    // diffuseString reports 60 minus the length as missing characters. For 59 characters that is
    // 1, while ReFuseString uses its own message.
    const QString short59(59, u'0');
    expectColorError([&] { QString t = short59; TQORColorModel::diffuseString(t); },
                     short59 + QStringLiteral(" is not a valid binary string - missing 1 characters"));
    expectColorError([&] { QString t = short59; TQORColorModel::ReFuseString(t); },
                     QStringLiteral("ReFuseString - Not a valid binary string: ") + short59);
    // A word wider than 20 bits makes a 61-character text.
    std::uint32_t words[3] = {1u << 20, 0, 0};
    // A 21-bit word gives a 61-character text, so the missing count comes out as 60 - 61 = -1.
    expectColorError([&] { TQORColorModel::StirBits(words); },
                     QStringLiteral("1") + QString(60, u'0') + QStringLiteral(" is not a valid binary string - missing -1 characters"));
}

// Each word becomes exactly 20 binary digits, padded on the left with zeros, so three words always
// make 60 characters.
QString textOf(const std::uint32_t words[3])
{
    QString text;
    for (int i = 0; i < 3; ++i)
        text += TQORColorModel::Dec2Bin(words[i]).rightJustified(20, u'0');
    return text;
}

// StirBits works on the words directly; it must move every bit exactly where the text
// permutation does, and UnStirBits and ReFuseString must undo them.
TEST(QORColorModel, WordPermutationMatchesTheTextPermutation)
{
    // A fixed seed keeps the 2000 cases the same on every run.
    std::mt19937 random(20260214);
    std::uniform_int_distribution<std::uint32_t> word(0, 0xFFFFF);
    for (int n = 0; n < 2000; ++n) {
        std::uint32_t words[3] = {word(random), word(random), word(random)};
        // The first 60 cases each set a single bit, from the top bit of word 0 down to the bottom
        // bit of word 2. For example, n = 25 sets bit 14 of word 1.
        if (n < 60) { // each single bit once
            words[0] = words[1] = words[2] = 0;
            words[n / 20] = 1u << (19 - n % 20);
        }
        const std::uint32_t original[3] = {words[0], words[1], words[2]};
        QString text = textOf(words);
        TQORColorModel::diffuseString(text);
        TQORColorModel::StirBits(words);
        // ASSERT stops this case at the first mismatch, since the undo checks below would only
        // repeat the failure.
        ASSERT_EQ(textOf(words), text) << n;
        TQORColorModel::ReFuseString(text);
        EXPECT_EQ(text, textOf(original));
        TQORColorModel::UnStirBits(words);
        EXPECT_EQ(textOf(words), textOf(original));

        // The full scramble must keep every word within 20 bits and be undone exactly by
        // DecryptBitFields.
        std::uint32_t scrambled[3] = {original[0], original[1], original[2]};
        TQORColorModel::EncryptBitFields(scrambled);
        for (const std::uint32_t w : scrambled)
            EXPECT_LE(w, 0xFFFFFu);
        TQORColorModel::DecryptBitFields(scrambled);
        EXPECT_EQ(textOf(scrambled), textOf(original));
    }
}

// Obfuscation: the three words do not simply show through the code.
TEST(QORColorModel, NeighbouringColoursHaveUnrelatedCodes)
{
    const QString a = codeOf(TColor::fromRgb(100, 100, 100));
    const QString b = codeOf(TColor::fromRgb(101, 100, 100));
    int same = 0;
    // Counts the positions, hyphens included, where the two 14-character codes hold the same
    // character. Colours one step apart in red must match in fewer than 8 of them.
    for (int i = 0; i < 14; ++i)
        same += a.at(i) == b.at(i) ? 1 : 0;
    EXPECT_LT(same, 8) << a.toStdString() << " " << b.toStdString();
}

} // namespace
