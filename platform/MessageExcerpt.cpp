/*
 * Keeps the first most−1 characters and adds an ellipsis: with most 40, a 50-character text
 * becomes 39 plus one.
 */
#include "MessageExcerpt.h"

#include <algorithm>

QString messageExcerpt(const QString &text, qsizetype most)
{
    if (text.size() <= most)
        return text;
    qsizetype cut = std::max<qsizetype>(most - 1, 0);
    // Never half of a surrogate pair.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}
