/*
 * Builds the error texts of the colour operations: numbers in fixed notation with two decimals,
 * placeholders filled in order, and the shared not-a-colour-value throw.
 */
#include "ColorManagerException.h"

QString formatColorValue(double value)
{
    // QString::number ignores the locale; NaN and infinities come out as "nan" and "inf".
    return QString::number(value, 'f', 2);
}

QString fillMessage(const char *format, std::initializer_list<QString> values)
{
    const QString text = QString::fromLatin1(format);
    QString result;
    result.reserve(text.size() + 32);
    auto next = values.begin();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A '%' with no values left, at the end of the text, or before any other letter is copied
        // as is. For example, "%f%%" with one value gives "1.00%%".
        if (c == u'%' && i + 1 < text.size() && next != values.end()) {
            const QChar kind = text.at(i + 1);
            if (kind == u's' || kind == u'd' || kind == u'f') {
                result += *next++;
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}

void throwNotAColorValue(double value)
{
    throw EColorManagerException(fillMessage(ColorMessages::EX_NOT_A_COLOR_VALUE, {formatColorValue(value)}));
}
