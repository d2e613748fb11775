#pragma once

#include "Branding.h"
#include "Options.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QString>

// What a benchmark of the main window sets up around it, as the program's start does.
namespace tw::bench {

// Before the application: settings and layouts go to `home`, and the window is
// offscreen unless a platform is named.
inline void usePrivateHome(const QString &home)
{
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(name, home.toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// After the application: the program's globals, with nothing that asks at the start.
inline void setUpProgramGlobals(const QString &binDir)
{
    QGuiApplication::setApplicationDisplayName(QStringLiteral("QOR Huevant"));
    Branding = new TBranding(binDir);
    Options = new TOptions;
    Options->ShowWelcomeScreen = false;
    Options->ShowTips = false;
    Options->Calibrator = 0;
}

} // namespace tw::bench
