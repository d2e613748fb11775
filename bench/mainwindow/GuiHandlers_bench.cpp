// The main window's handlers whose work grows with the picture, on a 24-megapixel rough
// wall (6000 x 4000, grain +-22) with one area made by a wand click on it, each reached
// as the user reaches it and timed from the command until the window has painted its
// outcome (a grab of the viewer). freeze_ms is the longest gap between the ticks of a
// 1 ms timer on the GUI thread meanwhile: how long the window went without answering
// (for a handler that keeps the GUI thread to its end, its whole time).
//
// - open: the document of the wall and its coloured area, by File > Open's path;
// - mode switch: Prepare to Colorize by the mode tabs;
// - first colour: a colour typed for the area a second after the document opened, as
//   the areas window applies it; second colour: another one just after;
// - clear colour: the areas window's "Clear Color", which takes the colour off again;
// - save: File > Save of the document with its area changed;
// - export: File > Export JPG to the name the save dialog gives;
// - report preview: Tools > Generate Report until the report window shows, then its
//   Preview tab until it is painted;
// - move: the move tool's release after a drag of the area in Prepare, then Edit > Undo
//   and Edit > Redo of that move; each against a peer timed right after it in the same
//   iteration, QRegion::translated of the area's region plus a copy of its rectangle
//   array (vs_peer: the ratio of the whole waits);
// - in Prepare, the areas window's commands on the wall's area: "Merge Visible" with a
//   small second area, "Delete Zonepic Area" of the wall (answered Yes) and
//   "Properties..." closed with OK.

#include "PeerTiming.h"
#include "ImageViewer.h"
#include "MainWindowBench.h"
#include "OwnCopy.h"
#include "Program.h"
#include "QORAreas.h"
#include "ReportFormV2.h"
#include "RoughWall.h"
#include "UndoManager.h"
#include "SelectionTool.h"
#include "StallProbe.h"
#include "UserInterface.h"
#include "ZonepicAreaList.h"
#include "frmImage.h"
#include "toolWndTools.h"
#include "toolWndZonepic.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

TfrmImage *window = nullptr;

struct Files
{
    QString folder;
    QString picture;  // the wall as a bitmap
    QString document; // the wall and its area
    QString exported; // what Export JPG writes
};

Files &files()
{
    static Files f;
    return f;
}

[[noreturn]] void die(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

// The save dialog gives the export's name; a printer is there for the report.
class TBenchUserInterface : public TQtUserInterface
{
public:
    QString getSaveFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        return files().exported;
    }
    QStringList printerNames() override { return {QStringLiteral("Bench printer")}; }
    // Deleting an area asks first.
    int messageDlg(const QString &, TMsgDlgType, TMsgDlgButtons) override { return mrYes; }
};

void paintViewer()
{
    const QPixmap painted = window->imgvMain->grab();
    benchmark::DoNotOptimize(painted.cacheKey());
}

// Runs `handler` and paints the viewer; returns the seconds, and the longest stall.
double timed(const std::function<void()> &handler, double &freeze)
{
    tw::bench::StallProbe probe;
    const auto t0 = Clock::now();
    handler();
    paintViewer();

    const double elapsed = tw::bench::secondsSince(t0);
    freeze = probe.longestMs();
    return elapsed;
}

// The event loop runs for `ms`, as while the user looks at the picture.
void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The work the open left to run ahead (the picture's own copy, the area made ready)
// done, so that it runs beside nothing that is timed.
void settle()
{
    QElapsedTimer waited;
    waited.start();
    while ((!tw::document::isOwnCopyReady(window->FOriginalBitmap) || window->FQORAreas->IsPreparingAhead())
           && waited.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

void openDocument()
{
    window->FModified = false;
    window->OpenDocument(files().document, false, QString(), false);
    if (window->FQORAreas->Count() != 1)
        die("the document did not open with its area");
}

// The document open in Colorize (opened once: its many rectangles take a while).
void ensureDocument()
{
    if (!window->FHasImage || window->FQORAreas->Count() != 1 || window->isUntitled())
        openDocument();
    window->SetEditMode(TPictureHost::emColorize);
    QCoreApplication::processEvents();
}

TZonepicItem *wallItem()
{
    return &toolWndZonepic->ZonepicAreaList1->Items().GetItem(0);
}

// As a code typed into the area's row: the area takes the colour, then the picture.
void applyColour(TColor colour)
{
    wallItem()->GetQORArea()->SetColor(colour);
    toolWndZonepic->ZonepicAreaList1ItemQORChanged(nullptr, wallItem(), colour);
}

void report(benchmark::State &state, double total, double freeze)
{
    state.counters["ms"] = total / double(state.iterations()) * 1e3;
    state.counters["freeze_ms"] = freeze;
}

template <typename Before, typename Handler>
// `peer`, when given, runs after each timed handler and returns its own seconds.
void handlerBench(benchmark::State &state, Before before, Handler handler,
                  const std::function<double()> &peer = {})
{
    double total = 0, peerTotal = 0, freeze = 0;
    for (auto _ : state) {
        before();
        double f = 0;
        const double s = timed(handler, f);
        state.SetIterationTime(s);
        total += s;
        freeze = std::max(freeze, f);
        if (peer)
            peerTotal += peer();
    }
    report(state, total, freeze);
    if (peer) {
        state.counters["peer_ms"] = peerTotal / double(state.iterations()) * 1e3;
        state.counters["vs_peer"] = total / peerTotal;
    }
}

void BM_Open(benchmark::State &state)
{
    handlerBench(state, [] { settle(); }, [] { openDocument(); });
    if (window->isUntitled())
        die("the document did not open as a document");
}

void BM_PrepareToColorize(benchmark::State &state)
{
    ensureDocument();
    handlerBench(
        state,
        [] {
            window->SetEditMode(TPictureHost::emPrepare);
            QCoreApplication::processEvents();
            settle();
        },
        [] { window->SetEditMode(TPictureHost::emColorize); });
    if (window->editMode() != TPictureHost::emColorize)
        die("the mode did not change");
}

// The state a document is in just after it opened, without opening it again: the
// Colorize picture shares the photograph's pixels, its own copy and the area's
// preparation start over, and the user looks at the picture for a second.
void asJustOpened()
{
    settle();
    window->ResetWorkBitmaps();
    window->imgvMain->SetBitmap(window->GetColorizeBitmap());
    window->imgvMain->ZoomToFit();
    QCoreApplication::processEvents();
    pause(1000);
}

void BM_FirstColour(benchmark::State &state)
{
    ensureDocument();
    int turn = 0;
    handlerBench(state, [] { asJustOpened(); },
                 [&turn] { applyColour(TColor::fromRgb(40 + 20 * (turn++ % 5), 140, 190)); });
}

void BM_SecondColour(benchmark::State &state)
{
    ensureDocument();
    int turn = 0;
    handlerBench(
        state,
        [&turn] {
            asJustOpened();
            applyColour(TColor::fromRgb(40 + 20 * (turn++ % 5), 140, 190));
            QCoreApplication::processEvents();
        },
        [] { applyColour(TColor::fromRgb(200, 90, 60)); });
}

void BM_ClearColour(benchmark::State &state)
{
    ensureDocument();
    handlerBench(
        state,
        [] {
            applyColour(TColor::fromRgb(200, 90, 60));
            toolWndZonepic->ZonepicAreaList1->SetSelected(wallItem());
            toolWndZonepic->UpdateActions();
            QCoreApplication::processEvents();
            if (!toolWndZonepic->ClearColor1->isEnabled())
                die("Clear Color is not offered");
        },
        [] { toolWndZonepic->ClearColor1->trigger(); });
    if (window->FQORAreas->GetItem(0).GetColor() != clNone)
        die("Clear Color left the colour");
}

void BM_Save(benchmark::State &state)
{
    ensureDocument();
    int turn = 0;
    handlerBench(
        state,
        [&turn] {
            window->FQORAreas->GetItem(0).SetColor(TColor::fromRgb(60 + 10 * (turn++ % 10), 120, 170));
            window->SetModified();
        },
        [] {
            window->SaveDocument(files().document);
            if (window->FModified)
                die("the window did not save");
        });
}

void BM_ExportJpg(benchmark::State &state)
{
    ensureDocument();
    handlerBench(
        state, [] { QFile::remove(files().exported); },
        [] {
            window->FileExportJPG1->trigger();
            if (!QFile::exists(files().exported))
                die("nothing was exported");
        });
}

// Generate Report until its window shows (the first turn of its event loop), then its
// Preview tab until painted; the window is closed after, outside the timing.
void BM_ReportPreview(benchmark::State &state)
{
    ensureDocument();
    window->FQORAreas->GetItem(0).SetColor(TColor::fromRgb(92, 141, 187));
    double total = 0, freeze = 0, shown = 0;
    for (auto _ : state) {
        tw::bench::StallProbe probe;
        const auto t0 = Clock::now();
        double toShown = 0, toPreview = 0;
        QTimer::singleShot(0, [&] {
            auto *form = qobject_cast<TReportFormV2 *>(QApplication::activeModalWidget());
            if (!form)
                die("the report window did not show");
            toShown = tw::bench::secondsSince(t0);
            form->PageControl1->setCurrentIndex(form->PageControl1->indexOf(form->tsPreview));
            const QPixmap painted = form->grab();
            benchmark::DoNotOptimize(painted.cacheKey());
            toPreview = tw::bench::secondsSince(t0);
            freeze = std::max(freeze, probe.longestMs());
            form->reject();
        });
        toolWndZonepic->GenerateReport1->trigger();
        if (toPreview == 0)
            die("the report's preview was not shown");
        state.SetIterationTime(toPreview);
        total += toPreview;
        shown += toShown;
    }
    report(state, total, freeze);
    state.counters["shown_ms"] = shown / double(state.iterations()) * 1e3;
}

// The document in Prepare with the move tool and its area selected.
TQORArea &ensureMoving()
{
    ensureDocument();
    window->SetEditMode(TPictureHost::emPrepare);
    toolWndTools->AllBtnClick(toolWndTools->ToolButton(tiMove));
    TQORArea &area = window->FQORAreas->GetItem(0);
    window->SelectArea(&area);
    QCoreApplication::processEvents();
    return area;
}

// The drag of the move tool up to its release at the returned point (client pixels),
// alternately right and down and back, so that the area stays about where it was.
QPoint dragUpToRelease()
{
    static int turn = 0;
    TImageViewer *viewer = window->imgvMain;
    const QPoint from = viewer->CalculateClientRect().center();
    const QPoint to = from + (turn++ % 2 == 0 ? QPoint(40, 30) : QPoint(-40, -30));
    QTest::mousePress(viewer, Qt::LeftButton, {}, from);
    QTest::mouseMove(viewer, (from + to) / 2);
    QTest::mouseMove(viewer, to);
    QCoreApplication::processEvents();
    return to;
}

void release(QPoint at)
{
    const QRect before = window->FQORAreas->GetItem(0).GetAreaRect();
    QTest::mouseRelease(window->imgvMain, Qt::LeftButton, {}, at);
    if (window->FQORAreas->GetItem(0).GetAreaRect() == before)
        die("the release moved nothing");
}

// The peer of a move: the area's region translated, and its rectangles copied.
double peerOfMove(const TQORArea &area)
{
    const auto t0 = Clock::now();
    const QRegion moved = area.region().translated(7, 5);
    const std::span<const TRectCollectionItem> items = area.GetRectangles().items();
    const std::vector<TRectCollectionItem> copy(items.begin(), items.end());
    benchmark::DoNotOptimize(moved.rectCount());
    benchmark::DoNotOptimize(copy.data());
    return tw::bench::secondsSince(t0);
}

template <typename Before, typename Handler>
void moveBench(benchmark::State &state, Before before, Handler handler)
{
    TQORArea &area = ensureMoving();
    handlerBench(state, std::move(before), std::move(handler), [&area] { return peerOfMove(area); });
    state.counters["rects"] = double(area.GetRectangles().Count());
}

void BM_MoveRelease(benchmark::State &state)
{
    QPoint at;
    moveBench(state, [&at] { at = dragUpToRelease(); }, [&at] { release(at); });
}

void BM_MoveUndo(benchmark::State &state)
{
    moveBench(
        state,
        [] {
            release(dragUpToRelease());
            QCoreApplication::processEvents();
            window->UpdateActions();
            if (!window->EditUndo2->isEnabled())
                die("the move cannot be undone");
        },
        [] { window->EditUndo2->trigger(); });
}

void BM_MoveRedo(benchmark::State &state)
{
    moveBench(
        state,
        [] {
            release(dragUpToRelease());
            QCoreApplication::processEvents();
            window->UpdateActions();
            window->EditUndo2->trigger();
            QCoreApplication::processEvents();
            window->UpdateActions();
            if (!window->EditRedo1->isEnabled())
                die("the move cannot be redone");
        },
        [] { window->EditRedo1->trigger(); });
}

// The wall's area as the document opened with it, to make it again.
struct WallShape
{
    TRectCollection rects;
    QRegion region;
};

// The document in Prepare with the wall's area alone, or followed by a small area (a
// door); the wall selected in the areas window.
void prepareAreas(bool withDoor)
{
    static WallShape wall;
    ensureDocument();
    if (wall.rects.Count() == 0) {
        wall.rects = window->FQORAreas->GetItem(0).GetRectangles();
        wall.region = window->FQORAreas->GetItem(0).region();
    }
    window->SetEditMode(TPictureHost::emPrepare);
    window->SelectArea(nullptr);
    window->FQORAreas->Clear();
    TQORArea &area = window->AddArea(nullptr);
    area.SetChannelName(QStringLiteral("Wall"));
    area.SetShape(wall.rects, wall.region);
    if (withDoor) {
        TQORArea &door = window->AddArea(nullptr);
        door.SetChannelName(QStringLiteral("Door"));
        door.BuildArea(QRegion(200, 200, 400, 800), true);
    }
    window->RefreshAreaList();
    toolWndZonepic->ZonepicAreaList1->SetSelected(wallItem());
    toolWndZonepic->UpdateActions();
    QCoreApplication::processEvents();
    settle();
}

void BM_MergeVisible(benchmark::State &state)
{
    handlerBench(state, [] { prepareAreas(true); }, [] { toolWndZonepic->MergeVisible1->trigger(); });
    if (window->FQORAreas->Count() != 1)
        die("Merge Visible left the areas");
}

void BM_DeleteArea(benchmark::State &state)
{
    handlerBench(state, [] { prepareAreas(true); }, [] { toolWndZonepic->DeleteZonepic1->trigger(); });
    if (window->FQORAreas->Count() != 1 || window->FQORAreas->GetItem(0).GetChannelName() != QLatin1String("Door"))
        die("the wall's area was not deleted");
}

void BM_AreaProperties(benchmark::State &state)
{
    handlerBench(
        state, [] { prepareAreas(false); },
        [] {
            bool shown = false;
            QTimer::singleShot(0, [&shown] {
                if (QWidget *dialog = QApplication::activeModalWidget()) {
                    shown = true;
                    static_cast<QDialog *>(dialog)->accept();
                }
            });
            toolWndZonepic->Properties1->trigger();
            if (!shown)
                die("the properties dialog did not show");
        });
}

BENCHMARK(BM_Open)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PrepareToColorize)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstColour)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SecondColour)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ClearColour)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Save)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportJpg)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReportPreview)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MoveRelease)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_MoveUndo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_MoveRedo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_MergeVisible)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DeleteArea)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AreaProperties)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The wall opened zoomed to fit, the pixel under the viewer's centre given the wall's
// colour; the wand clicked there in Prepare; the area coloured and the document saved.
void makeDocument(const QString &folder)
{
    Files &f = files();
    f.folder = folder;
    f.picture = folder + QStringLiteral("/wall.bmp");
    f.document = folder + QStringLiteral("/wall.qor");
    f.exported = folder + QStringLiteral("/exported.jpg");
    QImage wall = tw::bench::makeRoughWall(tw::bench::kRoughGrain);
    if (!wall.save(f.picture, "BMP"))
        die("cannot write the wall");
    window->OpenDocument(f.picture, false, QString(), false);
    window->SetEditMode(TPictureHost::emPrepare);
    QCoreApplication::processEvents();
    TImageViewer *viewer = window->imgvMain;
    const QPoint client = viewer->CalculateClientRect().center();
    const QPoint pixel = viewer->WorkspaceToImage(client + QPoint(viewer->GetOffsetX(), viewer->GetOffsetY()));
    if (wall.pixel(pixel) != wall.pixel(tw::bench::kRoughWallClick)) {
        wall.setPixel(pixel, wall.pixel(tw::bench::kRoughWallClick));
        if (!wall.save(f.picture, "BMP"))
            die("cannot write the wall");
        window->OpenDocument(f.picture, false, QString(), false);
        window->SetEditMode(TPictureHost::emPrepare);
        QCoreApplication::processEvents();
    }
    toolWndTools->AllBtnClick(toolWndTools->ToolButton(tiMagicWand));
    SelectionCombineMode = scmNew;
    QTest::mousePress(viewer, Qt::LeftButton, {}, client);
    QTest::mouseRelease(viewer, Qt::LeftButton, {}, client);
    QCoreApplication::processEvents();
    if (window->FQORAreas->Count() != 1 || window->FQORAreas->GetItem(0).GetRectangles().Count() < 1000)
        die("the wand made no area on the wall");
    window->FQORAreas->GetItem(0).SetColor(TColor::fromRgb(92, 141, 187));
    window->SaveDocument(f.document);
    std::fprintf(stderr, "the wall's area: %lld rectangles\n",
                 static_cast<long long>(window->FQORAreas->GetItem(0).GetRectangles().Count()));
}

} // namespace

int main(int argc, char **argv)
{
    tw::bench::TMainWindowBenchProgram program(argc, argv);
    // Opening the document neither asks nor applies its colours: the first colour is
    // timed on its own. No backup copy: the save alone is timed.
    Options->ApplyOnOpen = 0;
    Options->CreateBackupFile = false;
    setUserInterface(std::make_unique<TBenchUserInterface>());
    const int code =
        program.run(argc, argv, window, [&] { makeDocument(program.home()); });
    setUserInterface(nullptr);
    return code;
}
