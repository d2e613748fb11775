/*
 * Keeps zone-less date-times as UTC QDateTime values and formats them by hand with fixed-width
 * fields. Parsing accepts only three fixed layouts: it checks each separator and digit field by
 * position before any QDate or QTime is made.
 */
#include "WallClock.h"

#include <cstdio>

namespace tw {

namespace {
// The number written in text[from, from + count) of ASCII digits, or -1.
int digits(QStringView text, qsizetype from, qsizetype count)
{
    int value = 0;
    // Callers ask for at most four digits, so the value stays below 10000.
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}
} // namespace

QDateTime wallClock(QDate date, QTime time)
{
    return QDateTime(date, time, Qt::UTC);
}

QDateTime toWallClock(const QDateTime &any)
{
    // Keeps the reading as the value shows it in its own zone: 14:00 at UTC+2 stays 14:00.
    return wallClock(any.date(), any.time());
}

QString formatWallClock(const QDateTime &value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", d.year(), d.month(), d.day(), t.hour(),
                  t.minute(), t.second(), t.msec());
    return QString::fromLatin1(buffer);
}

QString formatStoredWallClock(const QDateTime &value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), t.hour(),
                  t.minute(), t.second());
    return QString::fromLatin1(buffer);
}

std::optional<QDateTime> parseWallClock(QStringView text)
{
    const qsizetype n = text.size();
    // Lengths 10, 19 and 23 are a date, a date with seconds and one with milliseconds; any other
    // length fails here, which keeps every at() below in range.
    if (n != 10 && n != 19 && n != 23)
        return std::nullopt;
    if (text.at(4) != u'-' || text.at(7) != u'-')
        return std::nullopt;
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    // year < 1 refuses year 0 as well as non-digits; a month or day of 0 is left to QDate, which
    // refuses it.
    if (year < 1 || month < 0 || day < 0)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    if (n == 10)
        return wallClock(date, QTime(0, 0));
    if ((text.at(10) != u' ' && text.at(10) != u'T') || text.at(13) != u':' || text.at(16) != u':')
        return std::nullopt;
    int ms = 0;
    if (n == 23) {
        if (text.at(19) != u'.')
            return std::nullopt;
        ms = digits(text, 20, 3);
    }
    const int h = digits(text, 11, 2), m = digits(text, 14, 2), s = digits(text, 17, 2);
    if (h < 0 || m < 0 || s < 0 || ms < 0 || !QTime::isValid(h, m, s, ms))
        return std::nullopt;
    return wallClock(date, QTime(h, m, s, ms));
}

} // namespace tw
