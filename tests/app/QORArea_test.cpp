#include "AlphaChannel.h"
#include "ColorManager.h"
#include "Exception.h"
#include "PreparedArea.h"
#include "QORAreas.h"

#include <gtest/gtest.h>

#include <functional>

#include <QSignalSpy>
#include <QTest>

#include <set>
#include <stdexcept>
#include <vector>

namespace {

QString codeOf(TColor c)
{
    QString code;
    TColorManager::TColortoQOR(c, code, true);
    return code;
}

TRectCollection rects(std::initializer_list<tw::ExclusiveRect> list)
{
    TRectCollection c;
    for (const auto &r : list)
        c.Add().setRect(r);
    return c;
}

QImage shaded(int w, int h, int seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int base = 40 + (x * 3 + y * 2 + seed * 17) % 170;
            image.setPixel(x, y, qRgb(base, std::min(255, base + 30 + (x ^ y) % 9), std::max(0, base - 20)));
        }
    return image;
}

// What `area` gives `color` on `original` through what it keeps, against the pixels of
// an area built on the spot.
void expectFreshColours(const TQORArea &area, const QImage &original)
{
    const TColor color = TColor::fromRgb(30, 140, 220);
    const auto prepared = area.Prepared(original);
    ASSERT_TRUE(prepared);
    QImage kept = original.copy(), fresh = original.copy();
    prepared->Recolor(original, kept, color);
    TPreparedArea(area.region(), original).Recolor(original, fresh, color);
    EXPECT_EQ(kept, fresh);
    EXPECT_NE(kept, original);
}

} // namespace

TEST(QORArea, FreshAreaHasTheDefaults)
{
    TQORAreas areas;
    const TQORArea &a = areas.Add();
    EXPECT_EQ(a.GetColor(), clNone);
    EXPECT_TRUE(a.GetQOR().isEmpty());
    EXPECT_EQ(a.GetSphereID(), -1);
    EXPECT_TRUE(a.GetVisible());
    EXPECT_FALSE(a.GetSelected());
    EXPECT_FALSE(a.GetLocked());
    EXPECT_EQ(a.GetRectangles().Count(), 0);
    EXPECT_FALSE(a.GetAreaRegion().has_value());
    EXPECT_TRUE(a.GetAreaRect().isNull());
}

TEST(QORArea, IdsAreUniqueAndNeverReused)
{
    TQORAreas areas;
    std::set<TQORArea::Id> seen;
    TQORArea::Id highest = 0;
    for (int k = 0; k < 3; ++k)
        seen.insert(areas.Add().id());
    const TQORArea::Id middle = areas.GetItem(1).id();
    areas.Delete(1);
    EXPECT_EQ(areas.FindById(middle), nullptr);
    for (const auto id : seen)
        highest = std::max(highest, id);
    const TQORArea::Id inserted = areas.Insert(0).id();
    EXPECT_FALSE(seen.count(inserted));
    EXPECT_GT(inserted, highest);
    EXPECT_EQ(areas.IndexOfId(inserted), 0);
    areas.Clear();
    EXPECT_GT(areas.Add().id(), inserted);
}

TEST(QORArea, MoveShiftsTheAreasBetweenAndKeepsIds)
{
    TQORAreas areas;
    std::vector<TQORArea::Id> ids;
    for (int k = 0; k < 4; ++k)
        ids.push_back(areas.Add().id());
    auto order = [&] {
        std::vector<TQORArea::Id> now;
        for (qsizetype i = 0; i < areas.Count(); ++i)
            now.push_back(areas.GetItem(i).id());
        return now;
    };
    areas.Move(0, 2);
    EXPECT_EQ(order(), (std::vector<TQORArea::Id>{ids[1], ids[2], ids[0], ids[3]}));
    areas.Move(3, 1);
    EXPECT_EQ(order(), (std::vector<TQORArea::Id>{ids[1], ids[3], ids[2], ids[0]}));
    EXPECT_THROW(areas.Move(0, 4), std::out_of_range);
    EXPECT_THROW(areas.Move(-1, 0), std::out_of_range);
    EXPECT_EQ(order(), (std::vector<TQORArea::Id>{ids[1], ids[3], ids[2], ids[0]}));
}

TEST(QORArea, SettersSignalOnlyRealChanges)
{
    TQORAreas areas;
    TQORArea &a = areas.Add();
    QSignalSpy spy(&areas, &TQORAreas::areaChanged);
    a.SetChannelName(QStringLiteral("Area 1"));
    a.SetChannelName(QStringLiteral("Area 1"));
    a.SetComments(QStringLiteral("north wall"));
    a.SetSphereID(-1);
    a.SetSphereID(12);
    a.SetSelected(false);
    a.SetSelected(true);
    a.SetLocked(true);
    a.SetLocked(true);
    a.SetVisible(false);
    ASSERT_EQ(spy.count(), 5);
    EXPECT_EQ(spy.at(0).at(0).value<TQORArea::Id>(), a.id());
}

TEST(QORArea, ColourIsDerivedFromTheCode)
{
    TQORAreas areas;
    TQORArea &a = areas.Add();
    QSignalSpy spy(&areas, &TQORAreas::areaChanged);
    const TColor sand = TColor::fromRgb(214, 190, 150);
    a.SetColor(sand);
    EXPECT_EQ(a.GetQOR(), codeOf(sand));
    EXPECT_EQ(a.GetColor(), sand);
    EXPECT_EQ(spy.count(), 1);

    // The colour it already shows changes nothing, not even the material name.
    a.SetOriginalMaterialName(QStringLiteral("Sandstone 12"));
    a.SetColor(sand);
    EXPECT_EQ(a.GetOriginalMaterialName(), QStringLiteral("Sandstone 12"));
    EXPECT_EQ(spy.count(), 1);

    a.SetColor(TColor::fromRgb(20, 40, 60));
    EXPECT_TRUE(a.GetOriginalMaterialName().isEmpty());
    EXPECT_EQ(spy.count(), 2);

    a.SetOriginalMaterialName(QStringLiteral("Slate"));
    a.SetQOR(a.GetQOR());
    EXPECT_EQ(a.GetOriginalMaterialName(), QStringLiteral("Slate"));
    a.SetQOR(codeOf(sand));
    EXPECT_TRUE(a.GetOriginalMaterialName().isEmpty());
    EXPECT_EQ(a.GetColor(), sand);
    EXPECT_EQ(spy.count(), 3);
}

TEST(QORArea, NoneClearsTheCodeInsteadOfStoringWhite)
{
    TQORAreas areas;
    TQORArea &a = areas.Add();
    a.SetColor(TColor::fromRgb(1, 2, 3));
    a.SetOriginalMaterialName(QStringLiteral("Brick"));
    a.SetColor(clNone);
    EXPECT_TRUE(a.GetQOR().isEmpty());
    EXPECT_EQ(a.GetColor(), clNone);
    EXPECT_TRUE(a.GetOriginalMaterialName().isEmpty());
}

TEST(QORArea, UndecodableCodeReadsAsNone)
{
    TQORAreas areas;
    TQORArea &a = areas.Add();
    for (const QString &bad : {QStringLiteral("XXXX"), QStringLiteral("1234-5678-9ABC-DEF0"), QStringLiteral("-")}) {
        a.SetQOR(bad);
        EXPECT_EQ(a.GetColor(), clNone) << bad.toStdString();
    }
}

TEST(QORArea, RegionFollowsTheRectangles)
{
    TQORAreas areas;
    TQORArea &a = areas.Add();
    a.SetRectangles(rects({{0, 0, 10, 10}, {10, 0, 20, 5}}));
    ASSERT_TRUE(a.GetAreaRegion().has_value());
    EXPECT_EQ(*a.GetAreaRegion(), QRegion(0, 0, 10, 10) + QRegion(10, 0, 10, 5));
    EXPECT_EQ(a.GetAreaRect(), QRect(0, 0, 20, 10));
    const QRegion *cached = &a.region();
    EXPECT_EQ(&a.region(), cached);

    a.BuildArea(QRegion(5, 5, 10, 10), false);
    EXPECT_EQ(a.GetRectangles().Count(), 3); // overlapping rectangles are kept
    EXPECT_EQ(a.region(), QRegion(0, 0, 10, 10) + QRegion(10, 0, 10, 5) + QRegion(5, 5, 10, 10));
    a.BuildArea(QRegion(50, 50, 2, 2), true);
    EXPECT_EQ(a.GetRectangles().Count(), 1);
    EXPECT_EQ(a.region(), QRegion(50, 50, 2, 2));
    a.SetRectangles(TRectCollection());
    EXPECT_FALSE(a.GetAreaRegion().has_value());
}

// Strips one pixel wide down through the picture and far beyond it, crossed outside the
// picture by strips one pixel high: unclipped, their union is one band per crossing
// strip with every vertical strip in it.
TRectCollection crossingStrips(int count)
{
    TRectCollection c;
    constexpr std::int32_t far = 1000000;
    for (int i = 0; i < count; ++i) {
        c.Add().setRect({2 * i, -far, 2 * i + 1, far});
        c.Add().setRect({-far, -far + 2 * i, far, -far + 2 * i + 1});
    }
    return c;
}

TEST(QORArea, RegionKeepsToThePicture)
{
    TQORAreas areas;
    TQORArea &strips = areas.Add();
    strips.SetRectangles(crossingStrips(1000));
    TQORArea &inside = areas.Add();
    inside.SetRectangles(rects({{2, 3, 12, 9}, {40, 50, 60, 70}}));
    TQORArea &edge = areas.Add();
    edge.SetRectangles(rects({{90, -5, 130, 10}, {-7, 70, 3, 200}, {200, 200, 300, 300}, {20, 30, 10, 20}}));

    areas.SetPictureSize(QSize(100, 80));
    QRegion expected;
    for (int x = 0; x < 100; x += 2)
        expected += QRect(x, 0, 1, 80);
    EXPECT_EQ(strips.region(), expected);
    EXPECT_EQ(strips.region().rectCount(), 50);
    EXPECT_EQ(inside.region(), QRegion(2, 3, 10, 6) + QRegion(40, 50, 20, 20));
    // Cut at the edges; a rectangle wholly outside adds nothing; a reversed one counts.
    EXPECT_EQ(edge.region(), QRegion(90, 0, 10, 10) + QRegion(0, 70, 3, 10) + QRegion(10, 20, 10, 10));
    EXPECT_EQ(edge.GetAreaRect(), QRect(0, 0, 100, 80));
    // The stored rectangles are the document's and stay as they are.
    EXPECT_EQ(strips.GetRectangles(), crossingStrips(1000));

    // A new picture size rebuilds regions and display outlines.
    edge.CalcDisplayRgn(0, 0, 100.0);
    areas.SetPictureSize(QSize(95, 75));
    EXPECT_EQ(edge.region(), QRegion(90, 0, 5, 10) + QRegion(0, 70, 3, 5) + QRegion(10, 20, 10, 10));
    edge.CalcDisplayRgn(0, 0, 100.0);
    EXPECT_EQ(edge.displayRegion(), edge.region());
    // So is a region the area is rebuilt from.
    TQORArea &rebuilt = areas.Add();
    rebuilt.BuildArea(QRegion(90, 70, 20, 20) + QRegion(-5, -5, 10, 10), true);
    EXPECT_EQ(rebuilt.region(), QRegion(90, 70, 5, 5) + QRegion(0, 0, 5, 5));
    EXPECT_EQ(rebuilt.GetRectangles().Count(), 2);
    // Without a picture nothing is cut.
    areas.SetPictureSize(QSize());
    EXPECT_EQ(inside.region().boundingRect(), QRect(2, 3, 58, 67));
    EXPECT_EQ(edge.region().boundingRect(), QRect(-7, -5, 307, 305));
}

// The shape holds every rectangle, those reaching outside the picture too; while the
// kept region holds them all, or the area was built of a region reaching outside, it is
// that region itself, not one built again from the list.
TEST(QORArea, TheShapeIsTheKeptRegionWhileItHoldsEveryRectangle)
{
    TQORAreas areas;
    areas.SetPictureSize(QSize(100, 80));
    const QRegion inside = QRegion(2, 3, 10, 6) + QRegion(40, 50, 20, 20);
    const QRegion across = QRegion(90, 70, 20, 20) + QRegion(-5, -5, 10, 10) + QRegion(30, 30, 5, 5);
    struct Case
    {
        const char *how;
        std::function<void(TQORArea &)> make;
        QRegion shape;
        bool kept;
    };
    const Case cases[] = {
        {"built inside", [&](TQORArea &a) { a.BuildArea(inside, true); }, inside, true},
        {"built across the edges", [&](TQORArea &a) { a.BuildArea(across, true); }, across, true},
        {"given inside", [&](TQORArea &a) { a.SetRectangles(rects({{2, 3, 12, 9}, {40, 50, 60, 70}})); }, inside,
         true},
        {"given across an edge", [&](TQORArea &a) { a.SetRectangles(rects({{2, 3, 12, 9}, {95, 0, 105, 4}})); },
         QRegion(2, 3, 10, 6) + QRegion(95, 0, 10, 4), false},
        {"given wholly outside", [&](TQORArea &a) { a.SetRectangles(rects({{2, 3, 12, 9}, {200, 0, 210, 4}})); },
         QRegion(2, 3, 10, 6) + QRegion(200, 0, 10, 4), false},
        {"given with its region", [&](TQORArea &a) { a.SetRectangles(rects({{2, 3, 12, 9}}), QRegion(2, 3, 10, 6)); },
         QRegion(2, 3, 10, 6), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        TQORArea &area = areas.Add();
        c.make(area);
        const QRegion shape = area.shape();
        EXPECT_EQ(shape, c.shape);
        EXPECT_EQ(area.GetRectangles().toRegion(), c.shape);
        // Kept, it is the same region each time.
        EXPECT_EQ(shape.begin() == area.shape().begin(), c.kept);
    }
    // A smaller picture cuts what was inside the larger one.
    TQORArea &area = areas.Add();
    area.BuildArea(inside, true);
    areas.SetPictureSize(QSize(50, 60));
    EXPECT_EQ(area.shape(), inside);
    EXPECT_NE(area.region(), inside);
    // Moved partly off the picture and back, as a move and its undo do.
    area.BuildArea(area.shape().translated(30, 0), true);
    EXPECT_EQ(area.shape(), inside.translated(30, 0));
    area.BuildArea(area.shape().translated(-30, 0), true);
    EXPECT_EQ(area.shape(), inside);
}

TEST(QORArea, DisplayRegionScalesThenMoves)
{
    TQORAreas areas;
    TQORArea &a = areas.Add();
    a.SetRectangles(rects({{1, 2, 4, 6}}));
    a.CalcDisplayRgn(10, 5, 200.0);
    EXPECT_EQ(a.displayRegion(), QRegion(QRect(QPoint(2 - 10, 4 - 5), QPoint(8 - 1 - 10, 12 - 1 - 5))));
    a.CalcDisplayRgn(12, 5, 200.0);
    EXPECT_EQ(a.displayRegion(), QRegion(QRect(QPoint(-10, -1), QPoint(-5, 6))));
    // Half size truncates the edges: 1..4 x 2..6 becomes 0..2 x 1..3.
    a.CalcDisplayRgn(0, 0, 50.0);
    EXPECT_EQ(a.displayRegion(), QRegion(0, 1, 2, 2));

    // The same arguments again do no work: the changed rectangles show only after
    // InvalidateArea.
    a.SetRectangles(rects({{100, 100, 102, 102}}));
    a.CalcDisplayRgn(0, 0, 50.0);
    EXPECT_EQ(a.displayRegion(), QRegion(0, 1, 2, 2));
    a.InvalidateArea();
    a.CalcDisplayRgn(0, 0, 50.0);
    EXPECT_EQ(a.displayRegion(), QRegion(50, 50, 1, 1));
}

TEST(QORArea, AssignCopiesThroughTheScreenColour)
{
    TQORAreas areas;
    TQORArea &source = areas.Add();
    source.SetChannelName(QStringLiteral("Door"));
    source.SetComments(QStringLiteral("front"));
    source.SetSphereID(4);
    source.SetColor(TColor::fromRgb(120, 30, 30));
    source.SetSelected(true);
    source.SetLocked(true);
    source.SetVisible(false);
    source.SetRectangles(rects({{3, 3, 9, 9}}));

    TQORArea &copy = areas.Add();
    copy.SetOriginalMaterialName(QStringLiteral("Oak"));
    areas.SetItem(1, source);
    EXPECT_EQ(copy.GetChannelName(), QStringLiteral("Door"));
    EXPECT_EQ(copy.GetComments(), QStringLiteral("front"));
    EXPECT_EQ(copy.GetSphereID(), 4);
    EXPECT_EQ(copy.GetQOR(), codeOf(source.GetColor()));
    EXPECT_TRUE(copy.GetOriginalMaterialName().isEmpty());
    EXPECT_TRUE(copy.GetSelected());
    EXPECT_FALSE(copy.GetLocked());
    EXPECT_TRUE(copy.GetVisible());
    EXPECT_EQ(copy.region(), QRegion(3, 3, 6, 6));
    EXPECT_NE(copy.id(), source.id());
}

TEST(QORArea, AssignFromAStoredChannel)
{
    TAlphaChannel channel;
    channel.SetAlphaName(QStringLiteral("Roof"));
    channel.SetComments(QStringLiteral("tiles"));
    channel.SetSphereID(9);
    const TColor tile = TColor::fromRgb(150, 60, 40);
    channel.SetColor(std::uint32_t(tile.value()));
    channel.SetRectangles(rects({{0, 0, 4, 4}}));

    TQORAreas areas;
    TQORArea &a = areas.Add();
    a.Assign(channel);
    EXPECT_EQ(a.GetChannelName(), QStringLiteral("Roof"));
    EXPECT_EQ(a.GetComments(), QStringLiteral("tiles"));
    EXPECT_EQ(a.GetSphereID(), 9);
    EXPECT_EQ(a.GetQOR(), codeOf(tile));
    EXPECT_EQ(a.region(), QRegion(0, 0, 4, 4));

    channel.SetColor(kDocumentColorNone);
    a.Assign(channel);
    EXPECT_TRUE(a.GetQOR().isEmpty());
}

TEST(QORArea, NewAreaNamesNeverRepeatAName)
{
    TQORAreas areas;
    for (int k = 1; k <= 3; ++k)
        areas.Add().SetChannelName(areas.UniqueAreaName(areas.Count()));
    EXPECT_EQ(areas.GetItem(2).GetChannelName(), "Area 3");
    EXPECT_EQ(areas.UniqueAreaName(areas.Count() + 1), "Area 4");

    // After "Area 2" is gone, counting gives 3 again: the next free number follows.
    areas.Delete(1);
    EXPECT_EQ(areas.UniqueAreaName(areas.Count() + 1), "Area 4");
    EXPECT_EQ(areas.UniqueAreaName(2), "Area 2");
    // A user's own name in the way is skipped too.
    areas.GetItem(0).SetChannelName("Area 4");
    EXPECT_EQ(areas.UniqueAreaName(areas.Count() + 1), "Area 5");
    EXPECT_EQ(areas.UniqueAreaName(0), "Area 1");
}

// Every lookup by id and every selection query agrees with a walk over the list, through
// a run of inserts, deletes, moves, selections and a clear.
TEST(QORArea, LookupsByIdAndTheSelectionFollowEveryChange)
{
    TQORAreas areas;
    const auto check = [&](const char *step) {
        SCOPED_TRACE(step);
        const TQORArea *firstSelected = nullptr;
        for (qsizetype i = 0; i < areas.Count(); ++i) {
            TQORArea &a = areas.GetItem(i);
            EXPECT_EQ(areas.FindById(a.id()), &a);
            EXPECT_EQ(areas.IndexOfId(a.id()), i);
            EXPECT_EQ(a.index(), i);
            if (!firstSelected && a.GetSelected())
                firstSelected = &a;
        }
        EXPECT_EQ(areas.FirstSelected(), firstSelected);
    };
    for (int k = 0; k < 6; ++k)
        areas.Add();
    check("added");
    const TQORArea::Id gone = areas.GetItem(2).id();
    areas.GetItem(4).SetSelected(true);
    areas.GetItem(2).SetSelected(true);
    check("two selected");
    areas.Delete(2);
    EXPECT_EQ(areas.FindById(gone), nullptr);
    EXPECT_EQ(areas.IndexOfId(gone), -1);
    check("selected one deleted");
    areas.Insert(1).SetSelected(true);
    check("selected one inserted before");
    areas.Move(4, 0);
    check("moved to the front");
    areas.Move(0, 5);
    check("moved to the end");
    areas.GetItem(1).SetSelected(false);
    check("deselected");
    areas.Clear();
    EXPECT_EQ(areas.FirstSelected(), nullptr);
    EXPECT_EQ(areas.FindById(gone + 1), nullptr);
    check("cleared");
}

TEST(QORArea, NoAreaIsAddedPastTheMostADocumentMayHold)
{
    TQORAreas areas;
    for (qsizetype k = 0; k < TQORAreas::MaxCount - 1; ++k)
        areas.Add();
    EXPECT_NO_THROW(areas.CheckRoomForArea());
    areas.Add();
    try {
        areas.CheckRoomForArea();
        ADD_FAILURE() << "no refusal";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "The picture holds 5000 areas, the most a document may hold; no area is added.");
    }
}

// Names "Area 1" to "Area n" all taken: the next is found in one pass.
TEST(QORArea, ANewNameAfterThousandsOfTakenNamesIsTheNextNumber)
{
    TQORAreas areas;
    for (int k = 1; k <= 3000; ++k)
        areas.Add().SetChannelName(QStringLiteral("Area %1").arg(k));
    areas.Add().SetChannelName(QStringLiteral("Area 03002"));
    EXPECT_EQ(areas.UniqueAreaName(1), "Area 3001");
    EXPECT_EQ(areas.UniqueAreaName(2999), "Area 3001");
    EXPECT_EQ(areas.UniqueAreaName(3002), "Area 3002");
}

// With the picture known, areas are made ready ahead once their edits pause: the
// colours are those of areas built on the spot, also for an area edited after it was
// made ready, and on a second picture of another size.
TEST(QORArea, AreasMadeReadyAheadGiveTheColoursOfAFreshBuild)
{
    const QImage first = shaded(240, 160, 1);
    TQORAreas areas;
    areas.SetPictureSize(first.size());
    areas.SetOriginal(first);
    TQORArea &wall = areas.Add();
    wall.BuildArea(QRegion(10, 10, 150, 100, QRegion::Ellipse) - QRegion(50, 40, 20, 20), true);
    TQORArea &door = areas.Add();
    door.SetRectangles(rects({{170, 30, 220, 150}}));
    door.SetSelected(true);
    EXPECT_TRUE(areas.isPreparingAhead());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !areas.isPreparingAhead(); }, 10000));
    expectFreshColours(wall, first);
    expectFreshColours(door, first);

    wall.BuildArea(QRegion(0, 100, 90, 60), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !areas.isPreparingAhead(); }, 10000));
    expectFreshColours(wall, first);

    const QImage second = shaded(200, 300, 2);
    areas.SetPictureSize(second.size());
    areas.DropPrepared();
    areas.SetOriginal(second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !areas.isPreparingAhead(); }, 10000));
    expectFreshColours(wall, second);
    expectFreshColours(door, second);
    areas.SetOriginal(QImage());
    EXPECT_FALSE(areas.isPreparingAhead());
}

// A colour asked for at any moment of the ahead work (before it starts, while it runs,
// after) gets the right pixels.
TEST(QORArea, AColourRacingTheAheadWorkIsRight)
{
    const QImage picture = shaded(900, 600, 3);
    TQORAreas areas;
    areas.SetPictureSize(picture.size());
    areas.SetOriginal(picture);
    TQORArea &area = areas.Add();
    for (int wait : {0, 250, 290, 300, 310, 330, 400}) {
        area.BuildArea(QRegion(20 + wait / 10, 30, 700, 500, QRegion::Ellipse), true);
        QTest::qWait(wait);
        expectFreshColours(area, picture);
    }
}

// Areas are made ready ahead until their boxes hold twice the picture's pixels, those
// made ready before counted in; a selected area comes first.
TEST(QORArea, AheadWorkStopsAtTwiceThePicturesPixels)
{
    const QImage picture = shaded(100, 100, 4);
    TQORAreas areas;
    areas.SetPictureSize(picture.size());
    areas.SetOriginal(picture);
    for (int k = 0; k < 8; ++k)
        areas.Add().BuildArea(QRegion(0, (k % 2) * 50, 100, 50), true);
    const auto settle = [&] { return QTest::qWaitFor([&] { return !areas.isPreparingAhead(); }, 10000); };
    ASSERT_TRUE(settle());
    // Selecting starts a round, which first hands the areas what the last one made.
    areas.GetItem(7).SetSelected(true);
    ASSERT_TRUE(settle());
    areas.GetItem(3).SetSelected(true);
    ASSERT_TRUE(settle());
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(areas.GetItem(k).KeptPrepared() != nullptr, k <= 4 || k == 7) << k;
    expectFreshColours(areas.GetItem(6), picture);
}
