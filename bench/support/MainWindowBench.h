#pragma once

#include "Branding.h"
#include "Options.h"
#include "Program.h"
#include "frmImage.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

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

// Runs the benchmarks beside the main window, shown at 1600 x 1000 and bound to a
// calibration library that is not there; `window` points at it meanwhile and `ready`
// prepares it first. The program's globals are freed after. Returns main's exit code.
inline int runBesideMainWindow(int &argc, char **argv, const QString &home, TfrmImage *&window,
                               const std::function<void()> &ready)
{
    int code = 0;
    {
        auto main = std::make_unique<TfrmImage>(nullptr, QDir(home).filePath(QStringLiteral("missing/liblumetra.so")));
        window = main.get();
        window->resize(1600, 1000);
        window->show();
        QCoreApplication::processEvents();
        ready();
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            code = 1;
        else
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        window = nullptr;
    }
    FreeGlobals();
    return code;
}

// What a benchmark's main sets up before the main window: a private home, the
// application and the program's globals, in that order; they live as long as it does.
class TMainWindowBenchProgram
{
public:
    TMainWindowBenchProgram(int &argc, char **argv)
        : m_homeSet((usePrivateHome(m_home.path()), true)), m_app(argc, argv)
    {
        setUpProgramGlobals(QStringLiteral(TW_BIN_DIR));
    }

    QString home() const { return m_home.path(); }

    // runBesideMainWindow in this program's home.
    int run(int &argc, char **argv, TfrmImage *&window, const std::function<void()> &ready)
    {
        return runBesideMainWindow(argc, argv, home(), window, ready);
    }

private:
    QTemporaryDir m_home;
    bool m_homeSet;
    QApplication m_app;
};

} // namespace tw::bench
