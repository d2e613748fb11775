/*
 * Tests the colour wheel's geometry helpers and the wheel widget linked to a colour selector. The
 * free functions in ColorWheelMath (point placement, label layout, drag-kind choice, hue colours)
 * are checked against fixed numbers first. The widget tests then drive real mouse events through
 * LinkedWheel and read back offsets, marker points, selector rows and rendered pixels. The
 * expected points put the wheel's centre at (65, 60), with angle 0 to the right and 90 downward.
 */
#include "ColorSelector.h"
#include "ColorWheel.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

using namespace ColorWheelMath;

namespace {

constexpr TColor rgb(int r, int g, int b)
{
    return TColor::fromRgb(r, g, b);
}

// A wheel linked to a selector, at `alfa` with `relationship`.
struct LinkedWheel
{
    // The selector is linked before alfa and relationship are set, and the tests read its rows and
    // colours straight after construction.
    LinkedWheel(TWheelRelationship relationship, float alfa)
    {
        wheel.SetColorSelector(&selector);
        wheel.SetAlfa(alfa);
        wheel.SetRelationship(relationship);
    }

    // One press, a single move and a release: the wheel sees the pointer jump straight from `from`
    // to `to`, with no positions in between.
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(&wheel, Qt::LeftButton, {}, from);
        QTest::mouseMove(&wheel, to);
        QTest::mouseRelease(&wheel, Qt::LeftButton, {}, to);
    }

    TColorSelector selector;
    TColorWheel wheel;
};

} // namespace

TEST(ColorWheelMath, PointsAreTruncatedAsAWholeWithTheWheelsOwnPi)
{
    struct Case
    {
        double radius, angle;
        QPoint expected;
    };
    // Centre (65, 60), radius 32: 0 gives 65 + 32 = 97 and 180 gives 33, but 90 gives 91 and 270
    // gives 64 rather than 92 and 65. Each coordinate comes out just under its exact value and is
    // truncated, not rounded.
    for (const Case &c : {Case{32, 0, {97, 60}}, Case{32, 90, {65, 91}}, Case{32, 180, {33, 60}},
                          Case{32, 270, {64, 28}}, Case{41, 45, {94, 88}}}) {
        EXPECT_EQ(PointAt(c.radius, c.angle), c.expected) << c.radius << " at " << c.angle;
    }
}

TEST(ColorWheelMath, LabelsSitWhereTheirOffsetsPutThem)
{
    const auto &labels = Labels();
    EXPECT_EQ(labels[0].text, QStringLiteral("RD"));
    EXPECT_EQ(labels[0].origin, QPoint(118, 55));
    EXPECT_EQ(labels[0].clip, WheelRect(118, 55, 136, 75));
    EXPECT_EQ(labels[5].origin, QPoint(6, 83));
    EXPECT_EQ(labels[9].origin, QPoint(60, -1));
    EXPECT_EQ(labels[9].clip, WheelRect(59, -1, 74, 11));
    EXPECT_EQ(labels[11].clip, WheelRect(112, 26, 128, 41));
}

TEST(ColorWheelMath, PointerAnglesAndTheAngleCheck)
{
    // ArcTan takes x then y and returns degrees: positive y is 90, negative y is 270, and (0, 0)
    // is 0. For (-28, -16), atan(16/28) is 29.744, plus 180 gives 209.744.
    EXPECT_EQ(TColorWheel::ArcTan(0, 0), 0);
    EXPECT_EQ(TColorWheel::ArcTan(0, 5), 90);
    EXPECT_EQ(TColorWheel::ArcTan(0, -5), 270);
    EXPECT_EQ(TColorWheel::ArcTan(-3, 0), 180);
    EXPECT_NEAR(TColorWheel::ArcTan(-28, -16), 209.744, 1e-3);
    EXPECT_NEAR(TColorWheel::ArcTan(1, -1), 315, 1e-4);

    TColorWheel wheel;
    // For Triangle1, angles near 180 are pushed out to 160 or 200, and angles near 0 to 25 or 335,
    // each on the side they came from; 180 itself passes. Analogous leaves every angle alone.
    wheel.SetRelationship(TColorWheel::Triangle1);
    EXPECT_EQ(wheel.CheckAngel(170), 160);
    EXPECT_EQ(wheel.CheckAngel(190), 200);
    EXPECT_EQ(wheel.CheckAngel(180), 180);
    EXPECT_EQ(wheel.CheckAngel(10), 25);
    EXPECT_EQ(wheel.CheckAngel(350), 335);
    wheel.SetRelationship(TColorWheel::Analogous);
    for (float a : {170.0f, 190.0f, 180.0f})
        EXPECT_EQ(wheel.CheckAngel(a), a);
}

TEST(ColorWheelMath, DragKindsByRectangleAndRelationship)
{
    struct Case
    {
        TWheelRelationship relationship;
        int kinds[4]; // A..D, from kind 0
    };
    // kinds[r] is the result for rectangle r when the current kind is 0, so a 0 here may also mean
    // the relationship sets no kind there.
    for (const Case &c : {Case{TColorWheel::Analogous, {0, 0, 0, 0}}, Case{TColorWheel::Triangle1, {1, 2, 0, 0}},
                          Case{TColorWheel::Triangle2, {0, 0, 0, 0}}, Case{TColorWheel::Tetrad, {3, 0, 3, 0}},
                          Case{TColorWheel::Pentad, {4, 6, 7, 5}}, Case{TColorWheel::Sextet, {8, 9, 10, 11}}}) {
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(DragKindFor(c.relationship, r, 0), c.kinds[r]) << c.relationship << " rect " << r;
    }
    // A relationship that sets no kind keeps the current one.
    EXPECT_EQ(DragKindFor(TColorWheel::Triangle1, 2, 7), 7);
}

TEST(ColorWheelMath, ColoursComeFromTheHueShownWithChannelsInPlace)
{
    // Hues wrap, so 815 acts as 95 and -30 as 330; at 30 green is 127, halfway up.
    EXPECT_EQ(HueColor(209.74), rgb(0, 131, 255));
    EXPECT_EQ(HueColor(0), rgb(255, 0, 0));
    EXPECT_EQ(HueColor(120), rgb(0, 255, 0));
    EXPECT_EQ(HueColor(815), HueColor(95));
    EXPECT_EQ(HueColor(-30), HueColor(330));
    EXPECT_EQ(HueColor(30), rgb(255, 127, 0));
}

TEST(ColorWheel, RelationshipSetsRowsMarkersAndOffsetsAgainEveryTime)
{
    // Sextet gives six rows with markers 60 apart, so marker 3 is at 180, cyan at alfa 0.
    LinkedWheel w(TColorWheel::Sextet, 0);
    EXPECT_EQ(w.selector.GetCount(), 6);
    EXPECT_EQ(w.wheel.Offset(3), 180);
    EXPECT_EQ(w.selector.BaseColor(3), rgb(0, 255, 255));
    w.wheel.SetRelationship(TColorWheel::Complementary);
    EXPECT_EQ(w.selector.GetCount(), 2);
    // Complementary has two markers, so marker 2 reports a null point.
    EXPECT_EQ(w.wheel.MarkerPoint(2), QPoint());
    // Dragging changed an offset; setting the same relationship restores it.
    w.wheel.SetRelationship(TColorWheel::Analogous);
    w.drag(QPoint(79, 87), QPoint(50, 90));
    ASSERT_NE(w.wheel.Offset(1), 60);
    // Setting a relationship again, even the same one, restores its default offsets.
    w.wheel.SetRelationship(TColorWheel::Analogous);
    EXPECT_EQ(w.wheel.Offset(1), 60);
}

TEST(ColorWheel, SecondaryMarkerFollowsThePointer)
{
    LinkedWheel w(TColorWheel::Analogous, 90);
    ASSERT_EQ(w.wheel.MarkerPoint(0), QPoint(65, 91));
    w.drag(QPoint(38, 77), QPoint(37, 44));
    // (37, 44) is (-28, -16) from the centre, pointer angle 209.744; minus alfa 90 gives offset
    // 119.744. Hue 209.74 is rgb(0, 131, 255), which row 1 receives.
    EXPECT_NEAR(w.wheel.Offset(1), 119.744, 1e-3);
    EXPECT_EQ(w.wheel.MarkerPoint(1), QPoint(37, 44));
    EXPECT_EQ(w.selector.BaseColor(1), rgb(0, 131, 255));
}

TEST(ColorWheel, OffsetsPastAFullTurnStillGiveColours)
{
    LinkedWheel w(TColorWheel::Tetrad, 300);
    w.drag(QPoint(93, 76), QPoint(68, 28));
    // Offset 3 follows offset 1 at 335 + 180 = 515, past a full turn. Row 1's hue is 300 + 335 =
    // 635, which wraps to 275; row 3's is 815, which wraps to 95.
    EXPECT_EQ(w.wheel.Offset(1), 335);
    EXPECT_EQ(w.wheel.Offset(3), 515);
    EXPECT_EQ(w.selector.BaseColor(1), rgb(148, 0, 255));
    EXPECT_EQ(w.selector.BaseColor(2), rgb(0, 255, 0));
    EXPECT_EQ(w.selector.BaseColor(3), rgb(106, 255, 0));
}

TEST(ColorWheel, DragRulesKeepMarkersApart)
{
    // Sextet P1 at a pointer angle of 180 or more from Alfa stays where it is.
    LinkedWheel w(TColorWheel::Sextet, 0);
    const QPoint p1 = w.wheel.MarkerPoint(1);
    QTest::mousePress(&w.wheel, Qt::LeftButton, {}, p1);
    // Pressing on marker 1 of a Sextet selects drag kind 8, which the moves below rely on.
    ASSERT_EQ(w.wheel.DragKind(), 8);
    QTest::mouseMove(&w.wheel, PointAt(32, 200));
    EXPECT_EQ(w.wheel.Offset(1), 60);
    EXPECT_EQ(w.wheel.Offset(5), 300);
    // Below 30 it stops at 30, mirrored by P5.
    QTest::mouseMove(&w.wheel, PointAt(32, 10));
    EXPECT_NEAR(w.wheel.Offset(1), 30, 1e-4);
    EXPECT_NEAR(w.wheel.Offset(5), 330, 1e-4);
    QTest::mouseRelease(&w.wheel, Qt::LeftButton, {}, PointAt(32, 10));

    // Triangle1 mirrors its pair and skips the band next to the opposite hue.
    LinkedWheel t(TColorWheel::Triangle1, 0);
    QTest::mousePress(&t.wheel, Qt::LeftButton, {}, t.wheel.MarkerPoint(1));
    QTest::mouseMove(&t.wheel, PointAt(32, 170));
    // Pointer angle 170 lies in the band CheckAngel moves to 160, and marker 2 mirrors it at 200.
    EXPECT_EQ(t.wheel.Offset(1), 160);
    EXPECT_EQ(t.wheel.Offset(2), 200);
    QTest::mouseRelease(&t.wheel, Qt::LeftButton, {}, PointAt(32, 170));
}

TEST(ColorWheel, OneChangeAtTheEndOfAMainDragOnly)
{
    LinkedWheel w(TColorWheel::Analogous, 0);
    QSignalSpy spy(&w.wheel, &TColorWheel::changed);
    QTest::mousePress(&w.wheel, Qt::LeftButton, {}, w.wheel.MarkerPoint(0));
    for (int a : {10, 20, 30, 40})
        QTest::mouseMove(&w.wheel, PointAt(32, a));
    EXPECT_EQ(spy.count(), 0);
    // Each of the four moves reaches the wheel, so alfa ends near 40; the tolerance absorbs the
    // truncated point.
    EXPECT_NEAR(w.wheel.Alfa(), 40, 2); // every move lands
    QTest::mouseRelease(&w.wheel, Qt::LeftButton, {}, PointAt(32, 40));
    // Only the release of a main-marker drag emits changed, once, and writes the new base colour.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(w.selector.BaseColor(0), HueColor(w.wheel.Alfa()));

    w.drag(w.wheel.MarkerPoint(1), PointAt(32, w.wheel.Alfa() + 90));
    EXPECT_EQ(spy.count(), 1);

    // GetNearestColor moves alfa to red's hue 0 and sets the base colour without emitting changed.
    w.wheel.GetNearestColor(rgb(255, 0, 0));
    EXPECT_EQ(w.wheel.Alfa(), 0);
    EXPECT_EQ(w.selector.BaseColor(0), rgb(255, 0, 0));
    EXPECT_EQ(spy.count(), 1);
}

TEST(ColorWheel, PaintsMarkersByKind)
{
    TColorWheel wheel;
    const QRgb face = wheel.palette().color(QPalette::Button).rgb();
    // With no relationship set, neither a marker spot nor the ring is painted.
    QImage blank = wheel.Render();
    EXPECT_EQ(blank.pixel(65, 91), face);
    EXPECT_EQ(blank.pixel(65 + 33, 60), face);

    wheel.SetRelationship(TColorWheel::Single);
    QImage single = wheel.Render();
    // Single paints a black main marker at angle 0 and the ring's colour opposite it, where red is
    // 0 and green is near full.
    EXPECT_EQ(single.pixel(97, 60), qRgb(0, 0, 0)); // the main marker at 0
    const QRgb opposite = single.pixel(65 - 32, 60); // the ring, no marker
    EXPECT_EQ(qRed(opposite), 0);
    EXPECT_GT(qGreen(opposite), 240);
    EXPECT_EQ(single.pixel(65, 60), face);          // the disc inside the ring

    wheel.SetRelationship(TColorWheel::Complementary);
    // Markers are painted either 192 grey or white; Complementary's marker 1, which
    // FixedMarkerCannotBeDragged shows cannot move, is grey.
    EXPECT_EQ(wheel.Render().pixel(wheel.MarkerPoint(1)), qRgb(192, 192, 192));
    wheel.SetRelationship(TColorWheel::Analogous);
    EXPECT_EQ(wheel.Render().pixel(wheel.MarkerPoint(1)), qRgb(255, 255, 255));
    wheel.SetRelationship(TColorWheel::Sextet);
    const QImage sextet = wheel.Render();
    EXPECT_EQ(sextet.pixel(wheel.MarkerPoint(3)), qRgb(192, 192, 192));
    EXPECT_EQ(sextet.pixel(wheel.MarkerPoint(4)), qRgb(255, 255, 255));
    // The ring in the hue of its angle, away from segment edges.
    const QRgb ring = sextet.pixel(PointAt(36, 90.5));
    EXPECT_EQ(qGreen(ring), 255);
    EXPECT_EQ(qBlue(ring), 0);
    EXPECT_NEAR(qRed(ring), 127, 20);
}

TEST(ColorWheel, FixedMarkerCannotBeDragged)
{
    LinkedWheel w(TColorWheel::Complementary, 0);
    const QPoint p1 = w.wheel.MarkerPoint(1);
    w.drag(p1, PointAt(32, 120));
    EXPECT_EQ(w.wheel.Offset(1), 180);
    EXPECT_EQ(w.wheel.MarkerPoint(1), p1);
}
