#include "FakePictureHost.h"
#include "HeldWork.h"
#include "MagicSelectionTool.h"
#include "MagicW.h"
#include "Regions.h"
#include "ToolCursors.h"
#include "frmToolToolBars.h"
#include "toolWndTools.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSpinBox>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <deque>
#include <functional>

namespace {

QImage filled(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The reference: a plain queue fill with the wand's rule (4-connected; each channel
// within tolerance of the seed colour; the seed only through an accepted neighbour).
std::vector<std::uint8_t> referenceFill(const QImage &picture, int x0, int y0, int tolerance, QRgb seed)
{
    const int w = picture.width(), h = picture.height();
    std::vector<std::uint8_t> mask(std::size_t(w * h), 0);
    const auto near = [&](QRgb p) {
        return std::abs(qRed(p) - qRed(seed)) <= tolerance && std::abs(qGreen(p) - qGreen(seed)) <= tolerance
            && std::abs(qBlue(p) - qBlue(seed)) <= tolerance;
    };
    std::deque<QPoint> queue{{x0, y0}};
    while (!queue.empty()) {
        const QPoint p = queue.front();
        queue.pop_front();
        for (const QPoint n : {QPoint(p.x() + 1, p.y()), QPoint(p.x() - 1, p.y()), QPoint(p.x(), p.y() + 1),
                               QPoint(p.x(), p.y() - 1)}) {
            if (n.x() < 0 || n.y() < 0 || n.x() >= w || n.y() >= h || mask[std::size_t(n.y() * w + n.x())])
                continue;
            if (near(picture.pixel(n))) {
                mask[std::size_t(n.y() * w + n.x())] = 1;
                queue.push_back(n);
            }
        }
    }
    return mask;
}

std::vector<std::uint8_t> maskOf(const QRegion &region, int w, int h)
{
    return tw::regionMask(region, w, h);
}

std::optional<QRegion> wand(const QImage &picture, QPoint at, int tolerance)
{
    return TMagicW::Run(picture, at.x(), at.y(), tolerance, picture.pixel(at));
}

TEST(MagicWTest, ToleranceZeroMarksTheRedPatchAroundTheBlueOneInFourRectangles)
{
    QImage picture = filled(100, 80, qRgb(255, 255, 255));
    for (int y = 20; y < 50; ++y)
        for (int x = 20; x < 60; ++x)
            picture.setPixel(x, y, qRgb(255, 0, 0));
    for (int y = 30; y < 34; ++y)
        for (int x = 35; x < 41; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 255));
    const auto region = wand(picture, {25, 25}, 0);
    ASSERT_TRUE(region);
    EXPECT_EQ(pixelCount(*region), 1'176);
    EXPECT_EQ(region->rectCount(), 4);
    EXPECT_EQ(region->boundingRect(), QRect(20, 20, 40, 30));
    EXPECT_FALSE(region->contains(QPoint(35, 30)));
}

TEST(MagicWTest, EveryPixelUpToTheLastRowAndColumnCounts)
{
    // R = x: columns 80..120 lie within 20 of the clicked 100, on all ten rows.
    QImage picture(256, 10, QImage::Format_RGB32);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 256; ++x)
            picture.setPixel(x, y, qRgb(x, 0, 0));
    const auto region = wand(picture, {100, 5}, 20);
    ASSERT_TRUE(region);
    EXPECT_EQ(pixelCount(*region), 410);
    EXPECT_EQ(*region, QRegion(80, 0, 41, 10));
}

TEST(MagicWTest, ToleranceIsPerChannelAgainstTheSeedNotTheNeighbour)
{
    QImage picture(5, 1, QImage::Format_RGB32);
    for (int x = 0; x < 5; ++x)
        picture.setPixel(x, 0, qRgb(100 + 10 * x, 100 + 10 * x, 100 + 10 * x));
    const auto region = wand(picture, {0, 0}, 20);
    ASSERT_TRUE(region);
    EXPECT_EQ(*region, QRegion(0, 0, 3, 1));
}

TEST(MagicWTest, EveryHoleIsCutOut)
{
    QImage picture = filled(300, 100, qRgb(128, 128, 128));
    int holes = 0;
    for (int y = 2; y < 100; y += 4)
        for (int x = 2; x < 300; x += 4, ++holes)
            picture.setPixel(x, y, qRgb(0, 0, 0));
    ASSERT_EQ(holes, 1'875);
    const auto region = wand(picture, {0, 0}, 20);
    ASSERT_TRUE(region);
    EXPECT_EQ(pixelCount(*region), 28'125);
    EXPECT_EQ(region->rectCount(), 1'926);
    EXPECT_FALSE(region->contains(QPoint(298, 98)));
    EXPECT_TRUE(region->contains(QPoint(299, 99)));
}

TEST(MagicWTest, AnIsolatedSeedAndPointsOutsideMarkNothing)
{
    QImage picture = filled(20, 20, qRgb(0, 0, 0));
    picture.setPixel(10, 10, qRgb(255, 255, 255));
    EXPECT_FALSE(wand(picture, {10, 10}, 20));
    for (const QPoint outside : {QPoint(-1, 5), QPoint(20, 5), QPoint(5, -1), QPoint(5, 20)})
        EXPECT_FALSE(TMagicW::Run(picture, outside.x(), outside.y(), 255, qRgb(0, 0, 0)));
}

TEST(MagicWTest, MatchesAPlainFillOnRandomPictures)
{
    QRandomGenerator random(20261214);
    for (int round = 0; round < 40; ++round) {
        const int w = 1 + int(random.bounded(60)), h = 1 + int(random.bounded(60));
        QImage picture(w, h, QImage::Format_RGB32);
        // Few grey levels, so that patches of all shapes and holes form.
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int v = int(random.bounded(4)) * 40;
                picture.setPixel(x, y, qRgb(v, v + int(random.bounded(8)), v));
            }
        }
        const QPoint at(int(random.bounded(w)), int(random.bounded(h)));
        const int tolerance = int(random.bounded(50));
        const auto expected = referenceFill(picture, at.x(), at.y(), tolerance, picture.pixel(at));
        const auto region = wand(picture, at, tolerance);
        const bool any = std::find(expected.begin(), expected.end(), 1) != expected.end();
        ASSERT_EQ(region.has_value(), any) << "round " << round;
        if (region) {
            ASSERT_EQ(maskOf(*region, w, h), expected) << "round " << round;
        }
    }
}

// Rows of one to four 64-pixel words, the widths at and beside whole words among them,
// in blocks of a smooth grain wholly within the tolerance (runs over whole words) and a
// rough one that straddles it (runs of a few pixels): runs begin, end and cross every
// word boundary, and span whole words; the fill and its mask agree with the plain fill
// pixel for pixel.
TEST(MagicWTest, MatchesAPlainFillOnWideGrainyPictures)
{
    QRandomGenerator random(20261215);
    const int edges[] = {1, 63, 64, 65, 127, 128, 129, 191, 192, 193, 255, 256};
    for (int round = 0; round < 120; ++round) {
        const int w = round < int(std::size(edges)) ? edges[round] : 1 + int(random.bounded(256));
        const int h = round % 5 == 0 ? 1 : 1 + int(random.bounded(40));
        // Blocks of bw x bh pixels, smooth and rough by turns.
        const int bw = 1 + int(random.bounded(200)), bh = 1 + int(random.bounded(12));
        QImage picture(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int reach = (x / bw + y / bh) % 2 == 0 ? 12 : 22;
                const auto grain = [&] { return int(random.bounded(2 * reach + 1)) - reach; };
                picture.setPixel(x, y, qRgb(120 + grain(), 100 + grain(), 80 + grain()));
            }
        }
        const QPoint at(int(random.bounded(w)), int(random.bounded(h)));
        const QRgb seed = qRgb(120, 100, 80);
        const int tolerance = 20;
        const auto expected = referenceFill(picture, at.x(), at.y(), tolerance, seed);
        const TMagicW::TFill fill = TMagicW::Fill(picture, at.x(), at.y(), tolerance, seed);
        std::vector<std::uint8_t> marked(std::size_t(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                marked[std::size_t(y * w + x)] = fill.marked(x, y);
        ASSERT_EQ(marked, expected) << "round " << round << ", " << w << " x " << h;
        const auto region = TMagicW::Run(picture, at.x(), at.y(), tolerance, seed);
        const bool any = std::find(expected.begin(), expected.end(), 1) != expected.end();
        ASSERT_EQ(region.has_value(), any) << "round " << round;
        if (region) {
            ASSERT_EQ(maskOf(*region, w, h), expected) << "round " << round;
        }
    }
}

// The region built from a fill holds exactly the marked pixels, in Qt's canonical banded
// form (rows of the same runs merged into one band), for pictures whose
// wall is smooth, rough, full of holes, made of one-pixel lines, or runs over the
// picture's edges; tall enough that the rows are built in several bands at once.
TEST(MagicWTest, TheRegionHoldsExactlyTheFilledPixels)
{
    struct Case
    {
        const char *name;
        int w, h;
        QPoint seed;
        // True where the wall is; elsewhere a dark colour far outside the tolerance.
        std::function<bool(int x, int y)> wall;
        int grain; // +- per channel on the wall
    };
    const Case cases[] = {
        {"smooth", 300, 700, {150, 350}, [](int, int) { return true; }, 12},
        {"rough", 257, 700, {128, 350}, [](int, int) { return true; }, 22},
        {"holes", 300, 700, {0, 0}, [](int x, int y) { return (x % 5 != 2 || y % 3 != 1) && (x / 40 + y / 70) % 7 != 3; }, 0},
        {"one-pixel lines", 200, 640, {0, 0},
         [](int x, int y) { return y % 4 == 0 || x == 0 || x == 199 || (x % 9 == 4 && y % 2 == 0) || x == y % 200; },
         0},
        {"staircase", 128, 600, {0, 0}, [](int x, int y) { return x <= y % 128 || x == 127; }, 0},
        {"picture edges", 193, 600, {96, 300},
         [](int x, int y) { return x == 0 || y == 0 || x == 192 || y == 599 || (x + y) % 11 != 0; }, 12},
        {"one row", 300, 1, {10, 0}, [](int x, int) { return x % 7 != 6 || x > 200; }, 0},
        {"one column", 1, 700, {0, 10}, [](int, int y) { return y % 9 != 8 || y < 100; }, 0},
    };
    QRandomGenerator random(20261216);
    const QRgb seedColour = qRgb(120, 100, 80);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage picture(c.w, c.h, QImage::Format_RGB32);
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                const auto grain = [&] { return int(random.bounded(2 * c.grain + 1)) - c.grain; };
                picture.setPixel(x, y, c.wall(x, y) ? qRgb(120 + grain(), 100 + grain(), 80 + grain()) : qRgb(0, 0, 0));
            }
        }
        picture.setPixel(c.seed, seedColour);
        const TMagicW::TFill fill = TMagicW::Fill(picture, c.seed.x(), c.seed.y(), 20, seedColour);
        ASSERT_GT(fill.count, 0);
        std::vector<std::uint8_t> marked(std::size_t(c.w) * std::size_t(c.h));
        std::vector<QRect> runs;
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                marked[std::size_t(y) * std::size_t(c.w) + std::size_t(x)] = fill.marked(x, y);
                if (fill.marked(x, y) && (x == 0 || !fill.marked(x - 1, y))) {
                    int end = x;
                    while (end + 1 < c.w && fill.marked(end + 1, y))
                        ++end;
                    runs.emplace_back(QPoint(x, y), QPoint(end, y));
                }
            }
        }
        ASSERT_EQ(marked, referenceFill(picture, c.seed.x(), c.seed.y(), 20, seedColour));
        const QRegion region = TMagicW::RegionOf(fill);
        EXPECT_EQ(maskOf(region, c.w, c.h), marked);
        EXPECT_EQ(pixelCount(region), fill.count);
        EXPECT_EQ(region.boundingRect(), fill.bounds);
        EXPECT_TRUE(tw::isBanded(std::vector<QRect>(region.begin(), region.end())));
        // Canonical: one band per run of rows with the same runs, each band's runs in x
        // order (what Qt's equality compares).
        std::vector<QRect> bands;
        std::size_t bandStart = 0;
        for (std::size_t i = 0; i < runs.size();) {
            std::size_t end = i;
            while (end < runs.size() && runs[end].top() == runs[i].top())
                ++end;
            const bool same = bandStart < bands.size() && bands.size() - bandStart == end - i
                && bands[bandStart].bottom() + 1 == runs[i].top()
                && std::equal(runs.begin() + std::ptrdiff_t(i), runs.begin() + std::ptrdiff_t(end),
                              bands.begin() + std::ptrdiff_t(bandStart), [](const QRect &r, const QRect &q) {
                                  return r.left() == q.left() && r.right() == q.right();
                              });
            if (same) {
                for (std::size_t k = bandStart; k < bands.size(); ++k)
                    bands[k].setBottom(runs[i].top());
            } else {
                bandStart = bands.size();
                bands.insert(bands.end(), runs.begin() + std::ptrdiff_t(i), runs.begin() + std::ptrdiff_t(end));
            }
            i = end;
        }
        EXPECT_EQ(std::vector<QRect>(region.begin(), region.end()), bands);
    }
}

class MagicSelectionToolTest : public ::testing::Test
{
protected:
    MagicSelectionToolTest()
    {
        QImage picture = filled(100, 80, qRgb(255, 255, 255));
        for (int y = 20; y < 50; ++y)
            for (int x = 20; x < 60; ++x)
                picture.setPixel(x, y, qRgb(250, 10, 10));
        host.viewer()->SetBitmap(picture);
        SelectionCombineMode = scmAdd;
    }
    ~MagicSelectionToolTest() override { SelectionCombineMode = scmAdd; }

    TMagicSelectionTool &wandTool() { return dynamic_cast<TMagicSelectionTool &>(*palette.Tool(tiMagicWand)); }
    void click(QPoint p)
    {
        wandTool().MouseDown(Qt::LeftButton, TShiftStateFlag::ssLeft, p.x(), p.y());
        wandTool().MouseUp(Qt::LeftButton, TShiftState(), p.x(), p.y());
    }

    FakePictureHost host{QSize(100, 80)};
    TfrmToolToolBars toolBars;
    TtoolWndTools palette{nullptr, host, toolBars};
};

TEST_F(MagicSelectionToolTest, TheBarOffersTheToleranceAndTheModes)
{
    const TMagicToolBar &bar = toolBars.tbMagicSelection;
    EXPECT_EQ(wandTool().GetToolbar(), static_cast<QWidget *>(bar.bar.data()));
    EXPECT_EQ(bar.lblTolerance->text(), QStringLiteral("Tolerance: "));
    EXPECT_EQ(bar.edtTolerance->text(), QStringLiteral("20"));
    EXPECT_EQ(bar.edtTolerance->minimum(), 0);
    EXPECT_EQ(bar.edtTolerance->maximum(), 255);
    EXPECT_EQ(wandTool().ShortCut(), QKeyCombination(Qt::Key_W));
    for (const auto &[mode, cursor] : {std::pair{scmNew, 5019}, std::pair{scmAdd, 5020}, std::pair{scmSubtract, 5021},
                                       std::pair{scmIntersect, 5019}}) {
        wandTool().SetCombineMode(mode);
        wandTool().MouseMove(TShiftState(), 5, 5);
        EXPECT_EQ(wandTool().Cursor(), cursor);
        EXPECT_TRUE(ToolCursors::isToolCursor(cursor));
    }
}

TEST_F(MagicSelectionToolTest, AClickMakesAnAreaOfThePatchWithOneUndoStep)
{
    click({25, 25});
    ASSERT_EQ(host.areas()->Count(), 1);
    EXPECT_EQ(host.areas()->GetItem(0).region(), QRegion(20, 20, 40, 30));
    ASSERT_EQ(host.changes.size(), 1);
    EXPECT_TRUE(host.changes[0].newArea);
    EXPECT_EQ(host.added.size(), 1);
}

TEST_F(MagicSelectionToolTest, ClicksOutsideThePictureOnEverySideDoNothing)
{
    host.viewer()->SetZoom(200.0);
    const QRect shown = host.viewer()->workspaceRect();
    host.viewer()->horizontalScrollBar()->setValue(0);
    host.viewer()->verticalScrollBar()->setValue(0);
    // -1 at 200 % would truncate to picture pixel 0.
    for (const QPoint outside : {QPoint(-1, 10), QPoint(10, -1), QPoint(shown.width(), 10), QPoint(10, shown.height())})
        click(outside);
    EXPECT_EQ(host.areas()->Count(), 0);
    EXPECT_TRUE(host.changes.isEmpty());
}

TEST_F(MagicSelectionToolTest, AnIsolatedPixelMakesNoAreaAndNoStep)
{
    QImage picture = filled(100, 80, qRgb(0, 0, 0));
    picture.setPixel(5, 5, qRgb(255, 255, 255));
    host.viewer()->SetBitmap(picture);
    click({5, 5});
    EXPECT_EQ(host.areas()->Count(), 0);
    EXPECT_TRUE(host.changes.isEmpty());
}

// A picture of grain around mid-grey (each channel +-25, straddling the tolerance of
// 20), as a rough wall is, with a white frame.
QImage roughPicture(int w, int h)
{
    QImage picture = filled(w, h, qRgb(255, 255, 255));
    QRandomGenerator rng(7);
    for (int y = 4; y < h - 4; ++y) {
        for (int x = 4; x < w - 4; ++x) {
            const int g = 128 + int(rng.bounded(51)) - 25;
            picture.setPixel(x, y, qRgb(g, g, g));
        }
    }
    return picture;
}

// The click's fill, region and combination run away from the GUI thread: the viewer's
// timers go on while it works, the wait cursor shows once it takes a moment, and the
// area comes, exactly the wand's region, once the work ends.
TEST_F(MagicSelectionToolTest, TheGuiThreadGoesOnWhileAClickWorks)
{
    const QImage picture = roughPicture(1000, 800);
    host.viewer()->SetBitmap(picture);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(0);
    bool waitCursor = false;
    qsizetype areasDuring = -1;
    THeldWork held([&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }));
        waitCursor = QTest::qWaitFor([] {
            return QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
        });
        areasDuring = host.areas()->Count();
    });
    const QPoint at(500, 400);
    click(at);
    ASSERT_TRUE(held.ran);
    EXPECT_TRUE(held.entered);
    EXPECT_TRUE(waitCursor);
    EXPECT_EQ(areasDuring, 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_EQ(host.areas()->Count(), 1);
    const std::optional<QRegion> expected = wand(picture, host.viewer()->WorkspaceToImage(at), 20);
    ASSERT_TRUE(expected);
    EXPECT_GT(expected->rectCount(), 1000);
    EXPECT_EQ(host.areas()->GetItem(0).region(), *expected);
    ASSERT_EQ(host.changes.size(), 1);
}

// Each combine mode with a selected area gives the rectangles the plain combination of
// the wand's region with the area's gives, and the step records them.
TEST_F(MagicSelectionToolTest, EachModeGivesThePlainCombinationsRectangles)
{
    const QImage picture = roughPicture(300, 200);
    host.viewer()->SetBitmap(picture);
    const QRect selected(100, 60, 80, 70);
    const QPoint at(150, 100);
    const std::optional<QRegion> patch = wand(picture, host.viewer()->WorkspaceToImage(at), 20);
    ASSERT_TRUE(patch);
    for (const int mode : {scmNew, scmAdd, scmSubtract, scmIntersect}) {
        SCOPED_TRACE(mode);
        host.areas()->Clear();
        host.changes.clear();
        TQORArea &area = host.addRectArea(QStringLiteral("Wall"), selected, true);
        const TRectCollection before = area.GetRectangles();
        const QRegion was(selected);
        const QRegion result = mode == scmAdd        ? patch->united(was)
                               : mode == scmSubtract ? was.subtracted(*patch)
                               : mode == scmIntersect ? patch->intersected(was)
                                                      : *patch;
        TRectCollection expected;
        expected.appendRegion(result);
        SelectionCombineMode = mode;
        click(at);
        ASSERT_EQ(host.areas()->Count(), 1);
        EXPECT_TRUE(host.areas()->GetItem(0).GetRectangles() == expected);
        EXPECT_EQ(host.areas()->GetItem(0).region(), result);
        ASSERT_EQ(host.changes.size(), 1);
        EXPECT_TRUE(host.changes[0].before == before);
        EXPECT_TRUE(host.changes[0].after == expected);
    }
}

// The selected area changed while the click worked (from another window): the click is
// combined with the area as it is then, and the step's "before" is that shape, so that
// neither change is lost.
TEST_F(MagicSelectionToolTest, AnAreaChangedWhileTheClickWorksIsCombinedAsItIsThen)
{
    TQORArea &area = host.addRectArea(QStringLiteral("Wall"), QRect(0, 0, 10, 10), true);
    const QRegion changed(80, 60, 10, 10);
    THeldWork held([&] { area.BuildArea(changed, true); });
    click({25, 25});
    ASSERT_TRUE(held.ran);
    ASSERT_EQ(host.areas()->Count(), 1);
    EXPECT_EQ(area.region(), QRegion(20, 20, 40, 30).united(changed));
    ASSERT_EQ(host.changes.size(), 1);
    EXPECT_EQ(host.changes[0].before.toRegion(), changed);
}

} // namespace
