/*
 * Tests the colour square TColorGradient, the hue strip TColorSlider that drives it, and the pure
 * functions in ColorGradientMath and ColorSliderMath they draw with. For one hue, the square shows
 * saturation rising to the right and value falling downward, with a marker drawn by inverting
 * pixels. Keys and the mouse move the marker and keep both values within 0..1. The slider holds a
 * position from 0 to 360, passes it to a linked gradient as the hue, and draws a strip whose rows
 * match the hues they select.
 */
#include "ColorGradient.h"
#include "ColorManager.h"
#include "ColorSlider.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace {

constexpr TColor rgb(int r, int g, int b)
{
    return TColor::fromRgb(r, g, b);
}

// The full-saturation, full-value colour of a hue, each channel rounded half up, for comparing
// with the strip's pixels.
QRgb hueColor(int hue)
{
    double r = 0, g = 0, b = 0;
    TColorManager::HSVtoRGB(hue, 100, 100, r, g, b);
    return qRgb(int(r + 0.5), int(g + 0.5), int(b + 0.5));
}

} // namespace

TEST(ColorGradient, SquareOfHueZero)
{
    TColorGradient gradient;
    const QImage image = gradient.Render();
    // At the default hue 0, the 197 × 197 square at (2, 2) runs from white at the top left to
    // nearly full red at the top right, and to black along the bottom.
    EXPECT_EQ(gradient.GetDrawingRect(), QRect(2, 2, 197, 197));
    EXPECT_EQ(image.pixel(2, 2), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(100, 100), qRgb(128, 65, 65));
    EXPECT_EQ(image.pixel(198, 2), qRgb(255, 3, 3));
    EXPECT_EQ(image.pixel(2, 198), qRgb(0, 0, 0));
    // The marker at S = V = 0.5, centred on (100, 100): its outline inverted.
    EXPECT_EQ(ColorGradientMath::MarkerAt(gradient.GetDrawingRect(), 0.5, 0.5), QPoint(100, 100));
    const QRgb under = ColorGradientMath::PixelColor(0, gradient.GetDrawingRect(), 96, 100);
    // The outline pixel 4 to the left of the marker is the bitwise inverse of the square's colour
    // there, with alpha kept opaque.
    EXPECT_EQ(image.pixel(96, 100), 0xFF000000u | ~under);
}

TEST(ColorGradient, SaturationAndValueStayInRange)
{
    TColorGradient gradient;
    gradient.SetHue(30);
    for (int i = 0; i < 10; ++i)
        QTest::keyRelease(&gradient, Qt::Key_Right);
    EXPECT_EQ(gradient.Saturation(), 1.0);
    // Ten releases of Right stop saturation at 1.0; with hue 30 and the default value of 0.5, this
    // gives 128, 64, 0.
    EXPECT_EQ(gradient.GetColor(), rgb(128, 64, 0));

    for (int i = 0; i < 60; ++i)
        QTest::keyRelease(&gradient, Qt::Key_Up);
    EXPECT_EQ(gradient.Value(), 0.0);

    // A press outside the square; its release is brought back to the square's edge.
    QTest::mousePress(&gradient, Qt::LeftButton, {}, QPoint(-40, -40));
    // A press above and left of the square counts as its top-left corner (S = 0, V = 1); a press
    // below and right counts as S = 1, V = 0.
    EXPECT_EQ(gradient.Saturation(), 0.0);
    EXPECT_EQ(gradient.Value(), 1.0);
    QTest::mouseRelease(&gradient, Qt::LeftButton, {}, QPoint(-40, -40));
    QTest::mousePress(&gradient, Qt::LeftButton, {}, QPoint(400, 400));
    EXPECT_EQ(gradient.Saturation(), 1.0);
    EXPECT_EQ(gradient.Value(), 0.0);
    QTest::mouseRelease(&gradient, Qt::LeftButton, {}, QPoint(400, 400));
    EXPECT_GT(gradient.Saturation(), 0.99);
    EXPECT_LE(gradient.Saturation(), 1.0);
}

TEST(ColorGradient, WhitePutsTheMarkerTopLeft)
{
    TColorGradient gradient;
    gradient.SetColor(rgb(255, 255, 255));
    const QRect d = gradient.GetDrawingRect();
    // White converts to S = 0, V = 1, the top-left corner, and converts back unchanged.
    EXPECT_EQ(ColorGradientMath::MarkerAt(d, gradient.Saturation(), gradient.Value()), d.topLeft());
    EXPECT_EQ(gradient.GetColor(), rgb(255, 255, 255));
}

TEST(ColorGradient, SquareIsDrawnOnlyForANewHue)
{
    TColorGradient gradient;
    gradient.Render();
    const int first = gradient.SquareGenerations();
    gradient.SetSB(0.2, 0.3);
    QTest::mouseClick(&gradient, Qt::LeftButton, {}, QPoint(50, 50));
    gradient.Render();
    // SquareGenerations counts redraws of the square; saturation and value changes, whether by
    // call or by click, cause none.
    EXPECT_EQ(gradient.SquareGenerations(), first);
    // Only a change of whole degree redraws; 10.5 after 0 is one.
    gradient.SetHue(10.5);
    gradient.Render();
    EXPECT_EQ(gradient.SquareGenerations(), first + 1);
    gradient.SetHue(10.75); // the same whole degree
    gradient.Render();
    EXPECT_EQ(gradient.SquareGenerations(), first + 1);
    // Blue changes the hue, so SetColor redraws as well.
    gradient.SetColor(rgb(0, 0, 255));
    gradient.Render();
    EXPECT_EQ(gradient.SquareGenerations(), first + 2);
}

TEST(ColorGradient, MarkerDrawnTwiceLeavesTheSquare)
{
    const QRect d(2, 2, 197, 197);
    const QImage square = ColorGradientMath::RenderSquare(QSize(201, 201), 200, false, 0xFFF0F0F0);
    QImage image = square;
    ColorGradientMath::DrawMarker(image, d, 0.0, 1.0);
    EXPECT_NE(image, square);
    // The marker inverts pixels and a second inversion restores them, so drawing it again erases
    // it.
    ColorGradientMath::DrawMarker(image, d, 0.0, 1.0);
    EXPECT_EQ(image, square);
}

TEST(ColorSlider, IgnoresOutOfRangeAndEqualPositionsAndSetsTheGradientHue)
{
    TColorGradient gradient;
    TColorSlider slider;
    slider.SetGradient(&gradient);
    slider.SetPosition(120);
    EXPECT_EQ(gradient.Hue(), 120);
    gradient.SetHue(7);
    slider.SetPosition(120); // equal: ignored, the gradient keeps its hue
    EXPECT_EQ(gradient.Hue(), 7);
    // Positions above 360, below 0, and NaN are ignored, while 360 itself is accepted.
    for (double p : {400.0, -1.0, 360.5, std::nan("")}) {
        slider.SetPosition(p);
        EXPECT_EQ(slider.Position(), 120) << p;
    }
    slider.SetPosition(360);
    EXPECT_EQ(slider.Position(), 360);
}

TEST(ColorSlider, KeysOnRelease)
{
    TColorSlider slider;
    QSignalSpy spy(&slider, &TColorSlider::changed);
    struct Case
    {
        Qt::Key key;
        double expected;
    };
    slider.SetPosition(100);
    // PageUp and PageDown step by 0.1, Up raises by 0.01 and Down lowers by 0.01, Home sets 1 and
    // End sets 0.
    for (const Case &c : {Case{Qt::Key_PageUp, 100.1}, Case{Qt::Key_Down, 100.09}, Case{Qt::Key_Home, 1},
                          Case{Qt::Key_PageDown, 0.9}, Case{Qt::Key_Up, 0.91}, Case{Qt::Key_End, 0}}) {
        QTest::keyRelease(&slider, c.key);
        EXPECT_NEAR(slider.Position(), c.expected, 1e-9) << c.key;
    }
    EXPECT_EQ(spy.count(), 6);
    QTest::keyRelease(&slider, Qt::Key_PageDown); // would leave the range
    EXPECT_EQ(slider.Position(), 0);
}

TEST(ColorSlider, StripShowsTheHueItsPositionPicks)
{
    TColorGradient gradient;
    TColorSlider slider;
    slider.SetGradient(&gradient);
    const QImage strip = slider.Render();
    for (int y : {2, 20, 50, 73, 96}) {
        const double hue = ColorSliderMath::PositionAt(y, 100);
        // PositionAt maps a row to a hue; the % 360 folds 360 onto 0.
        EXPECT_EQ(strip.pixel(20, y), hueColor(int(hue) % 360)) << y;
    }
    QSignalSpy gradientChanged(&gradient, &TColorGradient::changed);
    QSignalSpy gradientEnded(&gradient, &TColorGradient::endChanged);
    QSignalSpy sliderChanged(&slider, &TColorSlider::changed);
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(20, 50));
    QTest::mouseMove(&slider, QPoint(20, 60));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(20, 73));
    // The slider emits changed for the press, the move and the release; the gradient gets changed
    // for the press and the move, and endChanged for the release.
    EXPECT_EQ(sliderChanged.count(), 3);
    EXPECT_EQ(gradientChanged.count(), 2);
    EXPECT_EQ(gradientEnded.count(), 1);
    // The gradient's full colour is the strip's colour under the pointer.
    gradient.SetSB(1, 1);
    EXPECT_EQ(gradient.GetColor().toQRgb(), strip.pixel(20, 73));
    // The marker row follows the position.
    EXPECT_EQ(ColorSliderMath::MarkerRow(0, 100), 96);
    EXPECT_EQ(ColorSliderMath::MarkerRow(360, 100), 2);
}
