// Editing areas on a large picture.
//
// Committing a selection: an area of 100,000 rectangles (2,000 one-pixel rows of 50
// spans) combined with an ellipse inscribed in (1000,1000)-(5000,3000), added and then
// subtracted, against building the area's region from its sorted rectangles
// (regionFromRects). The area is put back outside the timing, with its region built as
// the last paint left it.

#include "EllipseSelectionTool.h"
#include "ImageViewer.h"
#include "PictureHost.h"
#include "QORAreas.h"
#include "RectSelectionTool.h"
#include "Regions.h"
#include "frmToolToolBars.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// The main window as a selection tool sees it: a viewer over a 6000 x 4000 picture
// (one bit per pixel, the tools only read its size) and one selected area.
class BenchHost : public TPictureHost
{
public:
    BenchHost()
    {
        m_viewer.SetBitmap(QImage(kWidth, kHeight, QImage::Format_Mono));
    }
    TImageViewer *viewer() const override { return &m_viewer; }
    TQORAreas *areas() const override { return &m_areas; }
    bool hasImage() const override { return true; }
    TEditMode editMode() const override { return emPrepare; }
    void SetEditMode(TEditMode) override {}
    void SetModified() override {}
    TQORArea *GetSelectedArea() const override
    {
        for (qsizetype i = 0; i < m_areas.Count(); ++i) {
            if (m_areas.GetItem(i).GetSelected())
                return &m_areas.GetItem(i);
        }
        return nullptr;
    }
    void SelectArea(TQORArea *area) override
    {
        for (qsizetype i = 0; i < m_areas.Count(); ++i)
            m_areas.GetItem(i).SetSelected(&m_areas.GetItem(i) == area);
    }
    TQORArea &AddArea(const TQORArea *) override { return m_areas.Add(); }
    const QImage &originalBitmap() const override { return m_viewer.bitmap(); }
    const QImage &GetColorizeBitmap() const override { return m_viewer.bitmap(); }
    void SetColorizeBitmap(const QImage &) override {}
    void RepaintPicture() override {}
    void AreaAdded(TQORArea::Id) override {}
    void SelectionCommitted(const TSelectionChange &) override {}

private:
    mutable TImageViewer m_viewer;
    mutable TQORAreas m_areas;
};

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

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    if (!commitAgreesWithPlainRegions()) {
        std::fprintf(stderr, "the commit and plain region arithmetic disagree\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
