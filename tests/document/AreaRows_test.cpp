#include "AreaRows.h"

#include "AreaMask.h"
#include "Colorizer.h"
#include "PreparedArea.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPolygon>
#include <QRandomGenerator>
#include <QRegion>

#include <functional>
#include <string>
#include <vector>

namespace {

// Holds the rows against the whole masks byte for byte, and the area prepared from
// them against the plain recolour.
void expectSameAsMasks(const QRegion &region, int w, int h, const std::string &what)
{
    TAreaMasks masks;
    BuildAreaMask(masks, region, w, h);
    const TAreaRows rows(region, w, h);
    ASSERT_EQ(rows.box(), masks.box) << what;
    const QRect box = rows.box();
    std::vector<std::uint8_t> alpha(std::size_t(box.width()) + 1, 7), inside(std::size_t(box.width()) + 1, 7);
    for (int y = box.top(); y <= box.bottom(); ++y) {
        rows.row(y, alpha.data(), inside.data());
        for (int x = 0; x < box.width(); ++x) {
            ASSERT_EQ(int(inside[std::size_t(x)]), int(masks.insideRow(y)[x])) << what << ": " << box.left() + x << "," << y;
            ASSERT_EQ(int(alpha[std::size_t(x)]), int(masks.alphaRow(y)[x])) << what << ": " << box.left() + x << "," << y;
        }
        // Nothing past the row.
        ASSERT_EQ(alpha.back(), 7) << what;
        ASSERT_EQ(inside.back(), 7) << what;
    }

    // A prepared area, built from the rows, recolours as the plain path does from the
    // masks; clNone gives back the original over the same pixels.
    QImage original(w, h, QImage::Format_RGB32), start(w, h, QImage::Format_RGB32);
    QRandomGenerator pixels(std::uint32_t(w * 7919 + h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            original.setPixel(x, y, qRgb(pixels.bounded(256), pixels.bounded(256), pixels.bounded(256)));
            start.setPixel(x, y, qRgb(pixels.bounded(256), pixels.bounded(256), pixels.bounded(256)));
        }
    const TPreparedArea prepared(region, original);
    for (const TColor color : {TColor::fromRgb(30, 160, 220), clNone}) {
        QImage plain = start.copy(), fast = start.copy();
        TColorizer c;
        c.Region = region;
        if (color != clNone)
            c.Analyze(region, original, masks);
        c.Recolor(original, plain, masks, color);
        prepared.Recolor(original, fast, color);
        ASSERT_EQ(fast, plain) << what;
    }
}

using Generator = std::function<QRegion(QRandomGenerator &, int w, int h)>;

// Hundreds of rectangles of a few pixels: outlines everywhere, few full rows.
QRegion confetti(QRandomGenerator &rng, int w, int h)
{
    QRegion region;
    for (int k = rng.bounded(50, 400); k > 0; --k)
        region += QRect(rng.bounded(-2, w), rng.bounded(-2, h), rng.bounded(1, 4), rng.bounded(1, 4));
    return region;
}

// Large parts reaching over every border of the picture, with holes.
QRegion overTheBorders(QRandomGenerator &rng, int w, int h)
{
    QRegion region(-rng.bounded(5), -rng.bounded(5), w + rng.bounded(10), h + rng.bounded(10));
    for (int k = rng.bounded(1, 30); k > 0; --k)
        region -= QRegion(rng.bounded(-3, w), rng.bounded(-3, h), rng.bounded(1, 9), rng.bounded(1, 9));
    return region;
}

// One-pixel steps along long edges: ramps along columns and rows far longer than the
// bands the rows are built in.
QRegion longSteps(QRandomGenerator &rng, int w, int h)
{
    QRegion region;
    int x = rng.bounded(w / 4), y = rng.bounded(h / 4);
    while (x < w && y < h) {
        region += QRect(x, y, w, h);
        if (rng.bounded(2))
            x += 1 + rng.bounded(3);
        else
            y += 1 + rng.bounded(3);
        region += QRect(rng.bounded(w), y, 1, rng.bounded(1, h));
        x += rng.bounded(h / 3);
        y += rng.bounded(h / 3);
    }
    return region;
}

// Shapes with curved and slanted outlines, as the selection tools make them.
QRegion shapes(QRandomGenerator &rng, int w, int h)
{
    QRegion region;
    for (int k = rng.bounded(1, 6); k > 0; --k) {
        const QRect r(rng.bounded(-20, w), rng.bounded(-20, h), rng.bounded(1, w), rng.bounded(1, h));
        if (rng.bounded(2)) {
            region += QRegion(r, QRegion::Ellipse);
        } else {
            QPolygon p;
            for (int i = 0; i < 7; ++i)
                p << QPoint(r.left() + rng.bounded(r.width() + 1), r.top() + rng.bounded(r.height() + 1));
            region ^= QRegion(p);
        }
    }
    return region;
}

} // namespace

TEST(AreaRows, GiveTheWholeMasksRowsAndThePlainRecolourOnRandomRegions)
{
    const struct
    {
        const char *name;
        Generator make;
    } kinds[] = {
        {"confetti", confetti},
        {"over the borders", overTheBorders},
        {"long steps", longSteps},
        {"shapes", shapes},
    };
    QRandomGenerator rng(20261215);
    for (const auto &kind : kinds) {
        for (int round = 0; round < 12; ++round) {
            // Small pictures and some tall enough for many row bands.
            const int w = rng.bounded(3, 160), h = round % 3 == 0 ? rng.bounded(200, 700) : rng.bounded(3, 90);
            expectSameAsMasks(kind.make(rng, w, h), w, h, std::string(kind.name) + " " + std::to_string(round));
            if (HasFatalFailure())
                return;
        }
    }
}

TEST(AreaRows, GiveTheWholeMasksRowsAndThePlainRecolourOnSmallCases)
{
    const struct
    {
        const char *name;
        QRegion region;
        int w, h;
    } cases[] = {
        {"empty", QRegion(), 10, 10},
        {"outside the picture", QRegion(20, 20, 5, 5), 10, 10},
        {"one pixel picture", QRegion(0, 0, 1, 1), 1, 1},
        {"two rows", QRegion(0, 0, 3, 1) + QRegion(1, 1, 4, 1), 5, 2},
        {"the whole picture", QRegion(0, 0, 40, 30), 40, 30},
        {"a lone pixel", QRegion(5, 5, 1, 1), 11, 11},
        {"a checkerboard",
         [] {
             QRegion r;
             for (int y = 0; y < 12; ++y)
                 for (int x = (y & 1); x < 12; x += 2)
                     r += QRect(x, y, 1, 1);
             return r;
         }(),
         12, 12},
        {"a column past the bottom", QRegion(4, 2, 1, 100) + QRegion(0, 30, 9, 3), 9, 80},
    };
    for (const auto &c : cases)
        expectSameAsMasks(c.region, c.w, c.h, c.name);
}
