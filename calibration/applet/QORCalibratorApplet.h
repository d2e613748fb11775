#pragma once

#include <QString>

// The desktop's settings entry for the calibration wizard: each start is one activation,
// which loads the calibration library, runs its wizard and frees it again. It neither
// restores nor reloads a ramp: the wizard leaves the display as the user chose.
class TQORCalibratorApplet
{
public:
    TQORCalibratorApplet();
    // The calibration library to load (the program's library folder's unless given).
    explicit TQORCalibratorApplet(const QString &libraryPath);

    QString Caption() const { return QStringLiteral("QOR Calibrator Applet"); }
    QString HelpText() const { return QStringLiteral("Calibrates your monitor in compliance with QOR Systems standard"); }

    void AppletModuleActivate();

private:
    QString FLibraryPath;
};
