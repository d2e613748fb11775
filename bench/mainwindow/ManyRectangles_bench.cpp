// Opening a document of many rectangles through the main window as File > Open does,
// the whole wait: the title shown, the viewer and the areas window painted, and the
// work the open leaves behind (areas made ready ahead) ended. The subject is a picture
// whose 5,000 areas share millions of one-pixel rectangles, each area a band of the
// picture as surfaces are; the peer is the same picture
// with one rectangle per area, opened in the same run, alternating. Counters:
// - vs_peer: the subject's whole wait over the peer's;
// - title_ms, paint_ms: when the title was shown and the viewer painted;
// - freeze_ms: the longest gap between the ticks of a 1 ms timer on the GUI thread;
// - peak_growth_mb and vs_peer_memory: what the open added to the resident memory at
//   its peak, and that over the peer's.
//
// The sizes are set by TW_BENCH_WIDTH, TW_BENCH_HEIGHT and TW_BENCH_RECTS (default a
// 4000 x 3000 picture and 6 million rectangles, 96 MB).

#include "AlphaChannels.h"
#include "ImageViewer.h"
#include "JpegCodec.h"
#include "MainWindowBench.h"
#include "QORAreas.h"
#include "ManyRectanglesFile.h"
#include "ZonepicAreaList.h"
#include "frmImage.h"
#include "toolWndZonepic.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

TfrmImage *window = nullptr;
QString g_speckled;
QString g_plain;
QString g_small;

[[noreturn]] void die(const char *what)
{
    std::fprintf(stderr, "bench_many_rects: %s\n", what);
    std::exit(1);
}

qint64 envNumber(const char *name, qint64 fallback)
{
    bool ok = false;
    const qint64 v = qEnvironmentVariable(name).toLongLong(&ok);
    return ok && v > 0 ? v : fallback;
}

double since(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// The process's resident memory in kB: now ("VmRSS:") or at its peak ("VmHWM:").
qint64 residentKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

struct TOpened
{
    double title = 0;
    double paint = 0;
    double whole = 0;
    double freeze = 0;
    qint64 growthKb = 0;
};

// Opens `path`, paints the viewer and the areas window, and waits for the work the open
// leaves behind to end.
TOpened openToRest(const QString &path)
{
    // The previous document goes first, so each open starts from the same memory.
    window->FModified = false;
    window->OpenDocument(g_small, false, QString(), false);
    QCoreApplication::processEvents();
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (reset.open(QIODevice::WriteOnly))
        reset.write("5");
    reset.close();
    const qint64 before = residentKb("VmRSS:");

    TOpened opened;
    QElapsedTimer gap;
    QTimer ticks;
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        opened.freeze = std::max(opened.freeze, double(gap.nsecsElapsed()) * 1e-9);
        gap.restart();
    });
    const QString title = QFileInfo(path).fileName();
    Clock::time_point t0;
    QObject::connect(window, &QWidget::windowTitleChanged, &ticks, [&](const QString &shown) {
        if (opened.title == 0 && shown.contains(title))
            opened.title = since(t0);
    });
    t0 = Clock::now();
    gap.start();
    ticks.start();
    window->OpenDocument(path, false, QString(), false);
    if (window->FQORAreas->Count() != TAlphaChannels::MaxCount)
        die("the document did not open with its areas");
    benchmark::DoNotOptimize(window->imgvMain->grab().cacheKey());
    benchmark::DoNotOptimize(toolWndZonepic->ZonepicAreaList1->grab().cacheKey());
    opened.paint = since(t0);
    while (window->FQORAreas->IsPreparingAhead()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    QCoreApplication::processEvents();
    opened.whole = since(t0);
    opened.freeze = std::max(opened.freeze, double(gap.nsecsElapsed()) * 1e-9);
    ticks.stop();
    opened.growthKb = residentKb("VmHWM:") - before;
    return opened;
}

void report(benchmark::State &state, const std::string &name, const TOpened &sum, const TOpened &worst,
            const char *peer)
{
    static std::map<std::string, TOpened> byName;
    const double n = double(state.iterations());
    TOpened mean = sum;
    mean.whole /= n;
    byName[name] = mean;
    byName[name].growthKb = worst.growthKb;
    state.counters["title_ms"] = sum.title / n * 1e3;
    state.counters["paint_ms"] = sum.paint / n * 1e3;
    state.counters["freeze_ms"] = worst.freeze * 1e3;
    state.counters["peak_growth_mb"] = double(worst.growthKb) / 1024.0;
    if (peer && byName.count(peer)) {
        state.counters["vs_peer"] = mean.whole / byName[peer].whole;
        if (byName[peer].growthKb > 0)
            state.counters["vs_peer_memory"] = double(worst.growthKb) / double(byName[peer].growthKb);
    }
}

void openBench(benchmark::State &state, const std::string &name, const QString &path, const char *peer)
{
    TOpened sum, worst;
    for (auto _ : state) {
        const TOpened o = openToRest(path);
        state.SetIterationTime(o.whole);
        sum.title += o.title;
        sum.paint += o.paint;
        sum.whole += o.whole;
        worst.freeze = std::max(worst.freeze, o.freeze);
        worst.growthKb = std::max(worst.growthKb, o.growthKb);
    }
    report(state, name, sum, worst, peer);
}

void Peer_OneRectanglePerArea(benchmark::State &state)
{
    openBench(state, "plain", g_plain, nullptr);
}

void Subject_ManyRectangles(benchmark::State &state)
{
    openBench(state, "speckled", g_speckled, "plain");
}

void writeFiles(const QString &folder)
{
    const int width = int(envNumber("TW_BENCH_WIDTH", 4000));
    const int height = int(envNumber("TW_BENCH_HEIGHT", 3000));
    const qint64 rects = envNumber("TW_BENCH_RECTS", 6'000'000);
    constexpr int areas = int(TAlphaChannels::MaxCount);
    const QByteArray jpeg = tw::document::encodeJpeg(tw::bench::speckledPicture(width, height), 90);
    g_speckled = folder + QStringLiteral("/speckled.qor");
    g_plain = folder + QStringLiteral("/plain.qor");
    g_small = folder + QStringLiteral("/small.qor");
    using tw::bench::TSpeckles;
    if (!tw::bench::writeSpeckledDocument(g_speckled, jpeg, width, height, areas, rects, TSpeckles::Banded)
        || !tw::bench::writeSpeckledDocument(g_plain, jpeg, width, height, areas, areas, TSpeckles::Banded)
        || !tw::bench::writeSpeckledDocument(g_small, 64, 64, 1, 1))
        die("cannot write the documents");
    std::fprintf(stderr, "documents: %lld bytes against %lld bytes\n", qlonglong(QFileInfo(g_speckled).size()),
                 qlonglong(QFileInfo(g_plain).size()));
}

} // namespace

// Alternating: peer, subject, peer, subject.
BENCHMARK(Peer_OneRectanglePerArea)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Subject_ManyRectangles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Peer_OneRectanglePerArea)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Subject_ManyRectangles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    tw::bench::TMainWindowBenchProgram program(argc, argv);
    Options->ApplyOnOpen = 0;
    return program.run(argc, argv, window, [&] {
        writeFiles(program.home());
        toolWndZonepic->resize(260, 600);
        toolWndZonepic->show();
    });
}
