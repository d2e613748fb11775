// The colour chip recolouring its texture: a new colour previewed on a 640 x 480
// texture, the first one on a texture (which studies it) and the next ones, against the
// engine run in its own order for each colour and against one memcpy of the texture.

#include "PeerTiming.h"
#include "TexturePreview.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

using tw::bench::record;

// The texture is 640 by 480 RGB32 pixels at 4 bytes each, so one copy moves 1,228,800 bytes.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Brick-like: rows of bricks of varying shade with darker joints and grain. Seeded.
const QImage &texture()
{
    // Built once on first call and shared by every benchmark. Rows are 24 pixels high and bricks
    // 60 wide, with every odd row shifted by 30. The first 3 pixels of each row and of each brick
    // are joint: for y = 30 and x = 30, row 1 shifts x to 60, column 1, and 60 % 60 = 0 marks a
    // joint.
    static const QImage image = [] {
        QImage t(kWidth, kHeight, QImage::Format_RGB32);
        std::mt19937 rng(20241214);
        std::uniform_int_distribution<int> grain(-18, 18), shade(-30, 30);
        std::vector<int> brickShade(64 * 64);
        for (int &s : brickShade)
            s = shade(rng);
        for (int y = 0; y < kHeight; ++y) {
            auto *line = reinterpret_cast<QRgb *>(t.scanLine(y));
            const int row = y / 24;
            for (int x = 0; x < kWidth; ++x) {
                const int col = (x + (row % 2) * 30) / 60;
                const bool joint = y % 24 < 3 || (x + (row % 2) * 30) % 60 < 3;
                // Joints get base 70; bricks get 150 plus a shade in [-30, 30], picked per brick
                // from a 64 by 64 table.
                const int base = joint ? 70 : 150 + brickShade[std::size_t((row % 64) * 64 + col % 64)];
                const int v = std::clamp(base + grain(rng), 0, 255);
                // Red sits 40 above and blue 30 below the grey value, each held inside 0..255.
                line[x] = qRgb(std::min(255, v + 40), v, std::max(0, v - 30));
            }
        }
        return t;
    }();
    return image;
}

TColor colourOf(std::size_t i)
{
    // Multipliers 37, 91 and 53 step the three channels: i = 7 gives (3, 125, 115). Each
    // multiplier is odd, so each channel repeats only after 256 colours.
    return TColor::fromRgb(int(i * 37 % 256), int(i * 91 % 256), int(i * 53 % 256));
}

[[noreturn]] void die(const char *what)
{
    std::fprintf(stderr, "texture preview benchmark: %s\n", what);
    std::abort();
}

// The fast path gives the engine's picture, first colour and later ones.
void checkAgreement()
{
    // Runs once per process; a mismatch on any of the first four colours aborts the whole
    // benchmark binary.
    static bool checked = false;
    if (checked)
        return;
    checked = true;
    TTexturePreview preview;
    preview.SetTexture(texture());
    for (std::size_t i = 0; i < 4; ++i) {
        if (preview.Recolor(colourOf(i)) != TTexturePreview::RecolorOnce(texture(), colourOf(i)))
            die("the preview differs from the engine's order");
    }
}

void Floor_Memcpy(benchmark::State &state)
{
    // The agreement check runs here, before the clock starts.
    checkAgreement();
    const QImage &t = texture();
    std::vector<uchar> copy(std::size_t(t.sizeInBytes()));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::memcpy(copy.data(), t.constBits(), copy.size());
        // DoNotOptimize and ClobberMemory keep the copy from being dropped as unused.
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    record(state, "memcpy", start);
}

void Peer_EngineOrder(benchmark::State &state)
{
    std::size_t i = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(TTexturePreview::RecolorOnce(texture(), colourOf(i++)));
    record(state, "engine", start, "memcpy");
}

void Preview_FirstColour(benchmark::State &state)
{
    std::size_t i = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // A fresh preview on each iteration, so the time includes SetTexture as well as the first
        // Recolor.
        TTexturePreview preview;
        preview.SetTexture(texture());
        benchmark::DoNotOptimize(preview.Recolor(colourOf(i++)));
    }
    record(state, "first", start, "memcpy");
}

void Preview_NextColour(benchmark::State &state)
{
    // Set up once before the clock starts; every iteration then recolours the same preview with a
    // new colour.
    TTexturePreview preview;
    preview.SetTexture(texture());
    std::size_t i = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(preview.Recolor(colourOf(i++)));
    record(state, "next", start, "memcpy");
}

} // namespace

BENCHMARK(Floor_Memcpy)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(Peer_EngineOrder)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(Preview_FirstColour)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(Preview_NextColour)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
