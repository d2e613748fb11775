#pragma once

#include <QChar>
#include <QString>

#include <cstdint>

// The QOR Code: twelve symbols in three hyphen-joined groups of four, carrying an
// L*u*v* colour to three decimals. Class operations only; the encoder is
// TLuvModel::ToQOR.
class TQORColorModel
{
public:
    TQORColorModel() = delete;

    // Decoder; the text is taken by value.
    static void ToLuv(QString text, double &L, double &u, double &v);
    // Upper-cases the text and replaces look-alike letters by their digits in place, up
    // to and including the first invalid character. A text that passes may still fail
    // to decode (a third hyphen, for one): callers that store a code decode it first.
    static bool IsValid(QString &text);
    static bool IsDigitValid(QChar &ch);

    // Symbol <-> 5-bit value.
    static int BitPatternFromQORDigit(QChar ch);
    static QChar QORDigitFromBitPattern(int value);

    // The scrambling of the three 20-bit words (L*, u*, v*).
    static void EncryptBitFields(std::uint32_t words[3]);
    static void DecryptBitFields(std::uint32_t words[3]);
    static void StirBits(std::uint32_t words[3]);
    static void UnStirBits(std::uint32_t words[3]);

    // The bit permutation on the 60-character text of the three words, and the binary
    // texts of one word (most significant digit first).
    static void diffuseString(QString &text);
    static void ReFuseString(QString &text);
    static QString Dec2Bin(std::uint32_t value);
    static int Bin2Dec(const QString &text);
};
