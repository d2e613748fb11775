/*
 * Checks the colorizer against worked numbers: the luminance function, the statistics it draws
 * from a 256-bin histogram, and the recolouring of a region of a 32-bit picture through area
 * masks. Most tests go through apply. It builds the masks for the region, lets the colorizer
 * analyse the original, then writes the recoloured pixels into a copy of it. The tests keep the
 * masks and colorizer it returns to check alpha weights and statistics. Other tests feed
 * histograms straight to analyzeHistogram, or check the errors for masks and targets that do not
 * fit.
 */
#include "AreaMask.h"
#include "Colorizer.h"
#include "Exception.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRandomGenerator>

namespace {

QImage filled(int w, int h, QRgb c)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

// A seeded generator gives the same noise on every run, so a failing pixel can be found again.
QImage noise(int w, int h, quint32 seed)
{
    QRandomGenerator rng(seed);
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(rng.bounded(256), rng.bounded(256), rng.bounded(256)));
    return image;
}

// Keeps the masks and colorizer alive after apply, so a test can read the alpha weight, Peak or
// reference luminance behind a result.
struct Applied
{
    TAreaMasks masks;
    TColorizer colorizer;
};

// The callers' order: masks, then Analyze (unless the colour is none), then Recolor.
Applied apply(const QRegion &region, const QImage &original, QImage &target, TColor color)
{
    Applied a;
    BuildAreaMask(a.masks, region, original.width(), original.height());
    // Without Analyze nothing sets Region, so it is set by hand here; after Analyze it already
    // equals the region, as AnalyzeCountsOnlyTheAreasPixels checks.
    if (color == clNone)
        a.colorizer.Region = region;
    else
        a.colorizer.Analyze(region, original, a.masks);
    a.colorizer.Recolor(original, target, a.masks, color);
    return a;
}

// Levels not named stay 0; a level named twice keeps its last count.
std::array<std::int64_t, 256> histogram(std::initializer_list<std::pair<int, std::int64_t>> bins)
{
    std::array<std::int64_t, 256> h{};
    for (const auto &[level, count] : bins)
        h[std::size_t(level)] = count;
    return h;
}

} // namespace

TEST(Colorizer, LuminanceIsExact)
{
    struct Row
    {
        int r, g, b, y;
    } rows[] = {
        {255, 255, 255, 255}, {100, 0, 0, 21}, {0, 100, 0, 71}, {0, 0, 100, 8},   {1, 1, 1, 1},
        {0, 0, 12, 0},        {0, 0, 13, 1},   {50, 50, 50, 50}, {200, 100, 50, 117}, {0, 0, 0, 0},
    };
    // Pure blue 12 and 13 pin where the result first steps from 0 to 1.
    for (const Row &r : rows)
        EXPECT_EQ(colorizeLuminance(r.r, r.g, r.b), r.y) << r.r << "," << r.g << "," << r.b;
    // Every grey is its own luminance (single precision makes some of them one less).
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(colorizeLuminance(v, v, v), v);
}

TEST(Colorizer, StatisticsOfBuiltHistograms)
{
    struct Row
    {
        const char *name;
        std::array<std::int64_t, 256> h;
        int peak, secondPeak;
        bool hasSecond;
        int level70, reference;
    };
    // twoPeaks is two triangles: 400 at level 60 falling 20 a level, and 300 at level 180 falling
    // 15 a level, holding 8000 and 6000 pixels. 70 % of 14000 is 9800; the first triangle gives
    // 8000, and levels 161 to 175 of the second add 15 + 30 + … + 225 = 1800, so Level70 is 175.
    // For uniform, 70 % of 25600 is 17920, first reached at level 179.
    std::array<std::int64_t, 256> twoPeaks{}, uniform{};
    for (int i = 0; i < 256; ++i) {
        twoPeaks[std::size_t(i)] = std::max(0, 400 - 20 * std::abs(i - 60)) + std::max(0, 300 - 15 * std::abs(i - 180));
        uniform[std::size_t(i)] = 100;
    }
    // In these rows the reference is SecondPeak when there is one, otherwise Level70, and 1 when
    // everything is black or there are no pixels; the 7 of 10 pixels at level 10 are exactly 70 %,
    // which already counts as reached.
    const Row rows[] = {
        // One level of 50 pixels: the flat top's first bin wins; 70 % lie at v itself.
        {"one peak", histogram({{100, 50}}), 88, 0, false, 100, 100},
        {"one peak high", histogram({{243, 50}}), 231, 0, false, 243, 243},
        // Bins up to 12 are not averaged, so a low level's flat top starts at 13.
        {"one peak low", histogram({{20, 50}}), 13, 0, false, 20, 20},
        {"two peaks", twoPeaks, 60, 178, true, 175, 178},
        {"uniform", uniform, 0, 0, false, 179, 179},
        {"black", histogram({{0, 2}}), 0, 0, false, 0, 1},
        {"empty", histogram({}), 1, 0, false, 0, 1},
        {"exactly 70 %", histogram({{10, 7}, {200, 3}}), 10, 0, false, 10, 10},
    };
    for (const Row &r : rows) {
        TColorizer c;
        c.analyzeHistogram(r.h);
        EXPECT_EQ(c.Peak, r.peak) << r.name;
        EXPECT_EQ(c.SecondPeak, r.secondPeak) << r.name;
        EXPECT_EQ(c.HasSecondPeak, r.hasSecond) << r.name;
        EXPECT_EQ(c.Level70, r.level70) << r.name;
        EXPECT_EQ(c.referenceLuminance(), r.reference) << r.name;
    }
}

TEST(Colorizer, AnalyzeCountsOnlyTheAreasPixels)
{
    // Only the 100 pixels of grey 120 inside the region count, or the grey 90 around them would
    // pull Level70 down; Peak 108 lies 12 below 120, as in the one-peak histograms.
    QImage original = filled(20, 20, qRgb(90, 90, 90));
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 15; ++x)
            original.setPixel(x, y, qRgb(120, 120, 120));
    TAreaMasks masks;
    const QRegion region(5, 5, 10, 10);
    BuildAreaMask(masks, region, 20, 20);
    TColorizer c;
    c.Analyze(region, original, masks);
    EXPECT_EQ(c.Region, region);
    EXPECT_EQ(c.Peak, 108);
    EXPECT_EQ(c.Level70, 120);
    EXPECT_FALSE(c.HasSecondPeak);
}

TEST(Colorizer, PixelAsBrightAsTheReferenceGetsTheColourItself)
{
    // 255 / Ref x Ref / 255 in floating point misses 1 for many Ref, and the channel
    // then comes out one less.
    const TColor color = TColor::fromRgb(255, 253, 97);
    // At each grey v the picture is a single level, so the reference is v and every pixel has
    // exactly the reference brightness.
    for (int v = 1; v < 256; ++v) {
        const QImage original = filled(8, 8, qRgb(v, v, v));
        QImage target = original;
        apply(QRegion(0, 0, 8, 8), original, target, color);
        ASSERT_EQ(target.pixel(4, 4), qRgb(255, 253, 97)) << v;
        ASSERT_EQ(target.pixel(7, 7), qRgb(255, 253, 97)) << v;
    }
}

TEST(Colorizer, ShadesScaleWithLuminanceAndClampAt255)
{
    // A wall of grey 100 with one pixel at 50 and one at 200: Ref = 100.
    QImage original = filled(16, 16, qRgb(100, 100, 100));
    original.setPixel(4, 4, qRgb(50, 50, 50));
    original.setPixel(6, 6, qRgb(200, 200, 200));
    original.setPixel(8, 8, qRgb(101, 101, 101));
    QImage target = original;
    // Three odd pixels cannot move the reference off 100, so each channel becomes colour × Y /
    // 100: 201 × 0.5 = 100.5 and 3 × 0.5 = 1.5 truncate to 100 and 1, and 201 × 2 = 402 is held at
    // 255.
    apply(QRegion(0, 0, 16, 16), original, target, TColor::fromRgb(201, 100, 3));
    EXPECT_EQ(target.pixel(4, 4), qRgb(100, 50, 1));  // half, truncated
    EXPECT_EQ(target.pixel(6, 6), qRgb(255, 200, 6)); // double, limited to 255
    EXPECT_EQ(target.pixel(8, 8), qRgb(203, 101, 3)); // 201 x 1.01 = 203.01
}

TEST(Colorizer, EdgeWeightBlendsExactly)
{
    // A diagonal step gives the inside pixel (4, 4) the weight 191.
    QRegion region;
    // The string is a 3 × 3 pattern read row by row from (3, 3): rows 100, 110 and 111 put (3,3),
    // (3,4), (4,4), (3,5), (4,5) and (5,5) in the region, a step whose inside corner is (4, 4).
    for (int k = 0; k < 9; ++k)
        if ("100110111"[k] == '1')
            region += QRect(3 + k % 3, 3 + k / 3, 1, 1);
    QImage original = filled(9, 9, qRgb(10, 20, 30));
    for (int y = 3; y < 6; ++y)
        for (int x = 3; x < 6; ++x)
            original.setPixel(x, y, region.contains(QPoint(x, y)) ? qRgb(120, 120, 120) : qRgb(10, 20, 30));
    // (4, 4) gets the outside colour back after the loop; five of the six region pixels are still
    // grey 120, so the reference stays 120 while the blended pixel is dark.
    original.setPixel(4, 4, qRgb(10, 20, 30));
    QImage target = original;
    const Applied a = apply(region, original, target, TColor::fromRgb(200, 100, 50));
    ASSERT_EQ(a.masks.alphaAt(4, 4), 191);
    ASSERT_EQ(a.colorizer.referenceLuminance(), 120);
    // Y of (10, 20, 30) is 18: new = (30, 15, 7); (64 x old + 191 x new) / 255, truncated.
    EXPECT_EQ(target.pixel(4, 4), qRgb((64 * 10 + 191 * 30) / 255, (64 * 20 + 191 * 15) / 255, (64 * 30 + 191 * 7) / 255));
    // The sums are 64 × 10 + 191 × 30 = 6370, 4145 and 3257, and dividing by 255 truncates them to
    // 24, 16 and 12.
    EXPECT_EQ(target.pixel(4, 4), qRgb(24, 16, 12));
}

TEST(Colorizer, NoneRestoresTheOriginalByteForByte)
{
    const QImage original = noise(64, 48, 7);
    // Two overlapping rectangles with a hole give the region inner edges as well as outer ones.
    QRegion region = QRegion(10, 8, 30, 20) + QRegion(25, 20, 30, 25) - QRegion(20, 12, 5, 5);
    QImage target = original;
    apply(region, original, target, TColor::fromRgb(30, 160, 90));
    ASSERT_NE(target, original);

    // Everything the colour touched comes back; pixels outside the masks are not written.
    const QRgb sentinel = qRgb(1, 2, 3);
    // Pixels the colour left as they were get the sentinel, so only a write by the clNone pass can
    // bring the original back to them.
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x)
            if (target.pixel(x, y) == original.pixel(x, y))
                target.setPixel(x, y, sentinel);
    const Applied a = apply(region, original, target, clNone);
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) {
            // A pixel counts as written when it is inside the area or has a nonzero edge weight.
            const bool touched = a.masks.insideAt(x, y) || a.masks.alphaAt(x, y);
            if (touched)
                ASSERT_EQ(target.pixel(x, y), original.pixel(x, y)) << x << "," << y;
            else
                ASSERT_EQ(target.pixel(x, y), sentinel) << x << "," << y;
        }
}

TEST(Colorizer, BlackAreaStaysBlack)
{
    // Grey 0 has luminance 0, so every channel scales to 0 whatever the colour, even with a
    // reference of 1.
    const QImage original = filled(8, 8, qRgb(0, 0, 0));
    QImage target = original;
    const Applied a = apply(QRegion(1, 1, 5, 5), original, target, TColor::fromRgb(255, 128, 7));
    EXPECT_EQ(a.colorizer.Peak, 0);
    EXPECT_EQ(a.colorizer.referenceLuminance(), 1);
    EXPECT_EQ(target, original);
}

TEST(Colorizer, AreaOutsideThePictureWritesNothing)
{
    // No pixel of the region lies in the picture, so the histogram is empty and gives the same
    // Peak 1 and Level70 0 as the empty row of StatisticsOfBuiltHistograms.
    const QImage original = noise(10, 10, 3);
    QImage target = original;
    const Applied a = apply(QRegion(40, 40, 5, 5), original, target, TColor::fromRgb(255, 0, 0));
    EXPECT_EQ(a.colorizer.Level70, 0);
    EXPECT_EQ(a.colorizer.Peak, 1);
    EXPECT_EQ(target, original);
}

TEST(Colorizer, AreaAtTheRightAndBottomBorderIsRecolouredToTheLastPixel)
{
    const QImage original = filled(10, 8, qRgb(80, 80, 80));
    QImage target = original;
    // The region spans x 4 to 9 and y 3 to 7, ending on the last column and row; (3, 7) just left
    // of it keeps its grey.
    apply(QRegion(4, 3, 6, 5), original, target, TColor::fromRgb(10, 200, 30));
    EXPECT_EQ(target.pixel(9, 7), qRgb(10, 200, 30));
    EXPECT_EQ(target.pixel(9, 3), qRgb(10, 200, 30));
    EXPECT_EQ(target.pixel(4, 7), qRgb(10, 200, 30));
    EXPECT_EQ(target.pixel(3, 7), qRgb(80, 80, 80));
}

TEST(Colorizer, RefusesPicturesAndMasksThatDoNotFit)
{
    const QImage original = filled(10, 10, qRgb(9, 9, 9));
    TAreaMasks masks;
    // Masks built for 10 × 9 meet a 10 × 10 picture.
    BuildAreaMask(masks, QRegion(0, 0, 5, 5), 10, 9);
    TColorizer c;
    try {
        c.Analyze(QRegion(0, 0, 5, 5), original, masks);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The area masks (10 x 9) do not fit the picture (10 x 10)."));
    }
    // With fitting masks again, the next failure can only come from the target's format.
    BuildAreaMask(masks, QRegion(0, 0, 5, 5), 10, 10);
    QImage wrongFormat = original.convertToFormat(QImage::Format_RGB888);
    try {
        c.Recolor(original, wrongFormat, masks, TColor::fromRgb(1, 2, 3));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The target picture is not a 32-bit RGB picture."));
    }
    // A target one pixel narrower than the original fails even with clNone.
    QImage small = filled(9, 10, qRgb(0, 0, 0));
    EXPECT_THROW(c.Recolor(original, small, masks, clNone), Exception);
}
