// Repainting the picture view against QPainter::drawImage of the same visible part.

#include "ImageViewer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

// Built once, with a fixed seed, so that every View and both benchmarks draw the same pixels.
const QImage &photo()
{
    static const QImage image = [] {
        QImage img(6000, 4000, QImage::Format_RGB32);
        std::mt19937 rng(7);
        for (int y = 0; y < img.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                line[x] = qRgb((x / 7) & 0xFF, (y / 5) & 0xFF, rng() & 0x3F);
        }
        return img;
    }();
    return image;
}

// A viewer whose client area is exactly the size of target, so that a render of the client area
// fills target.
struct View
{
    TImageViewer viewer;
    QImage target{1600, 1000, QImage::Format_RGB32};

    explicit View(double zoom)
    {
        viewer.SetOptions(TImageViewer::ivShowNavigator);
        viewer.SetBitmap(photo());
        viewer.SetZoom(zoom);
        const QRect client = viewer.CalculateClientRect();
        // The widget is larger than its client area by whatever surrounds it; adding that
        // difference makes the client area 1600 x 1000.
        viewer.resize(1600 + viewer.width() - client.width(), 1000 + viewer.height() - client.height());
        viewer.show(); // delivers the resize, as a window on screen would have it
        // Scrolls a third of the way in, so the painted part is not at the picture's origin.
        viewer.ScrollTo(viewer.workspaceRect().width() / 3, viewer.workspaceRect().height() / 3);
    }
};

void BM_ViewerRepaint(benchmark::State &state)
{
    // The argument is in tenths: 125 gives 12.5, 1000 gives 100 and 4000 gives 400.
    const double zoom = state.range(0) / 10.0;
    View v(zoom);
    const QRegion client(v.viewer.CalculateClientRect());
    for (auto _ : state) {
        v.viewer.render(&v.target, QPoint(), client, {});
        benchmark::DoNotOptimize(v.target.constBits());
    }
    state.counters["zoom"] = zoom;
}

// The peer: one drawImage of the visible part with no control around it, plus
// the background where a zoomed-out picture leaves the view uncovered.
void peerPaint(View &v)
{
    const QRect client = v.viewer.CalculateClientRect();
    // The picture's place in the view: the workspace shifted by the scroll offsets, then clipped
    // to the client area.
    const QRect picture = v.viewer.workspaceRect().translated(-v.viewer.GetOffsetX(), -v.viewer.GetOffsetY()) & client;
    // Source pixels per view pixel: 1 at zoom 100, 0.25 at zoom 400 and 8 at zoom 12.5.
    const double s = 100.0 / v.viewer.zoom();
    const QRectF source((picture.x() + v.viewer.GetOffsetX()) * s, (picture.y() + v.viewer.GetOffsetY()) * s,
                        picture.width() * s, picture.height() * s);
    QPainter p(&v.target);
    // Fills the parts of the client area that the picture does not cover, as happens when the
    // picture is zoomed out below the view's size.
    for (const QRect &r : QRegion(client).subtracted(QRegion(picture)))
        p.fillRect(r, v.viewer.palette().window());
    p.drawImage(QRectF(picture), photo(), source);
}

void BM_DrawImagePeer(benchmark::State &state)
{
    const double zoom = state.range(0) / 10.0;
    View v(zoom);
    for (auto _ : state) {
        peerPaint(v);
        benchmark::DoNotOptimize(v.target.constBits());
    }
    state.counters["zoom"] = zoom;
}

// Both must paint the same pixels before their times mean anything.
bool subjectAgreesWithPeer()
{
    // The same three zooms that the benchmarks are run at.
    for (double zoom : {12.5, 100.0, 400.0}) {
        View a(zoom), b(zoom);
        // Both targets start black, so pixels that neither painter touches still compare equal.
        a.target.fill(Qt::black);
        b.target.fill(Qt::black);
        a.viewer.render(&a.target, QPoint(), QRegion(a.viewer.CalculateClientRect()), {});
        peerPaint(b);
        // Requires exact equality of every pixel; any difference stops the run.
        if (a.target != b.target) {
            return false;
        }
    }
    return true;
}

} // namespace

BENCHMARK(BM_ViewerRepaint)->Arg(125)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawImagePeer)->Arg(125)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The offscreen platform is set above only when none is already set; the QApplication must
    // exist before any viewer is made.
    QApplication app(argc, argv);
    if (!subjectAgreesWithPeer()) {
        std::fprintf(stderr, "the viewer and drawImage painted different pixels\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
