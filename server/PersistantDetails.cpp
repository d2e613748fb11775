#include "PersistantDetails.h"

#include "CheckedNumeric.h"
#include "SafeFileWriter.h"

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
    const QSettings settings(m_settingsPath, QSettings::IniFormat);
    const QByteArray bytes = settings.value(dateKey).toByteArray();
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
    const QSettings settings(m_settingsPath, QSettings::IniFormat);
    return settings.value(pathKey).toString();
}

void TPersistantDetails::SetPartialBackUp(const QString &path)
{
    QSettings settings(m_settingsPath, QSettings::IniFormat);
    if (path.isEmpty())
        settings.remove(partialKey);
    else
        settings.setValue(partialKey, path);
    settings.sync();
}

QString TPersistantDetails::GetPartialBackUp() const
{
    const QSettings settings(m_settingsPath, QSettings::IniFormat);
    return settings.value(partialKey).toString();
}

} // namespace tw
