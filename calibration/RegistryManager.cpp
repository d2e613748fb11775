/*
 * Keeps the accepted gamma ramp and a floating date in an INI settings file. Each ramp word is
 * stored under its index as key, inside the ramp group. Reads use FRegistry, a snapshot loaded
 * when the manager is made. Writes go through Update, which rewrites the file with
 * tw::updateIniFile and then reloads the snapshot so that later reads see the new values. When the
 * file cannot be opened, reads use an empty in-memory store and the user is notified.
 */
#include "RegistryManager.h"

#include "GammaRamp.h"
#include "SafeFileWriter.h"
#include "SettingsFile.h"

#include <QDateTime>
#include <QSettings>
#include <QVariant>

#include <cmath>
#include <optional>

namespace {

// A value read back from the file is text; one written in this process may still be the
// number itself. Anything else (a list, a fraction, garbage) is not a whole number.
std::optional<qlonglong> wholeNumber(const QVariant &value)
{
    bool ok = false;
    qlonglong number = 0;
    // Only Int, LongLong and QString are accepted: a string such as "12.5" fails toLongLong, and a
    // Double of any value falls to the default case.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        number = value.toLongLong(&ok);
        break;
    case QMetaType::QString:
        number = value.toString().toLongLong(&ok);
        break;
    default:
        break;
    }
    return ok ? std::optional<qlonglong>(number) : std::nullopt;
}

} // namespace

TRegistryManager::TRegistryManager()
    : FFileName(tw::userSettingsFile(QStringLiteral("Tintwise"), QStringLiteral("QORColorCali")))
    , FRampCurveKey(QStringLiteral("Monitor/RampCurve"))
    , FCalibrationDateKey(QStringLiteral("Monitor/CalibrationDate"))
{
    QString reason;
    FRegistry = tw::openSettingsFile(FFileName, &reason);
    if (!FRegistry) {
        // Read as no stored calibration; a new one is written into the file as it is
        // then, read whole again, or not at all.
        tw::markUnread(FFileName, tw::unreadSettingsNotice(FFileName, reason));
        FRegistry = std::make_unique<QSettings>(QString(), QSettings::IniFormat);
    }
}

TRegistryManager::~TRegistryManager() = default;

bool TRegistryManager::Update(const std::function<void(QSettings &)> &change, QString *reason)
{
    // Through a checked copy: a full disk must not leave an empty or cut file behind.
    try {
        // Only Exception is caught and turned into false with a reason; other exception types
        // propagate to the caller.
        tw::updateIniFile(FFileName, change);
    } catch (const Exception &e) {
        if (reason)
            *reason = e.message();
        return false;
    }
    // Reads what was written from now on.
    QString ignored;
    // When the reload fails, the old snapshot is kept, so reads in this manager may not yet show
    // the write.
    if (auto written = tw::openSettingsFile(FFileName, &ignored))
        FRegistry = std::move(written);
    return true;
}

bool TRegistryManager::WriteRampCurve(const TGammaRamp &ramp)
{
    if (!IsRampValid(ramp))
        return false;
    // No reason pointer is passed, so the caller sees only false.
    return Update([&](QSettings &settings) { PutRampCurve(settings, ramp); });
}

void TRegistryManager::PutRampCurve(QSettings &settings, const TGammaRamp &ramp) const
{
    settings.beginGroup(FRampCurveKey);
    for (int n = 0; n < TGammaRamp::WordCount; ++n)
        settings.setValue(QString::number(n), int(ramp.words[static_cast<std::size_t>(n)]));
    settings.endGroup();
}

QString TRegistryManager::WriteCalibration(const TGammaRamp &ramp, double dateTime)
{
    if (!IsRampValid(ramp))
        return QStringLiteral("The calibration result failed the ramp check.");
    QString reason;
    if (!Update(
            [&](QSettings &settings) {
                PutRampCurve(settings, ramp);
                settings.setValue(FCalibrationDateKey + QStringLiteral("/Date"), dateTime);
            },
            &reason))
        return reason.isEmpty() ? QStringLiteral("The settings could not be written.") : reason;
    return {};
}

bool TRegistryManager::ReadRampCurve(TGammaRamp &ramp)
{
    TGammaRamp result;
    FRegistry->beginGroup(FRampCurveKey);
    bool complete = true;
    // Stops at the first bad word: a stored "70000" or "-1" fails the range check, and ramp is
    // left as it was.
    for (int n = 0; n < TGammaRamp::WordCount && complete; ++n) {
        const auto word = wholeNumber(FRegistry->value(QString::number(n)));
        complete = word && *word >= 0 && *word <= 65535;
        if (complete)
            result.words[static_cast<std::size_t>(n)] = static_cast<std::uint16_t>(*word);
    }
    FRegistry->endGroup();
    // ramp is assigned only when every word was read, so a partial result never leaves this
    // function.
    if (!complete)
        return false;
    ramp = result;
    return true;
}

bool TRegistryManager::WriteCalibrationDate(double dateTime)
{
    return Update([&](QSettings &settings) { settings.setValue(FCalibrationDateKey + QStringLiteral("/Date"), dateTime); });
}

double TRegistryManager::ReadCalibrationDate()
{
    const QVariant value = FRegistry->value(FCalibrationDateKey + QStringLiteral("/Date"));
    bool ok = false;
    double date = 0;
    // A Double is what this process wrote, and a QString is what the file gives back; any other
    // type, an Int included, reads as 0.
    if (value.typeId() == QMetaType::Double)
        date = value.toDouble(&ok);
    else if (value.typeId() == QMetaType::QString)
        date = value.toString().toDouble(&ok);
    // NaN and infinity are turned into 0 too, the same as no date.
    return ok && std::isfinite(date) ? date : 0;
}

double DateTimeToFloat(const QDateTime &dateTime)
{
    const QDateTime local = dateTime.toLocalTime();
    // Converts to local time first. For example, noon local time on 31 December 1899 gives 1 day
    // plus 43200000 / 86400000, which is 1.5.
    const qint64 days = QDate(1899, 12, 30).daysTo(local.date());
    return double(days) + double(local.time().msecsSinceStartOfDay()) / 86400000.0;
}
