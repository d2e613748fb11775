// The magic wand on a 6000 x 4000 wall: a textured colour with thousands of windows and
// specks outside the tolerance, clicked once. Two walls: a smooth one whose grain (+-12)
// lies wholly within the tolerance, and a rough one whose grain (+-22) straddles it, so
// that about a quarter of the wall's pixels are rejected one by one (the speckled band a
// textured wall gives at the default tolerance); range(0) is the grain. Against OpenCV's flood
// fill doing the same work (4-connected, fixed range to the seed, mask only, same
// tolerance) on a 3-channel copy made before timing, its mask cleared in the loop.
// The fill, the region built from it and the whole click to the new area holding its
// rectangles are timed; the pixel sets are checked identical once.

#include "MagicW.h"
#include "QORAreas.h"
#include "Regions.h"
#include "RoughWall.h"

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

namespace {

constexpr int kWidth = tw::bench::kRoughWallWidth;
constexpr int kHeight = tw::bench::kRoughWallHeight;
constexpr int kTolerance = 20;
constexpr QPoint kClick = tw::bench::kRoughWallClick;

constexpr int kSmooth = tw::bench::kSmoothGrain;
constexpr int kRough = tw::bench::kRoughGrain;

QImage makeWall(int grain)
{
    return tw::bench::makeRoughWall(grain);
}

const QImage &wall(int grain = kSmooth)
{
    static const QImage smooth = makeWall(kSmooth);
    static const QImage rough = makeWall(kRough);
    return grain == kRough ? rough : smooth;
}

QRgb seed(int grain = kSmooth)
{
    return wall(grain).pixel(kClick);
}

cv::Mat asBgr(const QImage &picture)
{
    cv::Mat bgr(kHeight, kWidth, CV_8UC3);
    for (int y = 0; y < kHeight; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        auto *out = bgr.ptr<cv::Vec3b>(y);
        for (int x = 0; x < kWidth; ++x)
            out[x] = cv::Vec3b(uchar(qBlue(line[x])), uchar(qGreen(line[x])), uchar(qRed(line[x])));
    }
    return bgr;
}

const cv::Mat &wall3(int grain = kSmooth)
{
    static const cv::Mat smooth = asBgr(wall(kSmooth));
    static const cv::Mat rough = asBgr(wall(kRough));
    return grain == kRough ? rough : smooth;
}

int peerFill(cv::Mat &mask, int grain = kSmooth)
{
    mask.setTo(0);
    cv::Mat image = wall3(grain);
    const cv::Scalar diff(kTolerance, kTolerance, kTolerance);
    return cv::floodFill(image, mask, cv::Point(kClick.x(), kClick.y()), cv::Scalar(), nullptr, diff, diff,
                         4 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY | (1 << 8));
}

bool wandMatchesPeer(int grain)
{
    const TMagicW::TFill fill = TMagicW::Fill(wall(grain), kClick.x(), kClick.y(), kTolerance, seed(grain));
    cv::Mat mask(kHeight + 2, kWidth + 2, CV_8UC1);
    const int peerCount = peerFill(mask, grain);
    if (fill.count != peerCount) {
        std::fprintf(stderr, "wand %lld pixels, peer %d\n", static_cast<long long>(fill.count), peerCount);
        return false;
    }
    std::vector<std::uint8_t> ours(std::size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        const uchar *peer = mask.ptr<uchar>(y + 1) + 1;
        for (int x = 0; x < kWidth; ++x) {
            ours[std::size_t(y) * kWidth + std::size_t(x)] = fill.marked(x, y);
            if (bool(peer[x]) != fill.marked(x, y)) {
                std::fprintf(stderr, "pixel %d,%d differs\n", x, y);
                return false;
            }
        }
    }
    const QRegion region = TMagicW::RegionOf(fill);
    return tw::regionMask(region, kWidth, kHeight) == ours;
}

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The fill, each click followed by the peer's (not counted in the time), so that both
// meet the same load; x_peer is the ratio of their processor times.
void BM_WandFill(benchmark::State &state)
{
    const int grain = int(state.range(0));
    cv::Mat mask(kHeight + 2, kWidth + 2, CV_8UC1);
    double ours = 0, peer = 0;
    std::int64_t marked = 0;
    for (auto _ : state) {
        double t0 = threadSeconds();
        TMagicW::TFill fill = TMagicW::Fill(wall(grain), kClick.x(), kClick.y(), kTolerance, seed(grain));
        benchmark::DoNotOptimize(fill.count);
        ours += threadSeconds() - t0;
        state.PauseTiming();
        marked = fill.count;
        fill = TMagicW::TFill();
        t0 = threadSeconds();
        benchmark::DoNotOptimize(peerFill(mask, grain));
        peer += threadSeconds() - t0;
        state.ResumeTiming();
    }
    state.counters["x_peer"] = ours / peer;
    state.counters["peer_ms"] = peer / double(state.iterations()) * 1e3;
    state.counters["marked_Mpx"] = double(marked) / 1e6;
}

void BM_PeerFloodFill(benchmark::State &state)
{
    const int grain = int(state.range(0));
    cv::Mat mask(kHeight + 2, kWidth + 2, CV_8UC1);
    for (auto _ : state)
        benchmark::DoNotOptimize(peerFill(mask, grain));
}

void BM_WandRegion(benchmark::State &state)
{
    const int grain = int(state.range(0));
    const TMagicW::TFill fill = TMagicW::Fill(wall(grain), kClick.x(), kClick.y(), kTolerance, seed(grain));
    int rects = 0;
    for (auto _ : state) {
        const QRegion region = TMagicW::RegionOf(fill);
        rects = region.rectCount();
    }
    state.counters["rects"] = rects;
}

// A click to the new area holding its rectangles.
void BM_WandClickToArea(benchmark::State &state)
{
    const int grain = int(state.range(0));
    TQORAreas areas;
    areas.SetPictureSize(wall().size());
    for (auto _ : state) {
        const std::optional<QRegion> region =
            TMagicW::Run(wall(grain), kClick.x(), kClick.y(), kTolerance, seed(grain));
        TQORArea &area = areas.Add();
        area.BuildArea(*region, true);
        benchmark::DoNotOptimize(area.GetRectangles().Count());
        state.PauseTiming();
        areas.Clear();
        state.ResumeTiming();
    }
}

void BM_MemcpyFloor(benchmark::State &state)
{
    std::vector<std::uint8_t> target(wall().sizeInBytes());
    for (auto _ : state) {
        std::memcpy(target.data(), wall().constBits(), target.size());
        benchmark::DoNotOptimize(target.data());
    }
}

} // namespace

BENCHMARK(BM_WandFill)->Arg(kSmooth)->Arg(kRough)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerFloodFill)->Arg(kSmooth)->Arg(kRough)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WandRegion)->Arg(kSmooth)->Arg(kRough)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WandClickToArea)->Arg(kSmooth)->Arg(kRough)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyFloor)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    for (const int grain : {kSmooth, kRough}) {
        if (!wandMatchesPeer(grain)) {
            std::fprintf(stderr, "the wand and the peer flood fill marked different pixels (grain %d)\n", grain);
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
