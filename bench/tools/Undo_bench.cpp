// Undo and redo of a selection step on an area of 100,000 rectangles, against the
// floor of any such step: giving the area the same list (SetRectangles) and building
// its region. Then the memory that 1,000 small steps on that area hold (mallinfo2),
// beside the 3.2 GB that plain copies of both lists would take, and what 2,000 move
// steps hold beside one copy of the list.

#include "BenchHost.h"
#include "MoveUndo.h"
#include "SelectionUndo.h"
#include "UndoManager.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>

namespace {

// 2,000 rows of 50 one-pixel spans, every other row, each row shifted.
TRectCollection bigList()
{
    TRectCollection rects;
    rects.Reserve(100'000);
    for (int row = 0; row < 2000; ++row) {
        const int shift = (row * 7) % 40;
        for (int span = 0; span < 50; ++span)
            rects.Add().setRect({span * 120 + shift, row * 2, span * 120 + shift + 60, row * 2 + 1});
    }
    return rects;
}

struct Scene
{
    BenchHost host;
    TUndoManager manager{host};
    TQORArea &area = host.AddArea(nullptr);
    TRectCollection before = bigList();

    Scene()
    {
        area.SetSelected(true);
        area.SetRectangles(before);
        // One selection step: a rectangle added at the bottom of the area.
        auto undo = std::make_unique<TSelectionUndo>(host);
        undo->SetArea(area.id());
        undo->SetRectsBefore(before);
        TRectCollection after = before;
        after.Add().setRect({0, 4000, 10, 4001});
        area.SetRectangles(after);
        undo->SetRectsAfter(after);
        manager.Add(std::move(undo));
    }
};

void BM_Undo(benchmark::State &state)
{
    Scene scene;
    for (auto _ : state) {
        scene.manager.Undo(*scene.host.viewer());
        benchmark::DoNotOptimize(scene.area.region().rectCount());
        state.PauseTiming();
        scene.manager.Redo(*scene.host.viewer());
        state.ResumeTiming();
    }
}

void BM_Redo(benchmark::State &state)
{
    Scene scene;
    for (auto _ : state) {
        state.PauseTiming();
        scene.manager.Undo(*scene.host.viewer());
        state.ResumeTiming();
        scene.manager.Redo(*scene.host.viewer());
        benchmark::DoNotOptimize(scene.area.region().rectCount());
    }
}

void BM_SetRectanglesFloor(benchmark::State &state)
{
    Scene scene;
    for (auto _ : state) {
        scene.area.SetRectangles(scene.before);
        benchmark::DoNotOptimize(scene.area.region().rectCount());
    }
}

// 1,000 steps, each changing one rectangle of the area, and the heap they hold.
void BM_ThousandStepsMemory(benchmark::State &state)
{
    for (auto _ : state) {
        BenchHost host;
        TQORArea &area = host.AddArea(nullptr);
        TRectCollection rects = bigList();
        area.SetRectangles(rects);
        const std::size_t heapBefore = mallinfo2().uordblks;
        {
            TUndoManager manager(host);
            for (int step = 0; step < 1000; ++step) {
                auto undo = std::make_unique<TSelectionUndo>(host);
                undo->SetArea(area.id());
                undo->SetRectsBefore(rects);
                rects.SetItem((step * 7919) % 100'000, TRectCollectionItem({step, 5000, step + 1, 5001}));
                undo->SetRectsAfter(rects);
                manager.Add(std::move(undo));
            }
            const double held = double(mallinfo2().uordblks - heapBefore);
            state.counters["held_MB"] = held / 1e6;
            state.counters["plain_copies_MB"] = 1000.0 * 2 * 100'000 * sizeof(tw::ExclusiveRect) / 1e6;
        }
    }
}

// 2,000 one-pixel moves of the area, recorded as the main window records them, and the
// heap they hold beside one copy of the area's rectangle list.
void BM_TwoThousandMovesMemory(benchmark::State &state)
{
    for (auto _ : state) {
        BenchHost host;
        TQORArea &area = host.AddArea(nullptr);
        area.SetRectangles(bigList());
        const std::size_t heapBefore = mallinfo2().uordblks;
        {
            TUndoManager manager(host);
            for (int step = 0; step < 2000; ++step) {
                auto undo = std::make_unique<TMoveUndo>(host);
                undo->SetArea(area.id());
                undo->SetOffset(QPoint(step % 2 ? -1 : 1, 0));
                manager.Add(std::move(undo));
            }
            const double held = double(mallinfo2().uordblks - heapBefore);
            state.counters["held_bytes_per_step"] = held / 2000;
            state.counters["list_bytes"] = double(area.GetRectangles().Count()) * sizeof(tw::ExclusiveRect);
        }
    }
}

} // namespace

BENCHMARK(BM_Undo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetRectanglesFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThousandStepsMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TwoThousandMovesMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    {
        // Undo and redo must give back exactly the lists before and after.
        Scene scene;
        const TRectCollection after = scene.area.GetRectangles();
        scene.manager.Undo(*scene.host.viewer());
        const bool undone = scene.area.GetRectangles() == scene.before;
        scene.manager.Redo(*scene.host.viewer());
        if (!undone || !(scene.area.GetRectangles() == after)) {
            std::fprintf(stderr, "undo or redo did not restore the area's rectangles\n");
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
