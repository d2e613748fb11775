// Applying a colour to a large area of a 24-megapixel photograph: building the masks,
// the luminance analysis and the recolouring, separately and as a whole, each as a
// multiple of one memcpy of the picture measured in the same run.

#include "AreaMask.h"
#include "Colorizer.h"
#include "Regions.h"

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

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

struct Scene
{
    QImage photo;
    QRegion wall;
    std::size_t wallPixels = 0;
};

// A plastered wall with a jagged outline, a grid of windows with ragged frames and
// seven thousand small holes (vents, flaking), in front of sky and ground. Seeded.
Scene makeScene()
{
    Scene s;
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> jitter(-3, 3);

    struct Blob
    {
        int cx, cy, r;
    };
    std::vector<Blob> blobs;
    std::uniform_int_distribution<int> bx(300, kWidth - 300), by(400, kHeight - 400), br(4, 16);
    for (int k = 0; k < 7000; ++k)
        blobs.push_back({bx(rng), by(rng), br(rng)});
    std::sort(blobs.begin(), blobs.end(), [](const Blob &a, const Blob &b) { return a.cy - a.r < b.cy - b.r; });

    // Spans of the wall row by row: [left, right) minus windows and blobs.
    std::vector<QRect> rects;
    const int top = 250, bottom = 3850;
    std::vector<std::pair<int, int>> holes;
    for (int y = top; y < bottom; ++y) {
        const int left = 150 + jitter(rng) + int(20 * std::sin(y * 0.01));
        const int right = kWidth - 150 + jitter(rng);
        holes.clear();
        for (int wy = 0; wy < 6; ++wy) {
            const int y0 = 450 + wy * 560, y1 = y0 + 300;
            if (y < y0 || y >= y1)
                continue;
            for (int wx = 0; wx < 9; ++wx) {
                const int x0 = 400 + wx * 620;
                holes.emplace_back(x0 + jitter(rng), x0 + 330 + jitter(rng));
            }
        }
        for (const Blob &b : blobs) {
            if (b.cy - b.r > y)
                break;
            const int dy = y - b.cy;
            if (dy * dy > b.r * b.r)
                continue;
            const int half = int(std::sqrt(double(b.r * b.r - dy * dy)));
            holes.emplace_back(b.cx - half, b.cx + half + 1);
        }
        std::sort(holes.begin(), holes.end());
        int x = left;
        for (const auto &[h0, h1] : holes) {
            if (h0 > x)
                rects.emplace_back(QPoint(x, y), QPoint(std::min(h0, right) - 1, y));
            x = std::max(x, h1);
            if (x >= right)
                break;
        }
        if (x < right)
            rects.emplace_back(QPoint(x, y), QPoint(right - 1, y));
    }
    s.wall = tw::regionFromRects(std::span<const QRect>(rects));
    for (const QRect &r : s.wall)
        s.wallPixels += std::size_t(r.width()) * std::size_t(r.height());

    // Plaster: a warm base with grain and soft shading; the holes dark, the rest sky
    // and ground. Colours come from the region so that the picture matches the wall.
    s.photo = QImage(kWidth, kHeight, QImage::Format_RGB32);
    std::vector<std::uint8_t> inside = tw::regionMask(s.wall, kWidth, kHeight);
    std::uniform_int_distribution<int> grain(-18, 18);
    for (int y = 0; y < kHeight; ++y) {
        auto *line = reinterpret_cast<QRgb *>(s.photo.scanLine(y));
        const std::uint8_t *in = inside.data() + std::size_t(y) * kWidth;
        for (int x = 0; x < kWidth; ++x) {
            const int shade = int(30 * std::sin(x * 0.002) + 20 * std::cos(y * 0.003));
            const int g = grain(rng);
            if (in[x])
                line[x] = qRgb(std::clamp(190 + shade + g, 0, 255), std::clamp(172 + shade + g, 0, 255),
                               std::clamp(140 + shade + g, 0, 255));
            else if (y < 250)
                line[x] = qRgb(120 + (g & 7), 170 + (g & 7), 230);
            else
                line[x] = qRgb(std::clamp(40 + g, 0, 255), std::clamp(45 + g, 0, 255), std::clamp(50 + g, 0, 255));
        }
    }
    return s;
}

const Scene &scene()
{
    static const Scene s = makeScene();
    return s;
}

const TColor kColor = TColor::fromRgb(92, 141, 187);

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// One memcpy of the picture, the floor every ratio is taken against (best of several).
double memcpySeconds()
{
    static const double best = [] {
        const QImage &src = scene().photo;
        QImage dst(src.size(), src.format());
        double b = 1e9;
        for (int k = 0; k < 15; ++k) {
            const auto t0 = std::chrono::steady_clock::now();
            std::memcpy(dst.bits(), src.constBits(), std::size_t(src.sizeInBytes()));
            benchmark::ClobberMemory();
            b = std::min(b, seconds(std::chrono::steady_clock::now() - t0));
        }
        if (std::memcmp(dst.constBits(), src.constBits(), std::size_t(src.sizeInBytes())) != 0)
            std::abort();
        return b;
    }();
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
    const Scene &s = scene();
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

} // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_BuildAreaMask)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Analyze)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Recolor)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_WholeApply)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK_MAIN();
