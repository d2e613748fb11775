/*
 * Checks and rewrites a client's comma-separated id list before it is pasted into a stored query.
 * normalizedIdList parses the list in one pass, dropping leading zeros and refusing empty ids,
 * other characters and values above the qint32 maximum. idListSizeRefusal bounds a list's length
 * and count of ids. formatActionSql splices a list into the first "%s" of a query text.
 */
#include "IdList.h"

#include <QStringList>

#include <limits>

namespace tw {

std::optional<QString> normalizedIdList(const QString &list)
{
    if (list.isEmpty())
        return std::nullopt;
    // Each id is copied without its leading zeros: one pass, no string per id.
    QString out;
    out.reserve(list.size());
    qint64 value = 0;
    bool inNumber = false;
    for (const QChar c : list) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            value = value * 10 + (c.unicode() - '0');
            // The bound is checked after every digit, so value stays far inside qint64:
            // "2147483648" is refused at its last digit.
            if (value > std::numeric_limits<qint32>::max())
                return std::nullopt;
            // Zeros before the first nonzero digit are skipped: "007" appends only "7". An id of
            // only zeros writes nothing here and gets its single "0" at the comma or the end.
            if (value != 0)
                out.append(c);
            inNumber = true;
        } else if (c == QLatin1Char(',') && inNumber) {
            if (value == 0)
                out.append(QLatin1Char('0'));
            out.append(QLatin1Char(','));
            value = 0;
            inNumber = false;
        } else {
            return std::nullopt;
        }
    }
    // A trailing comma leaves inNumber false, so "1,2," is refused.
    if (!inNumber)
        return std::nullopt;
    if (value == 0)
        out.append(QLatin1Char('0'));
    return out;
}

std::optional<QString> idListSizeRefusal(const QString &list, const QString &name)
{
    if (list.size() > maxIdListChars)
        return QStringLiteral("%1 is too long: %2 characters, at most %3 (%4 ids) at a time. Send them in parts.")
            .arg(name)
            .arg(list.size())
            .arg(maxIdListChars)
            .arg(maxIds);
    qsizetype ids = 0;
    bool inNumber = false;
    for (const QChar c : list) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        // An id is counted at each digit that follows a non-digit, so "12,345" counts 2.
        if (digit && !inNumber)
            ++ids;
        inNumber = digit;
    }
    if (ids > maxIds)
        return QStringLiteral("%1 holds %2 ids, at most %3 at a time. Send them in parts.").arg(name).arg(ids).arg(maxIds);
    return std::nullopt;
}

std::optional<QString> formatActionSql(const QString &text, const QString &list)
{
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at < 0)
        return std::nullopt;
    QString out = text;
    out.replace(at, 2, list);
    return out;
}

} // namespace tw
