// The colour controls' renderers against a floor that only writes the same pixels.

#include "ColorGradient.h"
#include "ColorSelector.h"
#include "ColorSlider.h"
#include "ColorWheel.h"
#include "ColorManager.h"
#include "D3DSphere.h"
#include "DBColorScheme.h"
#include "GraphicView.h"
#include "ZoomBMP.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// The floor: a constant written through the row pointers of a new image.
void BM_Floor(benchmark::State &state)
{
    // Width and height come from the Args below, several of which match sizes the subjects draw:
    // 50 x 100 slider, 201 x 201 gradient, 256 x 256 sphere and magnifier, 200 x 140 swatch grid.
    const int w = int(state.range(0)), h = int(state.range(1));
    for (auto _ : state) {
        // A new image on every iteration, since each subject returns a fresh image per call, so
        // allocation is counted on both sides.
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < w; ++x)
                line[x] = 0xFF808080u;
        }
        // Passing the pixel pointer keeps the compiler from dropping the writes.
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_Wheel(benchmark::State &state)
{
    // The wheel is configured once, outside the loop, so only Render is timed.
    TColorWheel wheel;
    wheel.SetAlfa(40);
    wheel.SetRelationship(TColorWheel::Sextet);
    for (auto _ : state) {
        QImage image = wheel.Render();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_Selector(benchmark::State &state)
{
    ColorSelectorMath::Scene scene;
    scene.rows = 6;
    // Six distinct colours; for i = 5 the colour is (200, 105, 128).
    for (int i = 0; i < 6; ++i)
        scene.colors[std::size_t(i)] = TColor::fromRgb(40 * i, 255 - 30 * i, 128);
    scene.frame = QRect(QPoint(26, 20), QPoint(39, 40));
    scene.hasSelected = true;
    for (auto _ : state) {
        QImage image = ColorSelectorMath::Render(scene);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_Slider(benchmark::State &state)
{
    for (auto _ : state) {
        QImage image = ColorSliderMath::RenderStrip(QSize(50, 100), true, 0xFFF0F0F0);
        ColorSliderMath::DrawMarker(image, 120);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_Gradient(benchmark::State &state)
{
    // The size never changes, so the marker's rectangle is computed once, outside the loop.
    const QRect d = ColorGradientMath::DrawingRect(QSize(201, 201));
    for (auto _ : state) {
        QImage image = ColorGradientMath::RenderSquare(QSize(201, 201), 210, true, 0xFFF0F0F0);
        ColorGradientMath::DrawMarker(image, d, 0.3, 0.6);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// Two turns composed from the identity; used by both sphere benchmarks and by the agreement check,
// so the fast path is timed at an orientation it was checked at.
const QQuaternion kTurned = SphereMath::Turned(SphereMath::Turned(QQuaternion(), 35, -20), 0, 77);

void BM_Sphere(benchmark::State &state)
{
    const QImage material = TD3DSphere::DefaultMaterial();
    for (auto _ : state) {
        QImage image = SphereMath::Render(material, QSize(256, 256), kTurned, 0xFFF0F0F0);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_SphereReference(benchmark::State &state)
{
    const QImage material = TD3DSphere::DefaultMaterial();
    for (auto _ : state) {
        // The same scene drawn by the per-pixel reference, giving the fast path's speed-up at
        // matching output.
        QImage image = SphereMath::RenderReference(material, QSize(256, 256), kTurned, 0xFFF0F0F0);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_Magnifier(benchmark::State &state)
{
    const QImage material = TD3DSphere::DefaultMaterial();
    for (auto _ : state) {
        QImage image = ZoomMath::RenderZoom(material, QPoint(100, 80), 25, QSize(256, 256), 0xFFF0F0F0);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_GraphicView(benchmark::State &state)
{
    TGraphicView view;
    // Items are added between BeginUpdate and EndUpdate and only once, so each timed iteration is
    // Render alone.
    view.Items().BeginUpdate();
    QImage swatch(16, 16, QImage::Format_RGB32);
    for (int i = 0; i < state.range(0); ++i) {
        // For i up to 32767, red takes the low 8 bits and green the next 7, so every swatch
        // differs; i = 32767 gives (255, 127, 90).
        swatch.fill(qRgb(i & 0xFF, (i >> 8) & 0x7F, 90));
        TGraphicItem &item = view.Items().Add();
        item.SetCaption(QStringLiteral("Colour %1").arg(i));
        item.SetBitmap(swatch);
    }
    view.Items().EndUpdate();
    view.SetStyle(dsSmallList);
    for (auto _ : state) {
        QImage image = view.Render();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_SwatchGrid(benchmark::State &state)
{
    std::vector<TDBColorScheme::Record> records;
    for (int i = 0; i < state.range(0); ++i) {
        QString code;
        // For the largest argument, 12, the colour is (240, 80, 90), still within 0 to 255.
        TColorManager::TColortoQOR(TColor::fromRgb(20 * i, 200 - 10 * i, 90), code, true);
        records.push_back({QStringLiteral("Colour %1").arg(i), code});
    }
    const QPalette palette = QApplication::palette();
    const QFont font = QApplication::font();
    for (auto _ : state) {
        QImage image = DBColorSchemeMath::Render(records, 1, QSize(200, 140), palette, font, nullptr);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The fast path must show what the per-pixel reference shows before its time counts.
bool sphereAgreesWithReference()
{
    const QImage material = TD3DSphere::DefaultMaterial();
    // Three orientations: the identity, kTurned and kTurned turned further.
    for (const QQuaternion &q : {QQuaternion(), kTurned, SphereMath::Turned(kTurned, -80, 190)}) {
        // Images are compared pixel for pixel; one differing pixel fails the check.
        if (SphereMath::Render(material, QSize(256, 256), q, 0xFFF0F0F0)
            != SphereMath::RenderReference(material, QSize(256, 256), q, 0xFFF0F0F0))
            return false;
    }
    return true;
}

// The peer of the spinning sphere: a bare widget that, on the same 10 ms timer, fills a
// 256 x 256 image pixel by pixel and paints it.
class FloorWidget : public QWidget
{
public:
    // Public so spinOnScreen can count the frames painted while the ticker runs.
    int frames = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QImage image(256, 256, QImage::Format_RGB32);
        // The colour changes on every frame; frames = 1 gives 0xFF3779B1.
        const QRgb c = 0xFF000000u | QRgb(frames * 2654435761u & 0xFFFFFFu);
        for (int y = 0; y < 256; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < 256; ++x)
                line[x] = c;
        }
        // The temporary painter ends with this statement, before the frame count is bumped.
        QPainter(this).drawImage(0, 0, image);
        ++frames;
    }
};

// Runs the event loop for two seconds with a 1 ms probe timer; answers the longest gap
// between its firings, in milliseconds.
double longestStallOverTwoSeconds()
{
    QElapsedTimer clock;
    // last starts at zero, so the first gap is measured from clock.start.
    qint64 last = 0, longest = 0;
    QTimer probe;
    // A precise 1 ms interval makes any gap far above 1 ms mark time the GUI thread spent busy.
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    probe.start();
    QTimer::singleShot(2000, qApp, &QCoreApplication::quit);
    QApplication::exec();
    // Nanoseconds to milliseconds: 3,500,000 ns gives 3.5.
    return double(longest) / 1e6;
}

// The shown sphere spinning at speed 3 for two seconds against the peer: frames drawn
// and the longest GUI-thread stall of each.
void spinOnScreen()
{
    TD3DSphere sphere;
    sphere.resize(256, 256);
    sphere.show();
    // The widget is shown and painted before counting, so those frames stay out of the totals.
    QApplication::processEvents();
    sphere.SetSpeed(3);
    const int before = sphere.RenderCount();
    sphere.SetRotate(true);
    const double sphereStall = longestStallOverTwoSeconds();
    sphere.SetRotate(false);
    // Only frames rendered while rotation was on are counted.
    const int sphereFrames = sphere.RenderCount() - before;
    sphere.hide();

    FloorWidget floor;
    floor.resize(256, 256);
    floor.show();
    QApplication::processEvents();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(10);
    // Each 10 ms tick schedules a repaint, matching the sphere's timer.
    QObject::connect(&ticker, &QTimer::timeout, &floor, qOverload<>(&QWidget::update));
    const int floorBefore = floor.frames;
    ticker.start();
    const double floorStall = longestStallOverTwoSeconds();
    ticker.stop();
    // Printed directly, since this measurement runs outside the benchmark framework.
    std::printf("sphere spinning 2 s at speed 3: %d frames, longest GUI-thread stall %.2f ms; "
                "peer (pixel fill, same timer): %d frames, longest stall %.2f ms\n",
                sphereFrames, sphereStall, floor.frames - floorBefore, floorStall);
}

} // namespace

BENCHMARK(BM_Floor)
    ->Args({200, 200})
    ->Args({300, 300})
    ->Args({50, 100})
    ->Args({201, 201})
    ->Args({256, 256})
    ->Args({121, 97})
    ->Args({200, 140})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Wheel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Selector)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Slider)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Gradient)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sphere)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SphereReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Magnifier)->Unit(benchmark::kMicrosecond);
// A short list and one of 32767 items; the swatch colours stay distinct up to that count.
BENCHMARK(BM_GraphicView)->Arg(32)->Arg(32767)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SwatchGrid)->Arg(5)->Arg(12)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // Checked before any timing, so a mismatching fast path never gets a time reported.
    if (!sphereAgreesWithReference()) {
        std::fprintf(stderr, "the sphere's fast path and its per-pixel reference drew different pixels\n");
        return 1;
    }
    spinOnScreen();
    // Called after QApplication, which may already have removed the options it recognises from
    // argc and argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
