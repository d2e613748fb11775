// A magic-wand click as the user meets it: the main window shows a wall (6000 x 4000)
// zoomed to fit, the wand is the tool, and the mouse is released on the wall; timed from
// the release until the viewer has painted the new area's frame (a grab of the viewer).
// range(1) is the wall: 0, the rough wall (grain +-22 straddling the default tolerance of
// 20); 1, the blotchy wall (soft stains and a fine grain). The peer does the same work
// with plain tools, just before in the same iteration: OpenCV's flood fill of the same
// pixels from the same seed (4-connected, fixed range, mask only), then the region of
// its mask through QBitmap (QRegion(QBitmap)); x_peer is the ratio of the wall-clock
// times. range(0): the zoom in per cent, 0 for the zoom the window opens with (to fit).
// The area made is checked once to hold exactly the peer's pixels. gui_gap_ms: the longest
// time the GUI thread went without handling an event (a timer's tick) from the release
// to the painted frame, over the iterations.
//
// Undo and redo of the click's area, each through the Edit menu until the viewer has
// painted: redo against undo (x_undo, the ratio of their wall-clock times).
//
// A rectangle dragged with the rectangle tool over the rough wall's wand area, added to
// it or subtracted from it, from the release to the painted frame, against the same
// union or difference of the area's region and the rectangle in plain QRegion arithmetic
// just before in the same iteration (x_peer); gui_gap_ms: the longest gap between the
// ticks of a 1 ms timer on the GUI thread over that time. undo_ms and redo_ms: the
// step's undo and redo through the Edit menu to the painted frame, with their longest
// gaps. load: the machine's load average.

#include "PeerTiming.h"
#include "ImageViewer.h"
#include "MainWindowBench.h"
#include "Program.h"
#include "QORAreas.h"
#include "RoughWall.h"
#include "SelectionTool.h"
#include "StallProbe.h"
#include "UndoManager.h"
#include "frmImage.h"
#include "toolWndTools.h"

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <QApplication>
#include <QBitmap>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTolerance = 20;

TfrmImage *window = nullptr;
QString picturePath;
QImage picture;
cv::Mat pictureBgr;

[[noreturn]] void die(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

cv::Mat asBgr(const QImage &image)
{
    cv::Mat bgr(image.height(), image.width(), CV_8UC3);
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        auto *out = bgr.ptr<cv::Vec3b>(y);
        for (int x = 0; x < image.width(); ++x)
            out[x] = cv::Vec3b(uchar(qBlue(line[x])), uchar(qGreen(line[x])), uchar(qRed(line[x])));
    }
    return bgr;
}

int peerFill(cv::Mat &mask, QPoint seed)
{
    mask.setTo(0);
    const cv::Scalar diff(kTolerance, kTolerance, kTolerance);
    return cv::floodFill(pictureBgr, mask, cv::Point(seed.x(), seed.y()), cv::Scalar(), nullptr, diff, diff,
                         4 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY | (1 << 8));
}

// The peer's whole click: the fill, then the region of its mask as Qt makes it from a
// bitmap (set bits are in the region).
QRegion peerRegion(cv::Mat &mask, QPoint seed)
{
    peerFill(mask, seed);
    QImage bits(picture.width(), picture.height(), QImage::Format_MonoLSB);
    bits.setColorCount(2);
    bits.setColor(0, qRgb(255, 255, 255));
    bits.setColor(1, qRgb(0, 0, 0));
    for (int y = 0; y < picture.height(); ++y) {
        const uchar *row = mask.ptr<uchar>(y + 1) + 1;
        uchar *out = bits.scanLine(y);
        std::memset(out, 0, std::size_t(bits.bytesPerLine()));
        for (int x = 0; x < picture.width(); ++x)
            out[x >> 3] |= uchar((row[x] != 0) << (x & 7));
    }
    return QRegion(QBitmap::fromImage(bits));
}

// The viewer's point over the picture pixel nearest the wall's click, at the zoom now
// shown, and that pixel.
struct Click
{
    QPoint client;
    QPoint pixel;
};

Click clickNearWallCentre()
{
    TImageViewer *viewer = window->imgvMain;
    const QPoint workspace = viewer->ImageToWorkspace(tw::bench::kRoughWallClick);
    Click c;
    c.client = workspace - QPoint(viewer->GetOffsetX(), viewer->GetOffsetY());
    c.pixel = viewer->WorkspaceToImage(workspace);
    return c;
}

// Shows the zoom and scrolls the wall's click into the view; the picture's pixel under
// the click gets the wall's own colour, as the click pixel of the wand's benchmark has.
Click prepareZoom(int zoom)
{
    TImageViewer *viewer = window->imgvMain;
    if (zoom == 0)
        viewer->ZoomToFit();
    else
        viewer->SetZoom(zoom);
    const QPoint workspace = viewer->ImageToWorkspace(tw::bench::kRoughWallClick);
    const QRect client = viewer->CalculateClientRect();
    viewer->ScrollTo(workspace.x() - client.width() / 2, workspace.y() - client.height() / 2);
    QCoreApplication::processEvents();
    return clickNearWallCentre();
}

const QImage &wallPicture(int kind)
{
    static const QImage rough = tw::bench::makeRoughWall(tw::bench::kRoughGrain);
    static const QImage blotchy = tw::bench::makeBlotchyWall();
    return kind == 1 ? blotchy : rough;
}

void openWall(QPoint seedPixel, const QString &folder, int kind = 0)
{
    QImage wall = wallPicture(kind);
    wall.setPixel(seedPixel, wall.pixel(tw::bench::kRoughWallClick));
    if (wall == picture && !picturePath.isEmpty())
        return;
    picture = wall;
    pictureBgr = asBgr(picture);
    picturePath = folder + QStringLiteral("/wall%1-%2-%3.bmp").arg(kind).arg(seedPixel.x()).arg(seedPixel.y());
    if (!picture.save(picturePath, "BMP"))
        die("cannot write the wall");
    window->FModified = false;
    window->OpenDocument(picturePath, false, QString(), false);
    // Areas are marked in Prepare.
    window->SetEditMode(TPictureHost::emPrepare);
    QCoreApplication::processEvents();
}

// Drops the area a click made and its undo step, outside the timing.
void dropArea()
{
    window->UndoManager().Clear();
    while (window->FQORAreas->Count() > 0)
        window->FQORAreas->Delete(window->FQORAreas->Count() - 1);
    window->SelectArea(nullptr);
    window->RefreshAreaList();
    window->FModified = false;
    QCoreApplication::processEvents();
}

// The longest time the GUI thread went without handling an event, as a timer on it
// every few milliseconds sees it, from start() to stop().
class GuiGaps
{
public:
    GuiGaps()
    {
        m_timer.setInterval(kTickMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_last = Clock::now();
        m_longest = 0;
        m_timer.start();
    }
    double stop()
    {
        tick();
        m_timer.stop();
        return m_longest;
    }

private:
    static constexpr int kTickMs = 5;
    void tick()
    {
        const auto now = Clock::now();
        m_longest = std::max(m_longest, std::chrono::duration<double>(now - m_last).count());
        m_last = now;
    }
    QTimer m_timer;
    Clock::time_point m_last;
    double m_longest = 0;
};

// The longest stretch the GUI thread did not answer during the last click.
double lastGuiGap = 0;

// The release, and the viewer's paint that shows the frame: the release's handler
// returns once the click's area is made, whatever ran away from the GUI thread.
double clickAndPaint(const Click &click)
{
    static GuiGaps gaps;
    TImageViewer *viewer = window->imgvMain;
    SelectionCombineMode = scmNew;
    QTest::mousePress(viewer, Qt::LeftButton, {}, click.client);
    gaps.start();
    const auto t0 = Clock::now();
    QTest::mouseRelease(viewer, Qt::LeftButton, {}, click.client);
    const QPixmap painted = viewer->grab();
    benchmark::DoNotOptimize(painted.cacheKey());
    const double s = tw::bench::secondsSince(t0);
    lastGuiGap = gaps.stop();
    return s;
}

// The click marks exactly the peer's pixels.
void checkAgainstPeer(const Click &click)
{
    dropArea();
    clickAndPaint(click);
    if (window->FQORAreas->Count() != 1)
        die("the click made no area");
    const QRegion region = window->FQORAreas->GetItem(0).region();
    cv::Mat mask(picture.height() + 2, picture.width() + 2, CV_8UC1);
    if (peerRegion(mask, click.pixel) != region)
        die("the area and the peer's region differ");
    std::int64_t peerCount = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const uchar *row = mask.ptr<uchar>(y + 1) + 1;
        for (int x = 0; x < picture.width(); ++x)
            peerCount += row[x] != 0;
    }
    std::int64_t ours = 0;
    for (const QRect &r : region) {
        ours += std::int64_t(r.width()) * r.height();
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const uchar *row = mask.ptr<uchar>(y + 1) + 1;
            for (int x = r.left(); x <= r.right(); ++x) {
                if (!row[x])
                    die("the area holds a pixel the peer did not fill");
            }
        }
    }
    if (ours != peerCount)
        die("the area and the peer's fill differ in size");
    dropArea();
}

void BM_WandClickToFrame(benchmark::State &state)
{
    QTemporaryDir folder;
    const int zoom = int(state.range(0));
    const int kind = int(state.range(1));
    // The zoom decides which pixel lies under the mouse: that one is given the wall's
    // colour, and the picture opened again when it changed.
    Click click = prepareZoom(zoom);
    openWall(click.pixel, folder.path(), kind);
    click = prepareZoom(zoom);
    if (window->imgvMain->bitmap().pixel(click.pixel) != picture.pixel(tw::bench::kRoughWallClick))
        die("the click is not on a pixel of the wall's colour");
    checkAgainstPeer(click);
    cv::Mat mask(picture.height() + 2, picture.width() + 2, CV_8UC1);
    double total = 0, peer = 0, longestGap = 0;
    qsizetype rects = 0;
    for (auto _ : state) {
        const auto p0 = Clock::now();
        benchmark::DoNotOptimize(peerRegion(mask, click.pixel).rectCount());
        peer += tw::bench::secondsSince(p0);
        const double s = clickAndPaint(click);
        state.SetIterationTime(s);
        total += s;
        longestGap = std::max(longestGap, lastGuiGap);
        rects = window->FQORAreas->Count() > 0 ? window->FQORAreas->GetItem(0).GetRectangles().Count() : 0;
        dropArea();
    }
    state.SetLabel(std::string(kind == 1 ? "blotchy wall, " : "rough wall, ")
                   + (zoom == 0 ? "zoomed to fit" : "zoom " + std::to_string(zoom) + " %"));
    state.counters["x_peer"] = total / peer;
    state.counters["peer_ms"] = peer / double(state.iterations()) * 1e3;
    state.counters["rects"] = double(rects);
    state.counters["gui_gap_ms"] = longestGap * 1e3;
}

BENCHMARK(BM_WandClickToFrame)
    ->ArgsProduct({{0, 100}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The Edit menu's command, and the viewer's paint after it.
double runAndPaint(QAction *command)
{
    // As the window does whenever its event loop waits.
    window->UpdateActions();
    if (!command->isEnabled())
        die("the command is not offered");
    tw::bench::StallProbe stalls;
    const auto t0 = Clock::now();
    command->trigger();
    const QPixmap painted = window->imgvMain->grab();
    benchmark::DoNotOptimize(painted.cacheKey());
    const double s = tw::bench::secondsSince(t0);
    lastGuiGap = stalls.longestMs() / 1e3;
    return s;
}

// range(0): the wall, as above; the view zoomed to fit.
void BM_WandUndoRedo(benchmark::State &state)
{
    QTemporaryDir folder;
    const int kind = int(state.range(0));
    Click click = prepareZoom(0);
    openWall(click.pixel, folder.path(), kind);
    click = prepareZoom(0);
    dropArea();
    clickAndPaint(click);
    if (window->FQORAreas->Count() != 1)
        die("the click made no area");
    const qsizetype rects = window->FQORAreas->GetItem(0).GetRectangles().Count();
    double undo = 0, redo = 0;
    for (auto _ : state) {
        undo += runAndPaint(window->EditUndo2);
        if (window->FQORAreas->Count() != 0)
            die("the undo left the area");
        const double r = runAndPaint(window->EditRedo1);
        if (window->FQORAreas->Count() != 1 || window->FQORAreas->GetItem(0).GetRectangles().Count() != rects)
            die("the redo did not make the area again");
        state.SetIterationTime(r);
        redo += r;
    }
    dropArea();
    state.SetLabel(kind == 1 ? "blotchy wall" : "rough wall");
    state.counters["x_undo"] = redo / undo;
    state.counters["undo_ms"] = undo / double(state.iterations()) * 1e3;
    state.counters["rects"] = double(rects);
}

BENCHMARK(BM_WandUndoRedo)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// range(0): the combine mode, scmAdd or scmSubtract; the view zoomed to fit. The
// rectangle covers the middle quarter of the wall.
void BM_RectangleOnWandArea(benchmark::State &state)
{
    QTemporaryDir folder;
    const int mode = int(state.range(0));
    Click click = prepareZoom(0);
    openWall(click.pixel, folder.path());
    click = prepareZoom(0);
    dropArea();
    clickAndPaint(click);
    if (window->FQORAreas->Count() != 1)
        die("the click made no area");
    TQORArea &area = window->FQORAreas->GetItem(0);
    const TRectCollection wandRects = area.GetRectangles();
    const QRegion wandRegion = area.region();
    TImageViewer *viewer = window->imgvMain;
    const QPoint offset(viewer->GetOffsetX(), viewer->GetOffsetY());
    const QPoint from =
        viewer->ImageToWorkspace(QPoint(tw::bench::kRoughWallWidth / 4, tw::bench::kRoughWallHeight / 4)) - offset;
    const QPoint to =
        viewer->ImageToWorkspace(QPoint(tw::bench::kRoughWallWidth * 3 / 4, tw::bench::kRoughWallHeight * 3 / 4))
        - offset;
    // The marquee in picture pixels as the tool takes it, right and bottom exclusive.
    const QRect rect(viewer->WorkspaceToImage(from + offset), viewer->WorkspaceToImage(to + offset) - QPoint(1, 1));
    const auto peer = [&] {
        return mode == scmSubtract ? wandRegion.subtracted(QRegion(rect)) : wandRegion.united(QRegion(rect));
    };
    toolWndTools->AllBtnClick(toolWndTools->ToolButton(tiRectangle));
    const auto putBack = [&] {
        window->UndoManager().Clear();
        TQORArea &wand = window->FQORAreas->GetItem(0);
        wand.SetRectangles(wandRects, wandRegion);
        wand.InvalidateArea();
        window->SelectArea(&wand);
        window->FModified = false;
        QCoreApplication::processEvents();
    };
    const auto drag = [&] {
        SelectionCombineMode = mode;
        QTest::mousePress(viewer, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewer, (from + to) / 2);
        QTest::mouseMove(viewer, to);
        tw::bench::StallProbe stalls;
        const auto t0 = Clock::now();
        QTest::mouseRelease(viewer, Qt::LeftButton, {}, to);
        const QPixmap painted = viewer->grab();
        benchmark::DoNotOptimize(painted.cacheKey());
        const double s = tw::bench::secondsSince(t0);
        lastGuiGap = stalls.longestMs() / 1e3;
        return s;
    };
    // The area the drag makes is the plain arithmetic's.
    drag();
    if (window->FQORAreas->Count() != 1 || window->FQORAreas->GetItem(0).region() != peer())
        die("the rectangle's area and the plain region arithmetic differ");
    putBack();
    double total = 0, peerTotal = 0, longestGap = 0, load = 0;
    double undo = 0, undoGap = 0, redo = 0, redoGap = 0;
    for (auto _ : state) {
        load = std::max(load, tw::bench::loadAverage());
        const auto p0 = Clock::now();
        benchmark::DoNotOptimize(peer().rectCount());
        peerTotal += tw::bench::secondsSince(p0);
        const double s = drag();
        state.SetIterationTime(s);
        total += s;
        longestGap = std::max(longestGap, lastGuiGap);
        // The step's undo and redo through the Edit menu, each to the painted frame.
        undo += runAndPaint(window->EditUndo2);
        undoGap = std::max(undoGap, lastGuiGap);
        redo += runAndPaint(window->EditRedo1);
        redoGap = std::max(redoGap, lastGuiGap);
        if (window->FQORAreas->GetItem(0).region() != peer())
            die("the redo did not give the rectangle's area back");
        putBack();
    }
    toolWndTools->AllBtnClick(toolWndTools->ToolButton(tiMagicWand));
    dropArea();
    state.SetLabel(mode == scmSubtract ? "rectangle subtracted from the rough wall's area"
                                       : "rectangle added to the rough wall's area");
    state.counters["x_peer"] = total / peerTotal;
    state.counters["peer_ms"] = peerTotal / double(state.iterations()) * 1e3;
    state.counters["rects"] = double(wandRects.Count());
    state.counters["gui_gap_ms"] = longestGap * 1e3;
    state.counters["undo_ms"] = undo / double(state.iterations()) * 1e3;
    state.counters["undo_gap_ms"] = undoGap * 1e3;
    state.counters["redo_ms"] = redo / double(state.iterations()) * 1e3;
    state.counters["redo_gap_ms"] = redoGap * 1e3;
    state.counters["load"] = load;
}

BENCHMARK(BM_RectangleOnWandArea)
    ->Arg(scmAdd)
    ->Arg(scmSubtract)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    tw::bench::TMainWindowBenchProgram program(argc, argv);
    return program.run(argc, argv, window, [&] {
        // Any picture of the wall's size gives the zoom and the pixel under the mouse.
        openWall(tw::bench::kRoughWallClick, program.home());
        toolWndTools->AllBtnClick(toolWndTools->ToolButton(tiMagicWand));
    });
}
