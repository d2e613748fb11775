#include "QORColorModel.h"

#include "ColorManagerException.h"
#include "LuvModel.h"

#include <array>
#include <climits>
#include <cstdint>

// The scrambling below is obfuscation, not secrecy: it hides the L*u*v* numbers from a
// casual reader and gives neighbouring colours unrelated codes, but anyone with this file
// decodes every code. The tables are fixed for good: every code that was ever stored,
// printed or downloaded depends on them.
namespace {

constexpr int KeyCount = 21;
// At most 20 significant bits each, so the words stay within 20 bits.
constexpr std::uint32_t Keys[KeyCount] = {
    0xE1547, 0xD72DD, 0xBE7F7, 0x09A5D, 0x476F9, 0xCC0EC, 0x83576, 0x4CF33, 0xC07AC, 0x53E06, 0x49CDA,
    0x9FECE, 0x6A8D8, 0x9BB74, 0x4EDDA, 0xD64E4, 0x91726, 0x8825F, 0x4FCAA, 0x571A0, 0xCC67F};

constexpr int BitCount = 60;
constexpr int WordBits = 20;
constexpr std::uint32_t WordMask = (1u << WordBits) - 1;
// 1-based positions in the 60-character binary text of the three words.
constexpr int Permutation[BitCount] = {
    21, 60, 56, 10, 38, 52, 53, 26, 57, 6, 15, 36, 31, 9, 45, 4, 30, 42, 20, 19,
    54, 17, 49, 33, 7, 5, 50, 59, 51, 2, 1, 28, 34, 39, 40, 18, 8, 14, 58, 32,
    11, 25, 16, 29, 12, 41, 48, 22, 47, 24, 44, 46, 3, 23, 13, 55, 37, 27, 35, 43};
constexpr int Rounds = 5;

// Digits and upper-case letters without O, I, S and Z; symbol k stands for the value k.
constexpr char16_t Alphabet[33] = u"C6UDAYM4HV8EFB795XN2WQ0PRTG3LJK1";
// Letters a person may type for the digit they resemble.
constexpr char16_t LookAlikes[4][2] = {{u'O', u'0'}, {u'I', u'1'}, {u'S', u'5'}, {u'Z', u'2'}};

// The XOR of every key that one pass of EncryptBitFields applies to a word: pass 1 uses
// K[(i + w) mod 21], pass 2 K[(2i + w) mod 21] for i = 0..31 and word w.
constexpr std::uint32_t passKey(int word, int stride)
{
    std::uint32_t k = 0;
    for (int i = 0; i < 32; ++i)
        k ^= Keys[(stride * i + word) % KeyCount];
    return k;
}
constexpr std::uint32_t FirstPass[3] = {passKey(0, 1), passKey(1, 1), passKey(2, 1)};
constexpr std::uint32_t SecondPass[3] = {passKey(0, 2), passKey(1, 2), passKey(2, 2)};

// The five rounds of diffuseString folded into one move of each text position, applied
// to the 60 bits of the three words held as w0 << 40 | w1 << 20 | w2 (text position k
// is bit 60 - k). One table per input byte answers the output bits of that byte.
using ByteTables = std::array<std::array<std::uint64_t, 256>, 8>;

constexpr ByteTables buildStirTables(bool forward)
{
    // Source position (1-based) of each output position after all rounds.
    std::array<int, BitCount + 1> source{};
    for (int j = 1; j <= BitCount; ++j) {
        int k = j;
        for (int r = 0; r < Rounds; ++r)
            k = Permutation[k - 1];
        source[j] = k;
    }
    // Output position of each input position.
    std::array<int, BitCount + 1> target{};
    for (int j = 1; j <= BitCount; ++j) {
        if (forward)
            target[source[j]] = j;
        else
            target[j] = source[j];
    }
    ByteTables tables{};
    for (int byte = 0; byte < 8; ++byte) {
        for (int value = 0; value < 256; ++value) {
            std::uint64_t out = 0;
            for (int b = 0; b < 8; ++b) {
                const int inBit = byte * 8 + b;
                if ((value >> b & 1) == 0 || inBit >= BitCount)
                    continue;
                out |= std::uint64_t{1} << (BitCount - target[BitCount - inBit]);
            }
            tables[byte][value] = out;
        }
    }
    return tables;
}

constexpr ByteTables StirTables = buildStirTables(true);
constexpr ByteTables UnStirTables = buildStirTables(false);

void permuteWords(std::uint32_t words[3], const ByteTables &tables)
{
    const std::uint64_t in = std::uint64_t{words[0]} << 40 | std::uint64_t{words[1]} << 20 | words[2];
    std::uint64_t out = 0;
    for (int byte = 0; byte < 8; ++byte)
        out |= tables[byte][(in >> (8 * byte)) & 0xFF];
    words[0] = static_cast<std::uint32_t>(out >> 40) & WordMask;
    words[1] = static_cast<std::uint32_t>(out >> 20) & WordMask;
    words[2] = static_cast<std::uint32_t>(out) & WordMask;
}

// The text route: 20 binary digits per word, permuted as text, read back. Words wider
// than 20 bits make a text of the wrong length, which the permutation refuses.
template <typename Permute>
void permuteAsText(std::uint32_t words[3], Permute permute)
{
    QString text;
    for (int i = 0; i < 3; ++i)
        text += TQORColorModel::Dec2Bin(words[i]).rightJustified(WordBits, u'0');
    permute(text);
    for (int i = 0; i < 3; ++i)
        words[i] = static_cast<std::uint32_t>(TQORColorModel::Bin2Dec(text.mid(i * WordBits, WordBits)));
}

bool fitsInWords(const std::uint32_t words[3])
{
    return words[0] <= WordMask && words[1] <= WordMask && words[2] <= WordMask;
}

// Value of each ASCII symbol, -1 for the rest.
constexpr std::array<int, 128> buildSymbolValues()
{
    std::array<int, 128> values{};
    for (int &v : values)
        v = -1;
    for (int k = 0; k < 32; ++k)
        values[Alphabet[k]] = k;
    return values;
}
constexpr std::array<int, 128> SymbolValues = buildSymbolValues();

constexpr qsizetype CodeLength = 14;

// Upper case (ASCII only: no other letter has an upper case that is a symbol), then a
// look-alike letter becomes its digit. A hyphen is valid anywhere here.
bool normalizeDigit(char16_t &c)
{
    if (c >= u'a' && c <= u'z')
        c = static_cast<char16_t>(c - u'a' + u'A');
    if (c == u'-')
        return true;
    for (const auto &pair : LookAlikes) {
        if (c == pair[0])
            c = pair[1];
    }
    return c < 128 && SymbolValues[c] >= 0;
}

// The validity test on a copy: `out` receives the normalised characters up to and
// including the first invalid one, `written` their count.
bool normalizeCode(const QString &text, char16_t out[CodeLength], qsizetype &written)
{
    written = 0;
    if (text.size() != CodeLength || text.at(4) != u'-' || text.at(9) != u'-')
        return false;
    for (qsizetype i = 0; i < CodeLength; ++i) {
        char16_t c = text.at(i).unicode();
        const bool valid = normalizeDigit(c);
        out[written++] = c;
        if (!valid)
            return false;
    }
    return true;
}

} // namespace

int TQORColorModel::BitPatternFromQORDigit(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= 128 || SymbolValues[c] < 0)
        throw EColorManagerException(QString::fromLatin1(ColorMessages::EX_NOT_A_QOR_DIGIT));
    return SymbolValues[c];
}

QChar TQORColorModel::QORDigitFromBitPattern(int value)
{
    if (value < 0 || value > 31)
        throw EColorManagerException(fillMessage(ColorMessages::EX_QOR_DIGIT_RANGE, {QString::number(value)}));
    return QChar(Alphabet[value]);
}

void TQORColorModel::EncryptBitFields(std::uint32_t words[3])
{
    for (int i = 0; i < 3; ++i)
        words[i] ^= FirstPass[i];
    StirBits(words);
    for (int i = 0; i < 3; ++i)
        words[i] ^= SecondPass[i];
}

void TQORColorModel::DecryptBitFields(std::uint32_t words[3])
{
    for (int i = 0; i < 3; ++i)
        words[i] ^= SecondPass[i];
    UnStirBits(words);
    for (int i = 0; i < 3; ++i)
        words[i] ^= FirstPass[i];
}

void TQORColorModel::StirBits(std::uint32_t words[3])
{
    if (fitsInWords(words))
        permuteWords(words, StirTables);
    else
        permuteAsText(words, diffuseString);
}

void TQORColorModel::UnStirBits(std::uint32_t words[3])
{
    if (fitsInWords(words))
        permuteWords(words, UnStirTables);
    else
        permuteAsText(words, ReFuseString);
}

void TQORColorModel::diffuseString(QString &text)
{
    if (text.size() != BitCount)
        throw EColorManagerException(
            fillMessage(ColorMessages::EX_BINARY_LENGTH, {text, QString::number(BitCount - text.size())}));
    for (int r = 0; r < Rounds; ++r) {
        const QString old = text;
        for (int j = 0; j < BitCount; ++j)
            text[j] = old[Permutation[j] - 1];
    }
}

void TQORColorModel::ReFuseString(QString &text)
{
    if (text.size() != BitCount)
        throw EColorManagerException(QString::fromLatin1(ColorMessages::EX_REFUSE_NOT_BINARY) + text);
    for (int r = 0; r < Rounds; ++r) {
        const QString old = text;
        for (int j = 0; j < BitCount; ++j)
            text[Permutation[j] - 1] = old[j];
    }
}

QString TQORColorModel::Dec2Bin(std::uint32_t value)
{
    return QString::number(value, 2);
}

int TQORColorModel::Bin2Dec(const QString &text)
{
    std::int64_t value = 0;
    for (const QChar c : text) {
        if (c != u'0' && c != u'1')
            throw EColorManagerException(QString::fromLatin1(ColorMessages::EX_NOT_BINARY));
        value = value * 2 + (c == u'1' ? 1 : 0);
        // More digits than an int holds: not a text this code ever writes.
        if (value > INT_MAX)
            throw EColorManagerException(QString::fromLatin1(ColorMessages::EX_NOT_BINARY));
    }
    return static_cast<int>(value);
}

bool TQORColorModel::IsDigitValid(QChar &ch)
{
    char16_t c = ch.unicode();
    const bool valid = normalizeDigit(c);
    ch = QChar(c);
    return valid;
}

bool TQORColorModel::IsValid(QString &text)
{
    char16_t normalized[CodeLength];
    qsizetype written = 0;
    const bool valid = normalizeCode(text, normalized, written);
    // Write back only what changed: a canonical code stays shared and unallocated.
    for (qsizetype i = 0; i < written; ++i) {
        if (text.at(i).unicode() != normalized[i])
            text[i] = QChar(normalized[i]);
    }
    return valid;
}

void TQORColorModel::ToLuv(QString text, double &L, double &u, double &v)
{
    char16_t chars[CodeLength];
    qsizetype written = 0;
    if (!normalizeCode(text, chars, written)) {
        IsValid(text);
        throw EInvalidQORCode(fillMessage(ColorMessages::EX_INVALID_QOR_12_CODE, {text}));
    }
    // The twelve symbols without the hyphens; a third hyphen leaves one missing.
    char16_t symbols[12];
    int count = 0;
    for (const char16_t c : chars) {
        if (c != u'-')
            symbols[count++] = c;
    }
    std::uint32_t words[3];
    for (int i = 0; i < 3; ++i) {
        std::uint32_t word = 0;
        for (int p = 0; p < 4; ++p) {
            const int at = 4 * i + p;
            if (at >= count)
                throw EColorManagerException(QString::fromLatin1(ColorMessages::EX_NOT_A_QOR_DIGIT));
            word |= static_cast<std::uint32_t>(BitPatternFromQORDigit(QChar(symbols[at]))) << (5 * p);
        }
        words[i] = word;
    }
    DecryptBitFields(words);
    double values[3];
    for (int i = 0; i < 3; ++i)
        values[i] = static_cast<double>((words[i] >> 10) & 1023u) + static_cast<double>(words[i] & 1023u) / 1000.0;
    TLuvModel::NormalizeToSigned(values[0], values[1], values[2]);
    L = values[0];
    u = values[1];
    v = values[2];
}
