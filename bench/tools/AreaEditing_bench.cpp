// Editing areas on a large picture: committing a selection, and painting the areas.
//
// Committing a selection: an area of 100,000 rectangles (2,000 one-pixel rows of 50
// spans) combined with an ellipse inscribed in (1000,1000)-(5000,3000), added and then
// subtracted, against building the area's region from its sorted rectangles
// (regionFromRects). The area is put back outside the timing, with its region built as
// the last paint left it.

#include "AreaPainter.h"
#include "BenchHost.h"
#include "EllipseSelectionTool.h"
#include "ImageViewer.h"
#include "MagicW.h"
#include "PictureHost.h"
#include "QORAreas.h"
#include "RectSelectionTool.h"
#include "Regions.h"
#include "RoughWall.h"
#include "WallScene.h"
#include "frmToolToolBars.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// Every other row from the top, so no two rows merge into one band: 2,000 rows of 50
// spans 60 pixels wide, shifted row by row.
const std::vector<QRect> &areaRects()
{
    static const std::vector<QRect> rects = [] {
        std::vector<QRect> r;
        r.reserve(100000);
        for (int row = 0; row < 2000; ++row) {
            const int shift = (row * 7) % 40;
            for (int span = 0; span < 50; ++span)
                r.emplace_back(span * 120 + shift, row * 2, 60, 1);
        }
        return r;
    }();
    return rects;
}

const TRectCollection &areaCollection()
{
    static const TRectCollection collection = [] {
        TRectCollection c;
        c.appendRegion(tw::regionFromRects(std::span<const QRect>(areaRects())));
        return c;
    }();
    return collection;
}

const QRegion &ellipse()
{
    static const QRegion region =
        TEllipseSelectionTool::EllipseRegion(1000, 1000, 5000, 3000, QRect(0, 0, kWidth, kHeight));
    return region;
}

struct CommitScene
{
    BenchHost host;
    TfrmToolToolBars toolBars;
    std::unique_ptr<TRectSelectionTool> tool = std::make_unique<TRectSelectionTool>(host, toolBars);
    TQORArea &area = host.AddArea(nullptr);

    CommitScene()
    {
        area.SetSelected(true);
        restore();
    }
    // The area as the program holds it between commits: its region built for the last
    // paint.
    void restore()
    {
        area.SetRectangles(areaCollection());
        area.region();
    }
    void commit(int mode)
    {
        SelectionCombineMode = mode;
        tool->CommitSelection(ellipse());
    }
};

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Building the area's region from its sorted rectangles, best of several: the floor
// each commit's ratio is taken against.
double peerSeconds()
{
    static const double best = [] {
        double b = 1e9;
        for (int k = 0; k < 15; ++k) {
            const auto t0 = std::chrono::steady_clock::now();
            QRegion region = tw::regionFromRects(std::span<const QRect>(areaRects()));
            benchmark::DoNotOptimize(region);
            b = std::min(b, seconds(std::chrono::steady_clock::now() - t0));
        }
        return b;
    }();
    return best;
}

// The commit must give what plain QRegion arithmetic gives before its time means
// anything.
bool commitAgreesWithPlainRegions()
{
    CommitScene scene;
    const QRegion original = tw::regionFromRects(std::span<const QRect>(areaRects()));
    if (original.rectCount() != 100000) {
        std::fprintf(stderr, "the area has %d rectangles, not 100,000\n", original.rectCount());
        return false;
    }
    scene.commit(1);
    if (scene.area.GetRectangles().toRegion() != original.united(ellipse()))
        return false;
    scene.restore();
    scene.commit(2);
    return scene.area.GetRectangles().toRegion() == original.subtracted(ellipse());
}

void BM_CommitSelection(benchmark::State &state)
{
    const int mode = int(state.range(0));
    const double floor = peerSeconds();
    CommitScene scene;
    double total = 0;
    qsizetype rectsAfter = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        scene.commit(mode);
        const double elapsed = seconds(std::chrono::steady_clock::now() - t0);
        state.SetIterationTime(elapsed);
        total += elapsed;
        rectsAfter = scene.area.GetRectangles().Count();
        scene.restore();
    }
    state.SetLabel(mode == 1 ? "add" : "subtract");
    state.counters["x_peer"] = total / double(state.iterations()) / floor;
    state.counters["peer_ms"] = floor * 1e3;
    state.counters["rects_after"] = double(rectsAfter);
}

void BM_RegionFromRectsPeer(benchmark::State &state)
{
    const std::vector<QRect> &rects = areaRects();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        QRegion region = tw::regionFromRects(std::span<const QRect>(rects));
        benchmark::DoNotOptimize(region);
        state.SetIterationTime(seconds(std::chrono::steady_clock::now() - t0));
    }
}

} // namespace

BENCHMARK(BM_CommitSelection)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_RegionFromRectsPeer)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

// Painting the areas: a 6000 x 4000 picture with 50 areas (ellipses and polygons) shown
// in a 1600 x 1000 view at 100 % and 12.5 %, in Prepare (striped frames, bounds on) and
// in Colorize (bounds), against QPainter::drawImage of the same view. The view's scroll
// position alternates between two places, so that nothing painted before answers.
// Timed in processor time of the whole process: the machine may be busy with other work.
// areas_ms is the part spent drawing the areas (wall-clock, read cheaply in each of the
// picture's strips); the view alone (no areas) shows how far
// the viewer's own paint is from the peer. range(2) adds, first among the shapes, a wall
// area of the recolouring benchmarks' wall scene: 1, the wall itself (a jagged outline
// with windows and thousands of holes, about a hundred thousand rectangles); 2, what a
// wand click on its textured plaster makes at the default tolerance (a speckled area
// of several hundred thousand rectangles, most of its pixels on its edge).

namespace {

double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

const QImage &paintingPhoto()
{
    static const QImage image = [] {
        QImage img(6000, 4000, QImage::Format_RGB32);
        std::mt19937 rng(11);
        for (int y = 0; y < img.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                line[x] = qRgb((x / 9) & 0xFF, (y / 6) & 0xFF, rng() & 0x3F);
        }
        return img;
    }();
    return image;
}

// The wand's area on the textured wall, clicked in its middle at the default tolerance.
const QRegion &wandWall()
{
    static const QRegion region = [] {
        const QImage &photo = tw::bench::wallScene().photo;
        const QPoint click(3001, 2101);
        return TMagicW::Run(photo, click.x(), click.y(), 20, photo.pixel(click)).value_or(QRegion());
    }();
    return region;
}

// The wand's area on the rough wall of the wand's benchmarks (grain 22), clicked where
// they click: millions of rectangles, most of them single pixels.
const QRegion &roughWand()
{
    static const QRegion region = [] {
        const QImage wall = tw::bench::makeRoughWall(tw::bench::kRoughGrain);
        const QPoint click = tw::bench::kRoughWallClick;
        return TMagicW::Run(wall, click.x(), click.y(), 20, wall.pixel(click)).value_or(QRegion());
    }();
    return region;
}

// The wand's area on the blotchy wall of the wand's benchmarks: large stained patches
// with ragged edges and holes.
const QRegion &blotchyWand()
{
    static const QRegion region = [] {
        const QImage wall = tw::bench::makeBlotchyWall();
        const QPoint click = tw::bench::kRoughWallClick;
        return TMagicW::Run(wall, click.x(), click.y(), 20, wall.pixel(click)).value_or(QRegion());
    }();
    return region;
}

const QRegion &wallArea(int wall)
{
    switch (wall) {
    case 4:
        return blotchyWand();
    case 3:
        return roughWand();
    case 2:
        return wandWall();
    default:
        return tw::bench::wallScene().wall;
    }
}

// 25 ellipses and 25 seven-pointed stars on a 10 x 5 grid, each about 520 x 700; with
// a wall (1 or 2), its area before them.
void addPaintingAreas(TQORAreas &areas, int withWall)
{
    if (withWall != 0) {
        TQORArea &wall = areas.Add();
        wall.BuildArea(wallArea(withWall), true);
    }
    for (int i = 0; i < 50; ++i) {
        const QRect cell((i % 10) * 600 + 40, (i / 10) * 800 + 50, 520, 700);
        QRegion region;
        if (i % 2 == 0) {
            region = QRegion(cell, QRegion::Ellipse);
        } else {
            QPolygon star;
            for (int k = 0; k < 14; ++k) {
                const double angle = k * 3.14159265358979 / 7;
                const double r = k % 2 == 0 ? 1.0 : 0.45;
                star << QPoint(cell.center().x() + int(r * cell.width() / 2 * std::sin(angle)),
                               cell.center().y() - int(r * cell.height() / 2 * std::cos(angle)));
            }
            region = QRegion(star);
        }
        TQORArea &area = areas.Add();
        area.BuildArea(region, true);
        area.SetSelected(i == 12);
    }
}

struct PaintingScene
{
    TImageViewer viewer;
    TQORAreas areas;
    TAreaPainter painter;
    TPictureHost::TEditMode mode;
    TAreaPaintOptions options;
    QImage target{1600, 1000, QImage::Format_RGB32};
    QPoint places[2];
    int turn = 0;
    double areaSeconds = 0; // spent drawing the areas (wall-clock), over areaPaints paints
    int areaPaints = 0;

    PaintingScene(double zoom, TPictureHost::TEditMode editMode, bool withAreas, int withWall = 0)
        : mode(editMode)
    {
        viewer.SetOptions(TImageViewer::ivShowNavigator);
        viewer.SetBitmap(paintingPhoto());
        viewer.SetZoom(zoom);
        const QRect client = viewer.CalculateClientRect();
        viewer.resize(1600 + viewer.width() - client.width(), 1000 + viewer.height() - client.height());
        viewer.show();
        const QRect workspace = viewer.workspaceRect();
        places[0] = QPoint(workspace.width() / 3, workspace.height() / 3);
        places[1] = places[0] + QPoint(7, 5);
        if (withAreas)
            addPaintingAreas(areas, withWall);
        options.showBounds = true;
        options.showLabels = false;
        // Wired as the main window wires its viewer: the areas drawn over each strip of
        // the picture as it is drawn.
        QObject::connect(&viewer, &TImageViewer::beforePaint, [this](QPainter *canvas, const QRect &exposed) {
            const auto t0 = std::chrono::steady_clock::now();
            painter.BeginPaint(*canvas, areas, mode, exposed, viewer.zoom(), viewer.GetOffsetX(), viewer.GetOffsetY(),
                               options);
            areaSeconds += seconds(std::chrono::steady_clock::now() - t0);
        });
        QObject::connect(&viewer, &TImageViewer::pictureStripPainted, [this](QPainter *canvas, const QRect &strip) {
            const auto t0 = std::chrono::steady_clock::now();
            painter.PaintStrip(*canvas, strip);
            areaSeconds += seconds(std::chrono::steady_clock::now() - t0);
        });
        QObject::connect(&viewer, &TImageViewer::afterPaint, [this] {
            const auto t0 = std::chrono::steady_clock::now();
            painter.EndPaint();
            areaSeconds += seconds(std::chrono::steady_clock::now() - t0);
            ++areaPaints;
        });
    }

    void nextPlace()
    {
        turn ^= 1;
        viewer.ScrollTo(places[turn].x(), places[turn].y());
    }

    void paint() { viewer.render(&target, QPoint(), QRegion(viewer.CalculateClientRect()), {}); }

    // The floor: the same visible part of the picture with one drawImage.
    void peerPaint()
    {
        const QRect client = viewer.CalculateClientRect();
        const QRect picture = viewer.workspaceRect().translated(-viewer.GetOffsetX(), -viewer.GetOffsetY()) & client;
        const double s = 100.0 / viewer.zoom();
        const QRectF source((picture.x() + viewer.GetOffsetX()) * s, (picture.y() + viewer.GetOffsetY()) * s,
                            picture.width() * s, picture.height() * s);
        QPainter p(&target);
        for (const QRect &r : QRegion(client).subtracted(QRegion(picture)))
            p.fillRect(r, viewer.palette().window());
        p.drawImage(QRectF(picture), paintingPhoto(), source);
    }
};

// range(0): zoom x 10; range(1): edit mode; range(2): the wall area (0 none).
void paintAreas(benchmark::State &state, bool withAreas)
{
    const double zoom = state.range(0) / 10.0;
    const int withWall = withAreas ? int(state.range(2)) : 0;
    PaintingScene scene(zoom, TPictureHost::TEditMode(state.range(1)), withAreas, withWall);
    std::string label = !withAreas ? "no areas" : state.range(1) == TPictureHost::emPrepare ? "Prepare" : "Colorize";
    if (withWall != 0)
        label += withWall == 1 ? ", wall" : ", wand on the plaster";
    state.SetLabel(label);
    // The peer paints the same place right after each paint, so both see the same load
    // and both are averaged the same way.
    PaintingScene peerScene(zoom, TPictureHost::emPrepare, false);
    scene.paint(); // frames made once per zoom, not counted
    scene.areaSeconds = 0;
    scene.areaPaints = 0;
    double total = 0, peerTotal = 0;
    for (auto _ : state) {
        scene.nextPlace();
        double t0 = processSeconds();
        scene.paint();
        benchmark::DoNotOptimize(scene.target.constBits());
        const double seconds = processSeconds() - t0;
        state.SetIterationTime(seconds);
        total += seconds;
        peerScene.nextPlace();
        t0 = processSeconds();
        peerScene.peerPaint();
        benchmark::DoNotOptimize(peerScene.target.constBits());
        peerTotal += processSeconds() - t0;
    }
    state.counters["zoom"] = zoom;
    state.counters["x_peer"] = total / peerTotal;
    state.counters["peer_ms"] = peerTotal / double(state.iterations()) * 1000;
    state.counters["areas_ms"] = scene.areaSeconds / scene.areaPaints * 1000;
    if (withWall != 0)
        state.counters["wall_rects"] = wallArea(withWall).rectCount();
}

void BM_PaintAreas(benchmark::State &state)
{
    paintAreas(state, true);
}

// The view alone, without areas: the part of each ratio above that is not the areas'.
void BM_PaintViewAlone(benchmark::State &state)
{
    paintAreas(state, false);
}

void BM_PaintPeer(benchmark::State &state)
{
    const double zoom = state.range(0) / 10.0;
    PaintingScene scene(zoom, TPictureHost::emPrepare, false);
    for (auto _ : state) {
        scene.nextPlace();
        scene.peerPaint();
        benchmark::DoNotOptimize(scene.target.constBits());
    }
    state.counters["zoom"] = zoom;
}

// A zoom change as the user makes it: the view (1600 x 1000, Prepare) shows the picture
// at half the zoom, one wand area on it, scrolled to the area's middle, and is scrolled
// to the area's middle again after the change (range(1): 2, the plaster's, several
// hundred thousand rectangles; 3, the rough wall's, millions; 4, the blotchy wall's);
// the zoom box sets range(0) per cent, and the time runs until the view is painted at
// it (areas_ms: the part spent on the areas). range(2): 1, a zoom not shown before (the
// frames the painter kept at every zoom dropped first; what it learnt of the area's
// pixels while showing the zoom before stays, as it does for the user); 0, the zoom
// shown just before, as when the user goes back to it. The peer: the same change and
// paint of the same view without the area, right after, so both meet the same load;
// x_peer is the ratio of the wall-clock times (the user waits for all of it).
void BM_ZoomChange(benchmark::State &state)
{
    const double to = double(state.range(0)), from = to / 2;
    const int wall = int(state.range(1));
    const bool fresh = state.range(2) != 0;
    PaintingScene scene(from, TPictureHost::emPrepare, false), peer(from, TPictureHost::emPrepare, false);
    scene.areas.Add().BuildArea(wallArea(wall), true);
    // The middle of the area in view at the zoom shown, as the user looks at it and
    // zooms in on it.
    const auto showMiddle = [&](PaintingScene &s) {
        const QPoint middle = s.viewer.ImageToWorkspace(wallArea(wall).boundingRect().center());
        const QRect client = s.viewer.CalculateClientRect();
        s.viewer.ScrollTo(middle.x() - client.width() / 2, middle.y() - client.height() / 2);
    };
    const auto change = [&](PaintingScene &s, bool clear) {
        s.viewer.SetZoom(from);
        showMiddle(s);
        s.paint();
        if (clear)
            s.painter.ForgetFrames();
        s.areaSeconds = 0; // the areas' part of the change alone
        const auto t0 = std::chrono::steady_clock::now();
        s.viewer.SetZoom(to);
        showMiddle(s);
        s.paint();
        benchmark::DoNotOptimize(s.target.constBits());
        return seconds(std::chrono::steady_clock::now() - t0);
    };
    double total = 0, peerTotal = 0, areaTotal = 0;
    for (auto _ : state) {
        const double t = change(scene, fresh);
        areaTotal += scene.areaSeconds;
        state.SetIterationTime(t);
        total += t;
        peerTotal += change(peer, fresh);
    }
    state.SetLabel(std::string(wall == 4   ? "blotchy wall's wand area"
                               : wall == 3 ? "rough wall's wand area"
                                           : "plaster's wand area")
                   + (fresh ? ", new zoom" : ", zoom shown before"));
    state.counters["x_peer"] = total / peerTotal;
    state.counters["peer_ms"] = peerTotal / double(state.iterations()) * 1000;
    state.counters["areas_ms"] = areaTotal / double(state.iterations()) * 1000;
    state.counters["rects"] = wallArea(wall).rectCount();
    state.counters["kept_MB"] = double(scene.painter.memoryBytes()) / 1e6;
}

// Without areas the view and the peer paint the same pixels.
bool viewMatchesPeer()
{
    for (const double zoom : {12.5, 100.0}) {
        PaintingScene a(zoom, TPictureHost::emPrepare, false), b(zoom, TPictureHost::emPrepare, false);
        a.nextPlace();
        b.nextPlace();
        a.target.fill(Qt::black);
        b.target.fill(Qt::black);
        a.paint();
        b.peerPaint();
        if (a.target != b.target)
            return false;
    }
    return true;
}

// With the areas, each wall among them, the view paints what drawImage of the same
// place paints with the same areas drawn over it, at both zooms and in both modes; and
// the walls are there to draw: the wand marked its wall.
bool areasMatchPeer()
{
    if (wandWall().rectCount() < 10000 || wallArea(1).rectCount() < 10000)
        return false;
    for (const int wall : {1, 2}) {
        for (const double zoom : {12.5, 100.0}) {
            for (const auto mode : {TPictureHost::emPrepare, TPictureHost::emColorize}) {
                PaintingScene a(zoom, mode, true, wall), b(zoom, mode, false);
                addPaintingAreas(b.areas, wall);
                a.nextPlace();
                b.nextPlace();
                a.target.fill(Qt::black);
                b.target.fill(Qt::black);
                a.paint();
                b.peerPaint();
                QPainter canvas(&b.target);
                const QRect client = b.viewer.CalculateClientRect();
                canvas.setClipRect(client);
                b.painter.PaintAreas(canvas, b.areas, mode, client, b.viewer.zoom(), b.viewer.GetOffsetX(),
                                     b.viewer.GetOffsetY(), b.options);
                canvas.end();
                if (a.target != b.target) {
                    std::fprintf(stderr, "wall %d at zoom %g %%, edit mode %d:\n", wall, zoom, int(mode));
                    return false;
                }
            }
        }
    }
    return true;
}

} // namespace

BENCHMARK(BM_PaintAreas)
    ->Args({1000, TPictureHost::emPrepare, 0})
    ->Args({1000, TPictureHost::emColorize, 0})
    ->Args({125, TPictureHost::emPrepare, 0})
    ->Args({125, TPictureHost::emColorize, 0})
    ->Args({1000, TPictureHost::emPrepare, 1})
    ->Args({1000, TPictureHost::emColorize, 1})
    ->Args({125, TPictureHost::emPrepare, 1})
    ->Args({125, TPictureHost::emColorize, 1})
    ->Args({1000, TPictureHost::emPrepare, 2})
    ->Args({1000, TPictureHost::emColorize, 2})
    ->Args({125, TPictureHost::emPrepare, 2})
    ->Args({125, TPictureHost::emColorize, 2})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintViewAlone)
    ->Args({1000, TPictureHost::emPrepare, 0})
    ->Args({125, TPictureHost::emPrepare, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintPeer)->Arg(1000)->Arg(125)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomChange)
    ->ArgsProduct({{200, 400}, {2, 3, 4}, {1, 0}})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    if (!commitAgreesWithPlainRegions()) {
        std::fprintf(stderr, "the commit and plain region arithmetic disagree\n");
        return 1;
    }
    if (!viewMatchesPeer()) {
        std::fprintf(stderr, "the view and drawImage painted different pixels\n");
        return 1;
    }
    if (!areasMatchPeer()) {
        std::fprintf(stderr, "the view with the areas and drawImage with the same areas painted different pixels\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
