/*
 * Tests TTinyButton: its starting size and unchecked state, how DrawControl paints the style's
 * command-button panel and picks a glyph from its image list by the pressed state, and how mouse
 * press, move and release set Checked and the drawn pressed state. The helpers paint onto
 * transparent ARGB images, so a drawing can be compared pixel for pixel with the bare style panel.
 */
#include "TinyButton.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOption>
#include <QTest>

namespace {

// One colour throughout, so any pixel the glyph covers tells which list entry was drawn.
QPixmap glyph(QColor colour)
{
    QPixmap pixmap(7, 5);
    pixmap.fill(colour);
    return pixmap;
}

QImage drawn(const TTinyButton &button, bool pressed)
{
    QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    button.DrawControl(painter, pressed);
    return image;
}

// The reference panel with no glyph: what the style alone paints for a push button in the same
// pressed or raised state.
QImage frameOnly(const TTinyButton &button, bool pressed)
{
    QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QStyleOptionButton option;
    option.initFrom(&button);
    // The equality checks against drawn() hold only if DrawControl uses the same sunken or raised
    // flag for the same pressed value.
    option.state |= pressed ? QStyle::State_Sunken : QStyle::State_Raised;
    button.style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, &button);
    return image;
}

TEST(TinyButton, StartsAtTheSmallCaptionButtonSize)
{
    TTinyButton button;
    EXPECT_EQ(button.size(), QSize(16, 16));
    EXPECT_FALSE(button.Checked());
}

TEST(TinyButton, WithoutImageListDrawsOnlyTheFrame)
{
    TTinyButton button;
    for (bool pressed : {false, true})
        EXPECT_EQ(drawn(button, pressed), frameOnly(button, pressed)) << "pressed " << pressed;
}

TEST(TinyButton, ShowsGlyphZeroPressedAndGlyphOneRaised)
{
    TTinyButton button;
    button.SetImageList({glyph(Qt::red), glyph(Qt::blue)});
    // (8, 8) is the middle of the 16 x 16 button, where the glyph is expected to land.
    const QPoint centre(8, 8);
    EXPECT_EQ(drawn(button, true).pixelColor(centre), QColor(Qt::red));
    EXPECT_EQ(drawn(button, false).pixelColor(centre), QColor(Qt::blue));

    // A list with one glyph has nothing to show raised.
    button.SetImageList({glyph(Qt::red)});
    EXPECT_EQ(drawn(button, false), frameOnly(button, false));
}

TEST(TinyButton, EachClickTogglesCheckedAndTheButtonStaysPressedWhileChecked)
{
    TTinyButton button;
    QSignalSpy clicks(&button, &TTinyButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_TRUE(button.Checked());
    EXPECT_TRUE(button.DrawnPressed());
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_FALSE(button.Checked());
    EXPECT_FALSE(button.DrawnPressed());
    EXPECT_EQ(clicks.count(), 2);
}

TEST(TinyButton, PressFollowsThePointerWhileTracking)
{
    TTinyButton button;
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_TRUE(button.DrawnPressed());
    // (40, 8) is outside the 16-pixel-wide button, so the tracked press shows raised; moving back
    // inside to (3, 3) shows it pressed again.
    QTest::mouseMove(&button, QPoint(40, 8));
    EXPECT_FALSE(button.DrawnPressed());
    QTest::mouseMove(&button, QPoint(3, 3));
    EXPECT_TRUE(button.DrawnPressed());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(button.Checked());
}

TEST(TinyButton, ReleasedOutsideKeepsCheckedRaisesNoClickAndShowsTheCheckedState)
{
    for (bool checked : {false, true}) {
        TTinyButton button;
        button.SetChecked(checked);
        QSignalSpy clicks(&button, &TTinyButton::clicked);
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(8, 8));
        // Once the pointer leaves, the release below is not a click, so Checked keeps its value
        // and the drawing falls back to it.
        QTest::mouseMove(&button, QPoint(40, 40));
        EXPECT_FALSE(button.DrawnPressed());
        QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(40, 40));
        EXPECT_EQ(button.Checked(), checked);
        EXPECT_EQ(button.DrawnPressed(), checked) << "checked " << checked;
        EXPECT_EQ(clicks.count(), 0);
    }
}

} // namespace
