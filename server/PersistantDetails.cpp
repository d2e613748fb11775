#include "PersistantDetails.h"

#include "CheckedNumeric.h"
#include "SafeFileWriter.h"
#include "SettingsFile.h"

#include <QSettings>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace tw {

namespace {
const QString dateKey = QStringLiteral("7500/7501");
const QString pathKey = QStringLiteral("7500/7502");
const QString partialKey = QStringLiteral("Maintenance/PartialBackUp");
const QDate epoch(1899, 12, 30);
constexpr double msPerDay = 86400000.0;

// The value of `key` in the settings file; nothing when the file cannot be read (said
// once on standard error).
QVariant storedValue(const QString &path, const QString &key)
{
    QString reason;
    const std::unique_ptr<QSettings> settings = openSettingsFile(path, &reason);
    if (!settings) {
        markUnread(path, unreadSettingsNotice(path, reason));
        return {};
    }
    return settings->value(key);
}
} // namespace

TPersistantDetails::TPersistantDetails(QString settingsPath)
    : m_settingsPath(std::move(settingsPath))
{
}

double TPersistantDetails::toDays(const QDateTime &when)
{
    const QDateTime local = when.toLocalTime();
    return double(epoch.daysTo(local.date())) + local.time().msecsSinceStartOfDay() / msPerDay;
}

QDateTime TPersistantDetails::fromDays(double days)
{
    if (!std::isfinite(days) || days <= 0)
        return {};
    const auto whole = checkedTrunc<qint32>(days);
    const auto ms = checkedRound<qint64>((days - std::floor(days)) * msPerDay);
    if (!whole || !ms)
        return {};
    // Date and clock reading, not an elapsed span: a day with a daylight-saving
    // change has no 24 even hours.
    const qint64 extraDays = *ms / qint64(msPerDay);
    const int msOfDay = int(*ms % qint64(msPerDay));
    return QDateTime(epoch.addDays(*whole + extraDays), QTime::fromMSecsSinceStartOfDay(msOfDay));
}

void TPersistantDetails::SetLastBackUpDateTime(const QDateTime &when)
{
    const double days = toDays(when);
    quint64 bits = 0;
    std::memcpy(&bits, &days, sizeof bits);
    QByteArray bytes(8, '\0');
    qToLittleEndian(bits, bytes.data());
    updateIniFile(m_settingsPath, [&](QSettings &settings) { settings.setValue(dateKey, bytes); });
}

double TPersistantDetails::GetLastBackUpDateTime() const
{
    const QByteArray bytes = storedValue(m_settingsPath, dateKey).toByteArray();
    if (bytes.size() != 8)
        return 0;
    const quint64 bits = qFromLittleEndian<quint64>(bytes.constData());
    double days = 0;
    std::memcpy(&days, &bits, sizeof days);
    return std::isfinite(days) ? days : 0;
}

void TPersistantDetails::SetLastBackUpLocation(const QString &path)
{
    updateIniFile(m_settingsPath, [&](QSettings &settings) { settings.setValue(pathKey, path); });
}

QString TPersistantDetails::GetLastBackUpLocation() const
{
    return storedValue(m_settingsPath, pathKey).toString();
}

void TPersistantDetails::SetPartialBackUp(const QString &path)
{
    if (GetPartialBackUp() == path)
        return;
    // Into the file as it is now, read whole: QSettings' own write puts back what it
    // read, which is nothing when the read failed. The record only helps a later start
    // clean up, so a file that cannot take it is said once and the work goes on.
    try {
        updateIniFile(m_settingsPath, [&](QSettings &settings) {
            if (path.isEmpty())
                settings.remove(partialKey);
            else
                settings.setValue(partialKey, path);
        });
    } catch (const EFileWriteError &e) {
        noticeOnce(QStringLiteral("unsaved:") + m_settingsPath, unsavedSettingsNotice(m_settingsPath, e.reason()));
    }
}

QString TPersistantDetails::GetPartialBackUp() const
{
    return storedValue(m_settingsPath, partialKey).toString();
}

} // namespace tw
