/*
 * Drives TBitmapColorPicker through its public calls and simulated mouse input. A picture is set,
 * optionally turned a quarter, and scaled into a drawing rectangle that a border shrinks. Presses,
 * drags and releases move a selector point held to that rectangle, emitting changed at each step
 * and endChanged on release. Further tests cover finding a colour's pixel, the inverted selector
 * that Render draws, and a control with no picture ignoring the mouse.
 */
#include "BitmapColorPicker.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace {

// 4 x 4, every pixel its own colour: red = 40 x, green = 40 y, blue 7.
QImage picture(int width = 4, int height = 4)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(40 * x, 40 * y, 7));
    }
    return image;
}

TEST(BitmapColorPicker, RotatesAQuarterClockwiseBySwappingWidthAndHeight)
{
    const QImage square = picture(3, 3);
    // Each output pixel (x, y) comes from source (y, height - 1 - x); for a 3 × 3 picture, output
    // (0, 0) takes source (0, 2), the bottom left.
    const QImage turned = TBitmapColorPicker::RotateBitmap(square);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(turned.pixel(x, y), square.pixel(y, 3 - 1 - x)) << x << "," << y;
    }

    const QImage wide = picture(5, 2);
    const QImage tall = TBitmapColorPicker::RotateBitmap(wide);
    ASSERT_EQ(tall.size(), QSize(2, 5));
    EXPECT_EQ(tall.pixel(1, 0), wide.pixel(0, 0)); // top left goes to the top right
    EXPECT_EQ(tall.pixel(0, 4), wide.pixel(4, 1)); // bottom right goes to the bottom left
}

TEST(BitmapColorPicker, NeverWritesIntoTheCallersPicture)
{
    TBitmapColorPicker picker;
    picker.SetRotated(true);
    const QImage original = picture(5, 2);
    QImage given = original;
    // With rotation set beforehand, the picker holds a turned 2 × 5 picture while the caller's
    // image still equals the original.
    picker.SetPicture(given);
    EXPECT_EQ(given, original);
    EXPECT_EQ(picker.Picture().size(), QSize(2, 5));
}

TEST(BitmapColorPicker, KeepsTheSelectorOnThePictureWhenDraggedOutside)
{
    struct Case
    {
        bool border;
        QRect drawing;
    };
    // An 8 × 8 control shows the 4 × 4 picture at 2 × 2 control pixels per picture pixel; a border
    // takes 2 pixels from each side of a 12 × 12 control, leaving the same 8 × 8 area at (2, 2).
    for (const Case &c : {Case{false, QRect(0, 0, 8, 8)}, Case{true, QRect(2, 2, 8, 8)}}) {
        SCOPED_TRACE(c.border ? "with border" : "without border");
        TBitmapColorPicker picker;
        picker.resize(c.border ? 12 : 8, c.border ? 12 : 8);
        picker.SetBorder(c.border);
        picker.SetPicture(picture());
        EXPECT_EQ(picker.DrawingRect(), c.drawing);
        QSignalSpy changes(&picker, &TBitmapColorPicker::changed);
        QSignalSpy ends(&picker, &TBitmapColorPicker::endChanged);

        QTest::mousePress(&picker, Qt::LeftButton, {}, QPoint(3, 3));
        // Just past the last pixel is still off the picture.
        QTest::mouseMove(&picker, c.drawing.bottomRight() + QPoint(1, 1));
        EXPECT_EQ(picker.SelectorPoint(), c.drawing.bottomRight());
        QTest::mouseMove(&picker, QPoint(50, 60));
        EXPECT_EQ(picker.SelectorPoint(), c.drawing.bottomRight()); // the last pixel, not beyond
        // The bottom-right control pixel lies in picture pixel (3, 3): 40 × 3 = 120 for both red
        // and green.
        EXPECT_EQ(picker.GetSelectedColor(), TColor::fromRgb(120, 120, 7));
        QTest::mouseRelease(&picker, Qt::LeftButton, {}, QPoint(-9, -9));
        // The release at (-9, -9) is clamped to the top-left pixel, which is picture pixel (0, 0).
        EXPECT_EQ(picker.SelectorPoint(), c.drawing.topLeft());
        EXPECT_EQ(picker.GetSelectedColor(), TColor::fromRgb(0, 0, 7));
        // The press, both moves and the release each emit changed; only the release emits
        // endChanged.
        EXPECT_EQ(changes.count(), 4);
        EXPECT_EQ(ends.count(), 1);
    }
}

TEST(BitmapColorPicker, SelectingAColourFindsItsFirstPixelColumnByColumn)
{
    TBitmapColorPicker picker;
    picker.resize(8, 8);
    picker.SetPicture(picture());
    picker.SetSelectedColor(TColor::fromRgb(80, 40, 7)); // picture pixel (2, 1) = control (4..5, 2..3)
    // The search stops at the first match and places the selector on that picture pixel's top-left
    // control pixel.
    EXPECT_EQ(picker.SelectorPoint(), QPoint(4, 2));
    EXPECT_EQ(picker.GetSelectedColor(), TColor::fromRgb(80, 40, 7));

    // Colours the control does not show leave the selector where it is.
    picker.SetSelectedColor(TColor::fromRgb(1, 2, 3));
    picker.SetSelectedColor(TColor::systemColor(15));
    EXPECT_EQ(picker.SelectorPoint(), QPoint(4, 2));
}

TEST(BitmapColorPicker, TheSelectorIsAnInvertedSquareAroundItsPoint)
{
    TBitmapColorPicker picker;
    picker.resize(40, 40);
    QImage grey(4, 4, QImage::Format_RGB32);
    grey.fill(qRgb(100, 100, 100));
    picker.SetPicture(grey);
    picker.AdjustSelector(20, 20);
    const QImage shown = picker.Render();
    // 255 - 100 = 155 per channel. The outline runs 4 pixels from the point: corners and side
    // midpoints at ±4 are inverted, while the point itself, positions 5 away and (17, 17) inside
    // stay as they were.
    const QRgb inverted = qRgb(155, 155, 155);
    for (const QPoint p : {QPoint(16, 16), QPoint(24, 24), QPoint(16, 20), QPoint(20, 24)})
        EXPECT_EQ(shown.pixel(p), inverted) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(20, 20), QPoint(15, 20), QPoint(25, 20), QPoint(17, 17)})
        EXPECT_EQ(shown.pixel(p), qRgb(100, 100, 100)) << p.x() << "," << p.y();
}

} // namespace

TEST(BitmapColorPicker, WithoutAPictureAClickOrDragPicksNothing)
{
    TBitmapColorPicker picker;
    picker.resize(40, 40);
    picker.SetBorder(true);
    QSignalSpy changes(&picker, &TBitmapColorPicker::changed);
    QSignalSpy ends(&picker, &TBitmapColorPicker::endChanged);
    const QPoint before = picker.SelectorPoint();
    QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mousePress(&picker, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(&picker, QPoint(30, 30));
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, QPoint(30, 30));
    // With no picture, a click, press, drag and release emit no signal and leave the selector
    // where it was.
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(ends.count(), 0);
    EXPECT_EQ(picker.SelectorPoint(), before);

    // Once it has a picture the same click picks.
    picker.SetPicture(picture());
    QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(ends.count(), 1);
}
