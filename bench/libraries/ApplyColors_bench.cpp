// Applying a list of ten colours to ten large areas of a 24-megapixel photograph in one
// dialog, against ten dialogs of one colour each (as a swatch's "Preview..." does), in
// the same run. The batch should cost no more than the sum of its rows: each row builds
// its area's mask once and repaints once, and nothing else is rebuilt per row.

#include "ApplyColorsDlg.h"
#include "ClientDataSet.h"
#include "ColorManager.h"
#include "PeerTiming.h"
#include "PictureAreasHost.h"
#include "toolWndZonepic.h"

#include <benchmark/benchmark.h>

#include <QRegion>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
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

BENCHMARK(BM_TenDialogsOfOneColour)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OneDialogOfTenColours)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
