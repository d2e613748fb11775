#pragma once

#include <QDateTime>
#include <QString>

namespace tw {

// The record of the last successful backup, kept in the server's settings under
// "7500": "7501" the date-time as 8 bytes of a little-endian double counting days
// since 30 December 1899 (local time), "7502" the full path.
class TPersistantDetails
{
public:
    explicit TPersistantDetails(QString settingsPath);

    // The setters throw EFileWriteError, and keep the file as it was, when it cannot
    // be written.
    void SetLastBackUpDateTime(const QDateTime &when);
    // 0 when missing or unreadable.
    double GetLastBackUpDateTime() const;
    void SetLastBackUpLocation(const QString &path);
    QString GetLastBackUpLocation() const;

    // The partial file of a backup being written, so that a start after a crash can
    // remove it; empty clears the record. A file that cannot take it is said once on
    // standard error; the caller goes on.
    void SetPartialBackUp(const QString &path);
    QString GetPartialBackUp() const;

    static double toDays(const QDateTime &when);
    // Invalid for 0 and for values that are no date.
    static QDateTime fromDays(double days);

private:
    QString m_settingsPath;
};

} // namespace tw
