// Opening a document of many areas in the main window, as File > Open does (the areas
// listed in the areas window and the rows in view drawn), against reading the file's
// bytes (the floor) and against opening a document of the same size that holds the same
// rectangles in ten areas (the peer: ordinary input of the same size). Subjects report
// `vs_floor` and `vs_peer`: their time over the floor's and the peer's.
//
// Opening a document of many rectangles (5,000 areas sharing 3.2 million one-pixel
// rectangles, 51 MB) against the same picture with one rectangle per area: the time
// (`vs_peer`) and the memory the open added at its peak (`vs_peer_memory`).

#include "AlphaChannels.h"
#include "Branding.h"
#include "JpegCodec.h"
#include "Options.h"
#include "PeerTiming.h"
#include "ProcessMemory.h"
#include "Program.h"
#include "QORAreas.h"
#include "ManyRectanglesFile.h"
#include "ZonepicAreaList.h"
#include "frmImage.h"
#include "toolWndZonepic.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void die(const char *what)
{
    std::fprintf(stderr, "bench_many_areas: %s\n", what);
    std::exit(1);
}

void putInt(QByteArray &out, qint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// A document of a 64 x 64 picture and `rects` rectangles of 2 x 2 pixels shared out
// among `areas` areas, written byte by byte from the file format.
QByteArray document(int areas, int rects)
{
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(qRgb(200, 190, 170));
    const QByteArray jpeg = tw::document::encodeJpeg(picture, 90);
    QByteArray out(332, '\0');
    out.replace(0, 17, "QOR Systems Image");
    out.replace(18, 3, "2.0");
    out.replace(29, 8, "15122026");
    qToLittleEndian(qint32(jpeg.size()), out.data() + 328);
    out.append(jpeg);
    putInt(out, areas);
    int next = 0;
    for (int a = 0; a < areas; ++a) {
        QByteArray record(296, '\0');
        const QByteArray name = "S" + QByteArray::number(a);
        record.replace(0, name.size(), name);
        qToLittleEndian(qint32(-1), record.data() + 288);
        qToLittleEndian(qint32(a % 10 == 0 ? 0x003C64B4 : 0x1FFFFFFF), record.data() + 292);
        out.append(record);
        const int count = rects / areas + (a < rects % areas ? 1 : 0);
        putInt(out, count);
        for (int r = 0; r < count; ++r, ++next) {
            const int x = (next % 32) * 2, y = (next / 32 % 32) * 2;
            putInt(out, x);
            putInt(out, y);
            putInt(out, x + 2);
            putInt(out, y + 2);
        }
    }
    return out;
}

struct Setup
{
    QTemporaryDir home;
    QString many;
    QString ordinary;
    QString speckled;
    QString plain;
    std::unique_ptr<TfrmImage> window;
};

std::unique_ptr<Setup> g_setup;

Setup &setup()
{
    if (!g_setup)
        g_setup = std::make_unique<Setup>();
    Setup &s = *g_setup;
    if (s.window)
        return s;
    if (!s.home.isValid())
        die("no temporary folder");
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "HOME"})
        qputenv(name, (s.home.path() + QLatin1Char('/') + QLatin1String(name)).toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    QCoreApplication::setOrganizationName(QStringLiteral("Tintwise"));
    QCoreApplication::setApplicationName(QStringLiteral("QORHuevant"));
    constexpr int areas = int(TAlphaChannels::MaxCount);
    s.many = s.home.filePath(QStringLiteral("many.qor"));
    s.ordinary = s.home.filePath(QStringLiteral("ordinary.qor"));
    for (const auto &[path, count] : {std::pair{s.many, areas}, std::pair{s.ordinary, 10}}) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(document(count, areas)) < 0)
            die("cannot write a document");
    }
    // Many rectangles: 5,000 areas sharing 3.2 million, against the same picture with
    // one rectangle per area.
    s.speckled = s.home.filePath(QStringLiteral("speckled.qor"));
    s.plain = s.home.filePath(QStringLiteral("plain.qor"));
    for (const auto &[path, rects] : {std::pair{s.speckled, qint64(3'200'000)}, std::pair{s.plain, qint64(areas)}}) {
        if (!tw::bench::writeSpeckledDocument(path, 2000, 1600, areas, rects))
            die("cannot write a document");
    }
    if (!CreateGlobals(QStringLiteral(TW_BIN_DIR)))
        die("no brand bundle");
    Options->ShowWelcomeScreen = false;
    Options->ShowTips = false;
    Options->Calibrator = 0;
    Options->ApplyOnOpen = 0;
    s.window = std::make_unique<TfrmImage>(nullptr, s.home.filePath(QStringLiteral("none/liblumetra.so")));
    toolWndZonepic->resize(260, 600);
    toolWndZonepic->show();
    return s;
}

// Opens `path` and draws the areas window's rows as a paint would.
void open(const QString &path, qsizetype expected)
{
    Setup &s = setup();
    s.window->OpenDocument(path, false, QString(), false);
    if (s.window->FQORAreas->Count() != expected)
        die("the document did not open with its areas");
    benchmark::DoNotOptimize(toolWndZonepic->ZonepicAreaList1->PaintBuffer().constBits());
}

void Floor_ReadBytes(benchmark::State &state)
{
    const QString path = setup().many;
    const auto start = Clock::now();
    for (auto _ : state) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            die("cannot read the document");
        benchmark::DoNotOptimize(f.readAll().size());
    }
    tw::bench::record(state, "floor", start);
}

void Peer_OpenTenAreas(benchmark::State &state)
{
    const QString path = setup().ordinary;
    const auto start = Clock::now();
    for (auto _ : state)
        open(path, 10);
    tw::bench::record(state, "peer", start, "floor");
    state.counters["vs_floor"] = state.counters["vs_peer"];
    state.counters.erase("vs_peer");
}

void Subject_OpenMostAreas(benchmark::State &state)
{
    const QString path = setup().many;
    const auto start = Clock::now();
    for (auto _ : state)
        open(path, TAlphaChannels::MaxCount);
    tw::bench::record(state, "subject", start, "floor");
    state.counters["vs_floor"] = state.counters["vs_peer"];
    tw::bench::record(state, "subject", start, "peer");
}

// Opens `path` and reports the memory the open added at its peak, over what the
// process held before it.
void openMeasured(benchmark::State &state, const char *name, const QString &path, const char *peer)
{
    static std::map<std::string, double> peaks;
    const auto start = Clock::now();
    qint64 grown = 0;
    for (auto _ : state) {
        // The previous document goes first, so each open starts from the same memory.
        state.PauseTiming();
        open(setup().ordinary, 10);
        const qint64 before = tw::bench::resetPeakKb();
        state.ResumeTiming();
        open(path, TAlphaChannels::MaxCount);
        grown = std::max(grown, tw::bench::residentKb("VmHWM:") - before);
    }
    tw::bench::record(state, name, start, peer);
    peaks[name] = double(grown);
    state.counters["peak_growth_mb"] = double(grown) / 1024.0;
    if (peer && peaks.count(peer) && peaks[peer] > 0)
        state.counters["vs_peer_memory"] = double(grown) / peaks[peer];
}

void Peer_OpenOneRectanglePerArea(benchmark::State &state)
{
    openMeasured(state, "plain", setup().plain, nullptr);
}

void Subject_OpenManyRectangles(benchmark::State &state)
{
    openMeasured(state, "speckled", setup().speckled, "plain");
}

} // namespace

BENCHMARK(Peer_OpenOneRectanglePerArea)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(Subject_OpenManyRectangles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(Floor_ReadBytes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(Peer_OpenTenAreas)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(Subject_OpenMostAreas)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The window and the globals go while the application still exists.
    if (g_setup) {
        g_setup->window.reset();
        FreeGlobals();
        g_setup.reset();
    }
    return 0;
}
