#include "IdList.h"

#include <QStringList>

#include <limits>

namespace tw {

std::optional<QString> normalizedIdList(const QString &list)
{
    if (list.isEmpty())
        return std::nullopt;
    QStringList out;
    qint64 value = 0;
    bool inNumber = false;
    for (const QChar c : list) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            value = value * 10 + (c.unicode() - '0');
            if (value > std::numeric_limits<qint32>::max())
                return std::nullopt;
            inNumber = true;
        } else if (c == QLatin1Char(',') && inNumber) {
            out.append(QString::number(value));
            value = 0;
            inNumber = false;
        } else {
            return std::nullopt;
        }
    }
    if (!inNumber)
        return std::nullopt;
    out.append(QString::number(value));
    return out.join(QLatin1Char(','));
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
