// Applying colours to areas of a 24-megapixel photograph through the areas window, as
// the user does, each figure against one memcpy of the picture (or a named peer)
// measured in the same run:
// - on the 13.5-megapixel wall: the first colour (masks and analysis built), and each
//   later one (60 successive colours);
// - a list of ten colours to ten large areas in one dialog, against ten dialogs of one
//   colour each (as a swatch's "Preview...") and against ten single later applies;
// - the switch from Prepare to Colorize with "Apply All Colors" over 20 coloured areas:
//   with the areas ready from earlier colouring, and cold, as the user meets them after
//   opening a document or editing areas in Prepare (every area's prepared data
//   dropped, or one area edited);
// - the first colour on the wall of a picture just opened, in a process that has applied
//   nothing before, until the viewer has painted it (into the window; into a grab of it
//   on a picture of the view's size made beforehand, as the window's own picture is,
//   the figure reported first; and into a grab that makes a new picture): one apply per
//   process, each in a process of its own, so that the memory it writes is as fresh as
//   the user's.

#include "ApplyColorsDlg.h"
#include "AreaMask.h"
#include "Colorizer.h"
#include "MemcpyFloor.h"
#include "ClientDataSet.h"
#include "ColorManager.h"
#include "OwnCopy.h"
#include "PeerTiming.h"
#include "WallScene.h"
#include "PictureAreasHost.h"
#include "ZonepicAreaList.h"
#include "toolWndZonepic.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegion>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kAreas = 10;

QImage makePhoto()
{
    QImage photo(kWidth, kHeight, QImage::Format_RGB32);
    std::mt19937 rng(20261214);
    std::uniform_int_distribution<int> noise(-12, 12);
    for (int y = 0; y < kHeight; ++y) {
        auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            const int base = 60 + (x / 40 + y / 30) % 120;
            line[x] = qRgb(base + noise(rng), base + 10 + noise(rng), base + 20 + noise(rng));
        }
    }
    return photo;
}

// Area i covers a band of 400 rows, each row cut into five ragged spans: about 1.3
// million pixels in two thousand rectangles.
QRegion makeArea(int i, std::mt19937 &rng)
{
    std::uniform_int_distribution<int> gap(100, 900), span(500, 800);
    std::vector<QRect> rects;
    for (int y = i * 400; y < (i + 1) * 400; ++y) {
        int x = gap(rng) / 4;
        for (int k = 0; k < 5 && x < kWidth; ++k) {
            const int w = std::min(span(rng), kWidth - x);
            rects.emplace_back(x, y, w, 1);
            x += w + gap(rng) / 4;
        }
    }
    QRegion region;
    region.setRects(rects.data(), int(rects.size()));
    return region;
}

QString codeOf(TColor color)
{
    QString code;
    TColorManager::TColortoQOR(color, code, true);
    return code;
}

struct Scene
{
    Scene()
        : host(makePhoto())
    {
        std::mt19937 rng(7);
        for (int i = 0; i < kAreas; ++i) {
            TQORArea &area = host.areas()->Add();
            area.SetChannelName(QStringLiteral("Area %1").arg(i + 1));
            area.BuildArea(makeArea(i, rng), true);
        }
        window = std::make_unique<TtoolWndZonepic>(nullptr, host);
        window->SetAreas(host.areas());
        colors.addField({QStringLiteral("Name"), tw::TFieldType::Text, 30});
        colors.addField({QStringLiteral("QOR"), tw::TFieldType::Text, 15});
        colors.CreateDataSet();
        for (int i = 0; i < kAreas; ++i) {
            colors.Append();
            colors.setValue(QStringLiteral("Name"), QStringLiteral("Colour %1").arg(i + 1));
            colors.setValue(QStringLiteral("QOR"), codeOf(TColor::fromRgb(20 * i, 200 - 15 * i, 90 + 10 * i)));
            colors.Post();
        }
    }

    void reset()
    {
        host.colorize = host.original;
        host.viewer()->SetBitmap(host.colorize);
    }

    // Ten colours in one dialog.
    void batch()
    {
        TApplyColorsDlg dialog(nullptr, QStringLiteral("QOR"), QStringLiteral("Name"), &colors, window.get());
        dialog.Apply1Execute();
    }

    // Each area's colour through the typed code's handler, after the dialog coloured it
    // once (so the areas are ready).
    void tenApplies()
    {
        for (int i = 0; i < kAreas; ++i)
            window->ApplyColorToItem(i, TColorManager::QORtoTColor(colors.valueAt(i, colors.fieldIndex(QStringLiteral("QOR"))).toString(), true));
    }

    // One dialog per colour, each holding that colour alone and aimed at its area.
    void oneByOne()
    {
        const tw::TFilterState all = colors.filterState();
        for (int i = 0; i < kAreas; ++i) {
            const QString name = QStringLiteral("Colour %1").arg(i + 1);
            colors.setFilter([name](const tw::TRecordView &row) { return row.value(QStringLiteral("Name")) == name; });
            colors.setFiltered(true);
            TApplyColorsDlg dialog(nullptr, QStringLiteral("QOR"), QStringLiteral("Name"), &colors, window.get());
            dialog.cdsColorAssc->Edit();
            dialog.cdsColorAssc->setValue(QStringLiteral("Area"), i);
            dialog.cdsColorAssc->Post();
            dialog.Apply1Execute();
        }
        colors.setFilterState(all);
    }

    PictureAreasHost host;
    std::unique_ptr<TtoolWndZonepic> window;
    tw::TClientDataSet colors;
};

Scene &scene()
{
    static Scene s;
    static const bool checked = [] {
        s.reset();
        s.batch();
        const QImage batch = s.host.colorize;
        s.reset();
        s.oneByOne();
        if (batch != s.host.colorize || batch == s.host.original) {
            std::fprintf(stderr, "the batch and the single dialogs recolour differently\n");
            std::exit(1);
        }
        return true;
    }();
    (void)checked;
    return s;
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// One memcpy of a 6000 x 4000 picture, the floor (best of several).
double memcpySeconds()
{
    static const double best = tw::bench::memcpyFloorSeconds(tw::bench::wallScene().photo);
    return best;
}

TColor colorNumber(int i)
{
    return TColor::fromRgb((37 * i + 40) % 256, (91 * i + 120) % 256, (53 * i + 200) % 256);
}

// The plain engine's colour of one area, recoloured from the photograph into `target`:
// the masks, the analysis and the recolour made afresh, nothing kept.
void plainRecolor(const QImage &original, QImage &target, const QRegion &region, TColor color)
{
    TAreaMasks masks;
    BuildAreaMask(masks, region, original.width(), original.height());
    TColorizer c;
    c.Analyze(region, original, masks);
    c.Recolor(original, target, masks, color);
}

// The wall as the one area of the picture, in Colorize.
struct WallWindow
{
    WallWindow()
        : host(tw::bench::wallScene().photo)
    {
        TQORArea &area = host.areas()->Add();
        area.SetChannelName(QStringLiteral("Wall"));
        area.BuildArea(tw::bench::wallScene().wall, true);
        window = std::make_unique<TtoolWndZonepic>(nullptr, host);
        window->SetAreas(host.areas());
    }

    TZonepicItem *item() { return &window->ZonepicAreaList1->Items().GetItem(0); }
    void apply(TColor color) { window->ZonepicAreaList1ItemQORChanged(nullptr, item(), color); }
    // The area as just selected: nothing kept from before. The Colorize picture has
    // pixels of its own (as after any earlier colour), or shares the photograph's (as
    // just after opening it), when the first colour also pays for copying it into
    // fresh memory.
    void reset(bool asOpened = false)
    {
        // Opening a picture starts its own copy for the first colour, and has the areas
        // made ready ahead once they rest, as the main window does.
        if (asOpened) {
            tw::document::prepareOwnCopy(host.original);
            host.areas()->SetOriginal(host.original);
        }
        host.colorize = asOpened ? host.original : host.original.copy();
        host.viewer()->SetBitmap(host.colorize);
        host.areas()->GetItem(0).BuildArea(tw::bench::wallScene().wall, true);
    }

    PictureAreasHost host;
    std::unique_ptr<TtoolWndZonepic> window;
};

WallWindow &wallWindow()
{
    static WallWindow s;
    return s;
}

// The first colour on the wall, from the typed code's handler until the viewer holds
// the new pixels; range(0) 1: the first colour since the picture was opened.
void BM_WallFirstApply(benchmark::State &state)
{
    WallWindow &s = wallWindow();
    const double floor = memcpySeconds();
    double total = 0;
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.reset(state.range(0) == 1);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        s.apply(colorNumber(turn++));
        total += seconds(std::chrono::steady_clock::now() - t0);
    }
    state.counters["x_memcpy"] = total / double(state.iterations()) / floor;
    state.counters["memcpy_ms"] = floor * 1e3;
}

// Sixty colours one after another on the wall, after a first one.
void BM_WallLaterApplies(benchmark::State &state)
{
    WallWindow &s = wallWindow();
    const double floor = memcpySeconds();
    constexpr int kColours = 60;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.reset();
        s.apply(colorNumber(100));
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kColours; ++i)
            s.apply(colorNumber(i));
        total += seconds(std::chrono::steady_clock::now() - t0);
    }
    state.counters["x_memcpy_per_colour"] = total / double(state.iterations()) / kColours / floor;
    state.counters["memcpy_ms"] = floor * 1e3;
}

void BM_TenDialogsOfOneColour(benchmark::State &state)
{
    Scene &s = scene();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        s.oneByOne();
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    tw::bench::record(state, "peer", start);
}

void BM_OneDialogOfTenColours(benchmark::State &state)
{
    Scene &s = scene();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        s.batch();
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    tw::bench::record(state, "batch", start, "peer");
}

void BM_TenLaterApplies(benchmark::State &state)
{
    Scene &s = scene();
    s.batch();
    s.reset();
    s.tenApplies(); // the Colorize picture has pixels of its own from here on
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        s.tenApplies();
        total += seconds(std::chrono::steady_clock::now() - t0);
    }
    tw::bench::secondsByName()["ten"] = total / double(state.iterations());
    state.counters["x_memcpy_per_area"] = total / double(state.iterations()) / kAreas / memcpySeconds();
}

// The dialog's Apply alone (the dialog opened before), the areas ready. On a loaded
// machine two runs apart differ by more than the dialog adds, so each Apply is paired
// with ten single applies timed just before it: "vs_ten_applies" is the ratio of the
// two sums, "vs_ten_applies_run" the ratio to the separate run above.
void BM_OneDialogOfTenColoursAfterwards(benchmark::State &state)
{
    Scene &s = scene();
    s.batch();
    s.reset();
    s.tenApplies(); // as for the single applies: areas ready, a Colorize picture of its own
    double total = 0;
    double singles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TApplyColorsDlg dialog(nullptr, QStringLiteral("QOR"), QStringLiteral("Name"), &s.colors, s.window.get());
        auto t0 = std::chrono::steady_clock::now();
        s.tenApplies();
        singles += seconds(std::chrono::steady_clock::now() - t0);
        state.ResumeTiming();
        t0 = std::chrono::steady_clock::now();
        dialog.Apply1Execute();
        total += seconds(std::chrono::steady_clock::now() - t0);
    }
    const double apply = total / double(state.iterations());
    state.counters["vs_ten_applies"] = total / singles;
    state.counters["vs_ten_applies_run"] = apply / tw::bench::secondsByName()["ten"];
    state.counters["x_memcpy_per_area"] = apply / kAreas / memcpySeconds();
}

// Twenty coloured areas, bands of 200 rows in ragged spans; the Prepare picture shown,
// then the switch to Colorize and "Apply All Colors".
struct TwentyScene
{
    TwentyScene()
        : host(makePhoto())
    {
        std::mt19937 rng(11);
        for (int i = 0; i < 20; ++i) {
            TQORArea &area = host.areas()->Add();
            area.SetChannelName(QStringLiteral("Area %1").arg(i + 1));
            // Half of a 400-row band: areas 2k and 2k + 1 share band k.
            const QRegion region = makeArea(i / 2, rng) & QRect(0, (i / 2) * 400 + (i % 2) * 200, kWidth, 200);
            area.BuildArea(region, true);
            area.SetQOR(codeOf(colorNumber(i)));
        }
        window = std::make_unique<TtoolWndZonepic>(nullptr, host);
        window->SetAreas(host.areas());
    }

    void prepareToColorize()
    {
        host.mode = TPictureHost::emPrepare;
        host.viewer()->SetBitmap(host.original);
        // Leaving Prepare, the Colorize picture starts as the Prepare picture.
        host.colorize = host.viewer()->bitmap();
        host.SetEditMode(TPictureHost::emColorize);
        window->ApplyAll1Execute();
    }

    PictureAreasHost host;
    std::unique_ptr<TtoolWndZonepic> window;
};

TwentyScene &twentyScene()
{
    static TwentyScene s;
    return s;
}

void BM_PrepareToColorizeTwentyAreas(benchmark::State &state)
{
    TwentyScene &s = twentyScene();
    s.prepareToColorize(); // areas ready, as after earlier colouring
    const double floor = memcpySeconds();
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        s.prepareToColorize();
        total += seconds(std::chrono::steady_clock::now() - t0);
    }
    state.counters["x_memcpy"] = total / double(state.iterations()) / floor;
    if (s.host.colorize == s.host.original) {
        std::fprintf(stderr, "Apply All Colors changed nothing\n");
        std::exit(1);
    }
}

// The same switch with cold areas: range(0) 0, every area's prepared data dropped (a
// document just opened); 1, one area edited in Prepare (its region changed, the others
// ready). The switch's result is checked against the plain engine once.
void BM_PrepareToColorizeColdAreas(benchmark::State &state)
{
    TwentyScene &s = twentyScene();
    const bool oneEdited = state.range(0) == 1;
    TQORArea &edited = s.host.areas()->GetItem(7);
    const TRectCollection before = edited.GetRectangles();
    // The edit: a corner of the area taken off and given back, turn by turn.
    const QRegion whole = before.toRegion();
    const QRegion cut = whole.subtracted(QRect(0, 0, 700, kHeight));
    int turn = 0;
    const auto makeCold = [&] {
        if (oneEdited)
            edited.BuildArea(turn++ % 2 == 0 ? cut : whole, true);
        else
            s.host.areas()->DropPrepared();
    };
    s.prepareToColorize();
    const double floor = memcpySeconds();
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        makeCold();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        s.prepareToColorize();
        total += seconds(std::chrono::steady_clock::now() - t0);
    }
    state.counters["x_memcpy"] = total / double(state.iterations()) / floor;
    // Checked after timing: the cold switch gives the plain engine's pixels.
    QImage expected = s.host.original.copy();
    for (qsizetype i = 0; i < s.host.areas()->Count(); ++i) {
        const TQORArea &area = s.host.areas()->GetItem(i);
        const std::optional<QRegion> region = area.GetAreaRegion();
        if (region)
            plainRecolor(s.host.original, expected, *region, area.GetColor());
    }
    if (expected != s.host.colorize) {
        std::fprintf(stderr, "the cold switch recoloured differently from the plain engine\n");
        std::exit(1);
    }
    edited.SetRectangles(before);
}

// Counts the paints an object receives.
struct TPaintCount : QObject
{
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// The first colour in a process: the wall picture as just opened (the Colorize picture
// still sharing the photograph's pixels, its own copy started as the main window starts
// it), the viewer on screen at 1600 x 1000 showing the whole picture and painted once, a
// second's pause as the user's; from the typed code's handler until the viewer's pixels
// are painted: first into the window, as the event loop paints it (the seconds to that
// are reported too), then into a grab of the viewer on a picture of the view's size made
// and written before the timing, as the window's own is. A grab that makes a new picture
// (fresh memory the window never needs) is timed after it and reported apart. Runs only
// in a child started by the benchmark below, which names the file that receives the
// seconds. Checked after timing: the plain engine's pixels, the window's paint, and
// grabs that show them.
void BM_FirstApplyInThisProcess(benchmark::State &state)
{
    const QString out = qEnvironmentVariable("TW_FIRST_APPLY_OUT");
    WallWindow &s = wallWindow();
    s.reset(true);
    TImageViewer *viewer = s.host.viewer();
    viewer->resize(1600, 1000);
    viewer->show();
    viewer->ZoomToFit();
    QCoreApplication::processEvents();
    const QImage shown = viewer->grab().toImage();
    // The picture is on screen; a user's first colour comes a second later at the
    // earliest (a wand click or a pick in the list, then a colour).
    QEventLoop userPause;
    QTimer::singleShot(1000, &userPause, &QEventLoop::quit);
    userPause.exec();
    const TColor colour = colorNumber(3);
    TPaintCount paints;
    viewer->installEventFilter(&paints);
    QImage grabbed(shown.size(), shown.format());
    grabbed.fill(Qt::black);
    double elapsed = 0, toWindow = 0, freshGrab = 0;
    int windowPaints = 0;
    QPixmap painted;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        s.apply(colour);
        QCoreApplication::processEvents();
        toWindow = seconds(std::chrono::steady_clock::now() - t0);
        windowPaints = paints.count;
        viewer->render(&grabbed);
        benchmark::DoNotOptimize(grabbed.constBits());
        elapsed = seconds(std::chrono::steady_clock::now() - t0);
        const auto g0 = std::chrono::steady_clock::now();
        painted = viewer->grab();
        benchmark::DoNotOptimize(painted.cacheKey());
        freshGrab = toWindow + seconds(std::chrono::steady_clock::now() - g0);
    }
    QImage expected = s.host.original.copy();
    plainRecolor(s.host.original, expected, tw::bench::wallScene().wall, colour);
    if (s.host.colorize != expected || painted.toImage() == shown || grabbed != painted.toImage()
        || windowPaints == 0) {
        std::fprintf(stderr, "the first apply recoloured differently from the plain engine, or was not painted\n");
        std::_Exit(1);
    }
    QFile file(out);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(QByteArray::number(elapsed, 'g', 9) + ' ' + QByteArray::number(toWindow, 'g', 9) + ' '
                      + QByteArray::number(freshGrab, 'g', 9))
               <= 0)
        std::_Exit(1);
    file.close();
    // Done: the window and the statics are not torn down after the application.
    std::_Exit(0);
}

// Each iteration starts this program afresh for one first apply (above) and takes the
// seconds it reports; the floor is this process's memcpy of the picture.
void BM_WallFirstApplyFreshProcess(benchmark::State &state)
{
    const double floor = memcpySeconds();
    QTemporaryDir dir;
    double total = 0, toWindow = 0, freshGrab = 0;
    for (auto _ : state) {
        const QString out = dir.filePath(QStringLiteral("seconds"));
        QFile::remove(out);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TW_FIRST_APPLY_OUT"), out);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--benchmark_filter=^BM_FirstApplyInThisProcess/")});
        QFile file(out);
        if (!child.waitForFinished(300000) || child.exitCode() != 0 || !file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the child apply failed");
            return;
        }
        const QList<QByteArray> figures = file.readAll().split(' ');
        const double s = figures.value(0).toDouble();
        state.SetIterationTime(s);
        total += s;
        toWindow += figures.value(1).toDouble();
        freshGrab += figures.value(2).toDouble();
    }
    state.counters["x_memcpy"] = total / double(state.iterations()) / floor;
    state.counters["x_memcpy_to_window"] = toWindow / double(state.iterations()) / floor;
    state.counters["x_memcpy_fresh_grab"] = freshGrab / double(state.iterations()) / floor;
    state.counters["memcpy_ms"] = floor * 1e3;
}

const bool childRegistered = [] {
    if (qEnvironmentVariableIsSet("TW_FIRST_APPLY_OUT"))
        benchmark::RegisterBenchmark("BM_FirstApplyInThisProcess", BM_FirstApplyInThisProcess)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

BENCHMARK(BM_TenDialogsOfOneColour)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OneDialogOfTenColours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TenLaterApplies)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OneDialogOfTenColoursAfterwards)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_WallFirstApply)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WallLaterApplies)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PrepareToColorizeTwentyAreas)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PrepareToColorizeColdAreas)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WallFirstApplyFreshProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace
