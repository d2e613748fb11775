#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

// Date-times as the databases and the data packets keep them: wall-clock values
// without a zone. In memory they are QDateTime in Qt::UTC, only so that no zone
// rule is ever applied to them (and no zone lookup is paid for each one).
namespace tw {

QDateTime wallClock(QDate date, QTime time);
// The same clock reading with the zone dropped.
QDateTime toWallClock(const QDateTime &any);

// "yyyy-MM-ddTHH:mm:ss.zzz", or with a space and without milliseconds for the
// databases' "yyyy-MM-dd HH:mm:ss".
QString formatWallClock(const QDateTime &value);
QString formatStoredWallClock(const QDateTime &value);

// Reads "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss" or "yyyy-MM-ddTHH:mm:ss[.zzz]"; empty for
// anything else, including dates that do not exist.
std::optional<QDateTime> parseWallClock(QStringView text);

} // namespace tw
