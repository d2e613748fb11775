/*
 * Parses a six-digit hexadecimal colour text into three 0..255 channels, two digits per channel,
 * red first, once IsValid has checked the length and every digit.
 */
#include "HTMLModel.h"

#include "ColorManagerException.h"

namespace {

// Answers a digit's value, upper and lower case alike, or -1 for any other character.
int hexValue(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

} // namespace

bool THTMLModel::IsValid(const QString &text)
{
    if (text.size() != 6)
        return false;
    for (const QChar c : text) {
        if (hexValue(c) < 0)
            return false;
    }
    return true;
}

void THTMLModel::ToRGB(const QString &text, int &R, int &G, int &B)
{
    if (!IsValid(text))
        throw EInvalidColorValue(fillMessage(ColorMessages::EX_INVALID_HTML_STRING, {text}));
    // Example: "1A2b3C" gives R 26, G 43, B 60.
    R = hexValue(text.at(0)) * 16 + hexValue(text.at(1));
    G = hexValue(text.at(2)) * 16 + hexValue(text.at(3));
    B = hexValue(text.at(4)) * 16 + hexValue(text.at(5));
}
