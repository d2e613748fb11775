// A whole probe run (TProbeUI::Start): the panel offscreen, the real libvnxcal, the
// simulated colorimeter on the USB socket answering each exchange after the device's
// processing time, a display refreshing at 600 Hz.
//
// Bound: what the run cannot go below, the device's processing time of every exchange
// (summed by the host) plus the 44 pauses of 250 ms after the measurements. Counters:
// seconds of the run and of the bound, the overhead over the bound in percent, and the
// longest gap between two ticks of a 1 ms timer on the GUI thread during the run.
#include "DeviceSimulator.h"
#include "SimulatorHosts.h"

#include "CalibratorModelFactory.h"
#include "DisplayGamma.h"
#include "MemoryDisplayGamma.h"
#include "ProbeUI.h"
#include "VnxProbeModel.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

// sRGB primaries, D65 white of luminance 100, power 2.4, through the display's ramp.
void showOnSensor(sim::DeviceSimulator &device, QRgb patch, const TGammaRamp &ramp)
{
    static constexpr double M[3][3] = {{0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}};
    const double linear[3] = {std::pow(ramp.at(0, qRed(patch)) / 65025.0, 2.4),
                              std::pow(ramp.at(1, qGreen(patch)) / 65025.0, 2.4),
                              std::pow(ramp.at(2, qBlue(patch)) / 65025.0, 2.4)};
    double xyz[3];
    for (int r = 0; r < 3; ++r)
        xyz[r] = 100 * (M[r][0] * linear[0] + M[r][1] * linear[1] + M[r][2] * linear[2]);
    device.setDisplay(xyz[0], xyz[1], xyz[2]);
}

void BM_ProbeRun(benchmark::State &state)
{
    sim::DeviceSimulator device{sim::model410(sim::Link::Usb), sim::Link::Usb};
    device.setRefreshHz(600);
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("usb0")).toStdString();
    ::setenv("VNXCAL_USB_SOCKET", path.c_str(), 1);
    sim::SocketHost host(device, path, true);
    auto memory = std::make_unique<TMemoryDisplayGamma>();
    TMemoryDisplayGamma *display = memory.get();
    auto previous = SetDisplayGamma(std::move(memory));

    TProbeUI probe;
    probe.show();
    QObject::connect(&probe, &TProbeUI::PatchShown,
                     [&](const QColor &colour) { showOnSensor(device, colour.rgb(), display->ramp()); });

    double longestGapMs = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGapMs = std::max(longestGapMs, double(sinceTick.nsecsElapsed()) * 1e-6);
        sinceTick.restart();
    });

    double seconds = 0, bound = 0;
    bool failed = false;
    for (auto _ : state) {
        const double processingBefore = host.processingSeconds();
        sinceTick.start();
        ticker.start(1);
        const auto start = Clock::now();
        try {
            probe.Start();
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
            failed = true;
        }
        const double run = std::chrono::duration<double>(Clock::now() - start).count();
        ticker.stop();
        state.SetIterationTime(run);
        seconds += run;
        bound += host.processingSeconds() - processingBefore
            + TVnxProbeModel::PauseMilliseconds * 1e-3 * 4 * TVnxProbeModel::Levels;
    }
    SetDisplayGamma(std::move(previous));
    ::unsetenv("VNXCAL_USB_SOCKET");
    if (failed)
        return;
    state.counters["run_s"] = seconds;
    state.counters["bound_s"] = bound;
    state.counters["overhead_pct"] = (seconds / bound - 1) * 100;
    state.counters["gui_stall_ms"] = longestGapMs;
}

BENCHMARK(BM_ProbeRun)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
