// Applying a colour to a large area of a 24-megapixel photograph: building the masks,
// the luminance analysis and the recolouring, separately and as a whole, each as a
// multiple of one memcpy of the picture measured in the same run. Then the same with
// the area prepared once (TPreparedArea): the first colour, which prepares it, and
// later colours, which only recolour; checked once to give the plain path's bytes.

#include "AreaMask.h"
#include "Colorizer.h"
#include "PreparedArea.h"
#include "MemcpyFloor.h"
#include "WallScene.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QRegion>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

using tw::bench::kWallHeight;
using tw::bench::kWallWidth;
constexpr int kWidth = kWallWidth;
constexpr int kHeight = kWallHeight;

const tw::bench::WallScene &scene()
{
    return tw::bench::wallScene();
}

const TColor kColor = TColor::fromRgb(92, 141, 187);

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// One memcpy of the picture, the floor every ratio is taken against (best of several).
double memcpySeconds()
{
    static const double best = tw::bench::memcpyFloorSeconds(scene().photo);
    return best;
}

// Checks once that the engine wrote what the formulas give, pixel by pixel, in the
// plainest form: inside pixels get channel x Y / Ref, blended ones the weighted mean,
// untouched ones keep the photo.
void checkOnce(const TAreaMasks &masks, const TColorizer &c, const QImage &target)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const auto &s = scene();
    std::size_t inside = 0;
    const int ref = c.referenceLuminance();
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const QRgb o = s.photo.pixel(x, y);
            const int a = masks.alphaAt(x, y);
            inside += masks.insideAt(x, y);
            const int Y = (21 * qRed(o) + 71 * qGreen(o) + 8 * qBlue(o)) / 100;
            auto mix = [&](int orig, int col) { return ((255 - a) * orig + a * std::min(255, col * Y / ref)) / 255; };
            const QRgb expected = a == 0 ? o : qRgb(mix(qRed(o), kColor.red()), mix(qGreen(o), kColor.green()), mix(qBlue(o), kColor.blue()));
            if (target.pixel(x, y) != expected) {
                std::fprintf(stderr, "recoloured pixel %d,%d differs\n", x, y);
                std::abort();
            }
        }
    }
    if (inside != s.wallPixels) {
        std::fprintf(stderr, "inside mask holds %zu pixels, the wall %zu\n", inside, s.wallPixels);
        std::abort();
    }
}

// Runs `step` per iteration and reports its time as a multiple of the memcpy.
template <typename Step>
void timed(benchmark::State &state, Step step)
{
    const double floor = memcpySeconds();
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        step();
        total += seconds(std::chrono::steady_clock::now() - t0);
    }
    state.counters["x_memcpy"] = total / double(state.iterations()) / floor;
    state.counters["memcpy_ms"] = floor * 1e3;
    state.counters["area_Mpx"] = double(scene().wallPixels) / 1e6;
    state.counters["rects"] = double(scene().wall.rectCount());
}

void BM_Memcpy(benchmark::State &state)
{
    const QImage &src = scene().photo;
    QImage dst(src.size(), src.format());
    timed(state, [&] {
        std::memcpy(dst.bits(), src.constBits(), std::size_t(src.sizeInBytes()));
        benchmark::ClobberMemory();
    });
}

void BM_BuildAreaMask(benchmark::State &state)
{
    TAreaMasks masks;
    timed(state, [&] {
        BuildAreaMask(masks, scene().wall, kWidth, kHeight);
        benchmark::DoNotOptimize(masks.alpha.data());
    });
}

void BM_Analyze(benchmark::State &state)
{
    TAreaMasks masks;
    BuildAreaMask(masks, scene().wall, kWidth, kHeight);
    timed(state, [&] {
        TColorizer c;
        c.Analyze(scene().wall, scene().photo, masks);
        benchmark::DoNotOptimize(c.Level70);
    });
}

void BM_Recolor(benchmark::State &state)
{
    TAreaMasks masks;
    BuildAreaMask(masks, scene().wall, kWidth, kHeight);
    TColorizer c;
    c.Analyze(scene().wall, scene().photo, masks);
    QImage target = scene().photo.copy();
    timed(state, [&] { c.Recolor(scene().photo, target, masks, kColor); });
    checkOnce(masks, c, target);
}

void BM_WholeApply(benchmark::State &state)
{
    TAreaMasks masks;
    QImage target = scene().photo.copy();
    timed(state, [&] {
        BuildAreaMask(masks, scene().wall, kWidth, kHeight);
        TColorizer c;
        c.Analyze(scene().wall, scene().photo, masks);
        c.Recolor(scene().photo, target, masks, kColor);
    });
}

// The prepared path writes the plain path's bytes, for a colour and for none.
void checkPreparedOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const TPreparedArea prepared(scene().wall, scene().photo);
    for (const TColor color : {kColor, clNone}) {
        QImage plain = scene().photo.copy(), fast = scene().photo.copy();
        // Start from another colour so that clNone has something to give back.
        prepared.Recolor(scene().photo, plain, TColor::fromRgb(200, 30, 60));
        prepared.Recolor(scene().photo, fast, TColor::fromRgb(200, 30, 60));
        TAreaMasks masks;
        BuildAreaMask(masks, scene().wall, kWidth, kHeight);
        TColorizer c;
        c.Analyze(scene().wall, scene().photo, masks);
        c.Recolor(scene().photo, plain, masks, color);
        prepared.Recolor(scene().photo, fast, color);
        if (plain != fast) {
            std::fprintf(stderr, "the prepared area recolours differently\n");
            std::abort();
        }
    }
}

// Preparing the area: masks, analysis and the runs the recolour walks.
void BM_PrepareArea(benchmark::State &state)
{
    timed(state, [&] {
        const TPreparedArea prepared(scene().wall, scene().photo);
        benchmark::DoNotOptimize(prepared.bounds());
    });
}

// The first colour on an area: preparing it and recolouring.
void BM_FirstApplyPrepared(benchmark::State &state)
{
    checkPreparedOnce();
    QImage target = scene().photo.copy();
    timed(state, [&] {
        const TPreparedArea prepared(scene().wall, scene().photo);
        prepared.Recolor(scene().photo, target, kColor);
    });
}

// Each later colour: the recolour alone, 60 colours one after another, per colour.
void BM_LaterApplyPrepared(benchmark::State &state)
{
    const TPreparedArea prepared(scene().wall, scene().photo);
    QImage target = scene().photo.copy();
    int turn = 0;
    timed(state, [&] {
        const int i = turn++ % 60;
        prepared.Recolor(scene().photo, target, TColor::fromRgb((37 * i + 40) % 256, (91 * i + 120) % 256, (53 * i + 200) % 256));
    });
}

} // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_BuildAreaMask)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Analyze)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Recolor)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_WholeApply)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_PrepareArea)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_FirstApplyPrepared)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_LaterApplyPrepared)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK_MAIN();
