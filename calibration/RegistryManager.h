#pragma once

#include <QString>

#include <functional>
#include <memory>

class QDateTime;
class QSettings;
struct TGammaRamp;

// The library's only persistent state: the accepted ramp and the date it was accepted,
// in the user's settings (organisation "Tintwise", application "QORColorCali", INI format,
// group "Monitor"). Short-lived: one per call. A store that cannot be read, or is past
// the bounds of a settings file, reads as none and the user is told once.
class TRegistryManager
{
public:
    TRegistryManager();
    ~TRegistryManager();
    TRegistryManager(const TRegistryManager &) = delete;
    TRegistryManager &operator=(const TRegistryManager &) = delete;

    // Writes the 768 words; false, writing nothing, for a ramp that fails the ramp check,
    // and false, leaving the file as it was, when the settings cannot be written.
    bool WriteRampCurve(const TGammaRamp &ramp);
    // True only when all 768 values are present and each is an integer 0..65535: a damaged
    // store counts as none, so nothing partial ever reaches the display.
    bool ReadRampCurve(TGammaRamp &ramp);

    bool WriteCalibrationDate(double dateTime);
    // The ramp and its date in one update of the file: both or neither. Empty when
    // stored; otherwise why not, naming the file (the file is left as it was). A ramp
    // that fails the ramp check is not stored.
    QString WriteCalibration(const TGammaRamp &ramp, double dateTime);
    // 0 when no date is stored or the stored one does not parse.
    double ReadCalibrationDate();

private:
    // Applies `change` to the settings file; false, leaving the file as it was, when it
    // cannot be written in full (`reason` then says why, naming the file).
    bool Update(const std::function<void(QSettings &)> &change, QString *reason = nullptr);
    void PutRampCurve(QSettings &settings, const TGammaRamp &ramp) const;

    const QString FFileName;
    // What the file held when this manager was made (nothing when it could not be read).
    std::unique_ptr<QSettings> FRegistry;
    const QString FRampCurveKey;
    const QString FCalibrationDateKey;
};

// A local date-time as a floating date-time: days since 30 December 1899, the fraction
// being the time of day.
double DateTimeToFloat(const QDateTime &dateTime);
