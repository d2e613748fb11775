/*
 * Tests the textured sphere colour picker, its rotation thread and the zoom view of its material.
 * SphereMath's functions map a pixel to a surface normal and a normal to a texel. The widget's
 * rendering and picking must agree with these functions on every pixel, under any rotation. The
 * fixture's material gives every texel a distinct colour, so a picked colour identifies its texel
 * and find() can locate where a texel is shown. Further tests cover signals by mouse button, 8-bit
 * depth, one render per frame, frames drawn off the GUI thread, and ZoomMath's window arithmetic.
 */
#include "D3DSphere.h"
#include "D3DSphereThread.h"
#include "UserInterfaceRecorder.h"
#include "ZoomBMP.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <random>

using namespace SphereMath;

namespace {

// Every texel its own colour: red = x, green = y.
QImage distinctMaterial()
{
    QImage image(256, 256, QImage::Format_RGB32);
    // Red and green alone already make every (x, y) colour distinct; blue only adds variety.
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x)
            image.setPixel(x, y, qRgb(x, y, (x * 7 + y * 3) & 0xFF));
    }
    return image;
}

TColor texelColor(const QImage &material, QPoint t)
{
    return TColor::fromQRgb(material.pixel(t));
}

class D3DSphereTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sphere.resize(256, 256);
        // 32-bit depth; at 8 bits the sphere only shows a notice, as a later test checks.
        sphere.SetColorDepth(32);
        sphere.SetMaterialBMP(material);
    }

    QPoint texelAt(int x, int y) const
    {
        // Stays (-1, -1) unless TexelAt writes a texel into t.
        QPoint t(-1, -1);
        sphere.TexelAt(x, y, t);
        return t;
    }

    // Where texel t shows, or (-1, -1).
    QPoint find(QPoint t) const
    {
        // Scans all 65536 pixels in row order and returns the first that shows texel t. This is
        // exact because each colour names one texel.
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                if (texelAt(x, y) == t)
                    return {x, y};
            }
        }
        return {-1, -1};
    }

    const QImage material = distinctMaterial();
    TD3DSphere sphere;
};

} // namespace

TEST(SphereMath, SilhouetteIsThePickCircle)
{
    double n[3];
    // HitNormal(size, x, y, n): the silhouette of a 256-pixel sphere centred at 128 reaches 3 and
    // 253 but not 1 or 255, and the corner (2, 2) is off it.
    EXPECT_TRUE(HitNormal(256, 128, 128, n));
    EXPECT_NEAR(n[2], 1.0, 1e-12); // the centre sees the front point
    EXPECT_TRUE(HitNormal(256, 128, 3, n));
    EXPECT_FALSE(HitNormal(256, 128, 1, n));
    EXPECT_FALSE(HitNormal(256, 2, 2, n));
    EXPECT_TRUE(HitNormal(256, 253, 128, n));
    EXPECT_FALSE(HitNormal(256, 255, 128, n));
    const double up[3] = {0, 1, 0}, down[3] = {0, -1, 0}, front[3] = {0, 0, 1};
    // Texel x comes from the polar angle from +y (up 255, down 0, equator 127), and texel y from
    // the azimuth round y (front 128).
    EXPECT_EQ(TexelOf(up), QPoint(255, 128));
    EXPECT_EQ(TexelOf(down), QPoint(0, 128));
    EXPECT_EQ(TexelOf(front), QPoint(127, 128));
}

TEST(SphereMath, TexelsFollowThePolarAngleAndAzimuth)
{
    std::mt19937 rng(11);
    std::normal_distribution<double> normal;
    int mismatches = 0;
    for (int i = 0; i < 200000; ++i) {
        // Normalised Gaussian triples are uniform on the unit sphere, so the samples cover it
        // evenly.
        double m[3] = {normal(rng), normal(rng), normal(rng)};
        const double len = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
        for (double &c : m)
            c /= len;
        const double theta = std::acos(m[1]);
        const double phi = std::atan2(m[0], m[2]);
        // Theta from 0 to pi spans 256 columns counted down from 255, and phi from -pi to pi spans
        // 256 rows; min(255, ...) keeps theta = pi and phi = pi in the last cell. For the front,
        // theta = pi/2 gives floor(128) = 128, so x = 127, and phi = 0 gives y = 128.
        const QPoint expected(255 - std::min(255, int(std::floor(256 * theta / M_PI))),
                              std::min(255, int(std::floor(128 * (phi + M_PI) / M_PI))));
        mismatches += TexelOf(m) != expected;
    }
    EXPECT_EQ(mismatches, 0);
    for (const double seam : {1.0, -1.0}) {
        // With x = -0.0, atan2 gives -pi for z = -1, so y is 0 and not 255; for z = +1 it gives
        // -0.0, so y is 128.
        const double onSeam[3] = {-0.0, 0.0, -seam};
        EXPECT_EQ(TexelOf(onSeam).y(), seam > 0 ? 0 : 128);
    }
}

TEST(SphereMath, RenderAndPickAgreeOnEveryPixel)
{
    const QImage material = distinctMaterial();
    const QRgb face = qRgb(1, 2, 3);
    for (const QQuaternion &q : {QQuaternion(), Turned(QQuaternion(), 30, 0), Turned(QQuaternion(), -75, 140),
                                 Turned(Turned(QQuaternion(), 89.5, -10), 3, 181)}) {
        const QImage image = Render(material, QSize(256, 256), q, face);
        // The fast Render must equal RenderReference exactly. Every pixel must also be the texel
        // TexelAt picks through the inverse rotation, or the face colour off the sphere.
        EXPECT_EQ(image, RenderReference(material, QSize(256, 256), q, face));
        const auto inv = InverseRotation(q);
        int mismatches = 0;
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                QPoint t;
                const QRgb expected = TexelAt(256, inv, x, y, t) ? material.pixel(t) : face;
                mismatches += image.pixel(x, y) != expected;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST_F(D3DSphereTest, TurnedToFrontACentrePressReturnsTheColour)
{
    for (QPoint t : {QPoint(0, 5), QPoint(255, 100), QPoint(10, 0), QPoint(10, 255), QPoint(128, 128),
                     QPoint(77, 201)}) {
        sphere.SetCurrRGB(texelColor(material, t));
        // SetToFront turns the sphere so the current colour's texel faces the viewer, which puts
        // the marker at the centre. The cases include texels on the material's edges.
        sphere.SetToFront(true);
        EXPECT_EQ(sphere.MarkerPoint(), QPoint(128, 128));
        // Clearing the colour makes the click find the texel by itself.
        sphere.SetCurrRGB(TColor::fromRgb(0, 0, 0));
        QTest::mouseClick(&sphere, Qt::LeftButton, {}, QPoint(128, 128));
        EXPECT_EQ(sphere.GetCurrRGB(), texelColor(material, t)) << t.x() << "," << t.y();
    }
}

TEST_F(D3DSphereTest, DragsAndTicksTurnTheFront)
{
    const QPoint front = texelAt(128, 128);
    // A right-button drag turns the sphere: the texel that was at the centre ends up above and to
    // the right of it, as the pointer moved.
    QTest::mousePress(&sphere, Qt::RightButton, {}, QPoint(128, 128));
    QTest::mouseMove(&sphere, QPoint(150, 60)); // up and to the right
    QTest::mouseRelease(&sphere, Qt::RightButton, {}, QPoint(150, 60));
    const QPoint moved = find(front);
    ASSERT_GE(moved.y(), 0);
    EXPECT_LT(moved.y(), 128);
    EXPECT_GT(moved.x(), 128);

    sphere.ResetPosition();
    // Speed 3 with orientation 2 turns the front straight down the centre column on one tick, and
    // AngleX records -3.
    sphere.SetSpeed(3);
    sphere.SetOrientation(2);
    sphere.Tick();
    EXPECT_GT(find(front).y(), 128);
    EXPECT_EQ(find(front).x(), 128);
    EXPECT_EQ(sphere.AngleX(), -3);
    // Orientation 1 turns the other way, and two ticks outrun the earlier one.
    sphere.SetOrientation(1);
    sphere.Tick();
    sphere.Tick();
    EXPECT_LT(find(front).y(), 128);
}

TEST_F(D3DSphereTest, PicksByButton)
{
    QSignalSpy changed(&sphere, &TD3DSphere::changed);
    QSignalSpy ended(&sphere, &TD3DSphere::endChanged);
    // A right press reads the colour under the pointer but emits neither signal.
    QTest::mousePress(&sphere, Qt::RightButton, {}, QPoint(100, 100));
    const TColor taken = sphere.GetCurrRGB();
    EXPECT_EQ(taken, texelColor(material, texelAt(100, 100)));
    QTest::mouseRelease(&sphere, Qt::RightButton, {}, QPoint(100, 100));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(ended.count(), 0);

    // The press and the move each emit changed, the release alone emits endChanged, and the marker
    // ends at the release point.
    QTest::mousePress(&sphere, Qt::LeftButton, {}, QPoint(140, 90));
    QTest::mouseMove(&sphere, QPoint(141, 91));
    QTest::mouseRelease(&sphere, Qt::LeftButton, {}, QPoint(141, 91));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(sphere.MarkerPoint(), QPoint(141, 91));

    // Outside the circle nothing is picked and the marker stays.
    QTest::mouseClick(&sphere, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(sphere.MarkerPoint(), QPoint(141, 91));
}

TEST_F(D3DSphereTest, SettingTheColourComparesWithTheCurrentOne)
{
    const TColor a = texelColor(material, QPoint(5, 5));
    sphere.SetCurrRGB(a);
    EXPECT_EQ(sphere.GetCurrRGB(), a); // read: the last value set or read is a
    QTest::mouseClick(&sphere, Qt::LeftButton, {}, QPoint(128, 128));
    ASSERT_NE(sphere.GetCurrRGB(), a);
    // The new value is compared with the colour now current, which the click changed, so setting a
    // again takes effect.
    sphere.SetCurrRGB(a);
    EXPECT_EQ(sphere.GetCurrRGB(), a);
}

TEST_F(D3DSphereTest, EmptyMaterialIsRefused)
{
    tw::test::ScopedUserInterfaceRecorder ui;
    // An empty image raises one user-interface message and keeps the old material.
    sphere.SetMaterialBMP(QImage());
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text, QStringLiteral("Material BMP empty"));
    EXPECT_EQ(sphere.GetBMP(), material);
    QImage small(16, 8, QImage::Format_RGB32);
    small.fill(qRgb(9, 8, 7));
    // Other sizes are scaled to 256 by 256; the uniform fill makes the checked pixel independent
    // of how scaling samples.
    sphere.SetMaterialBMP(small);
    EXPECT_EQ(sphere.GetBMP().size(), QSize(256, 256));
    EXPECT_EQ(sphere.GetBMP().pixel(200, 200), qRgb(9, 8, 7));
}

TEST_F(D3DSphereTest, EightBitDisplaysOnlyShowANotice)
{
    // At 8 bits, a click emits nothing, a tick leaves the position alone, and the render shows the
    // notice on the button face colour.
    sphere.SetColorDepth(8);
    QSignalSpy changed(&sphere, &TD3DSphere::changed);
    const QQuaternion before = sphere.Position();
    QTest::mouseClick(&sphere, Qt::LeftButton, {}, QPoint(128, 128));
    sphere.Tick();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(sphere.Position(), before);
    const QImage notice = sphere.Render();
    EXPECT_EQ(notice.pixel(128, 128), sphere.palette().color(QPalette::Button).rgb());
}

TEST_F(D3DSphereTest, OneRenderPerFrame)
{
    // A second call without a state change draws nothing; after a tick, two calls draw once.
    sphere.Render();
    const int renders = sphere.RenderCount();
    sphere.Render();
    EXPECT_EQ(sphere.RenderCount(), renders);
    sphere.SetSpeed(3);
    sphere.Tick();
    sphere.Render();
    sphere.Render();
    EXPECT_EQ(sphere.RenderCount(), renders + 1);
}

TEST(D3DSphereWorker, ShowsTheLatestStateAndDropsStaleFrames)
{
    const QImage material = distinctMaterial();
    TD3DSphere sphere;
    sphere.resize(256, 256);
    sphere.SetMaterialBMP(material);
    sphere.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sphere));
    // The first frame is drawn at once, so none is in flight after it.
    sphere.repaint(); // the first frame is drawn at once
    const int first = sphere.RenderCount();
    ASSERT_GE(first, 1);
    EXPECT_FALSE(sphere.FrameInFlight());

    sphere.SetSpeed(3);
    sphere.Tick();
    // With the rotation thread suspended, only the test's own ticks change the state.
    sphere.RotationThread()->Suspend(); // only the ticks made here
    sphere.repaint(); // the next one off the GUI thread
    ASSERT_TRUE(sphere.FrameInFlight());
    // This tick makes the in-flight frame stale: it is dropped and a fresh frame is drawn, so the
    // render count rises by one only.
    sphere.Tick(); // stale before it arrives
    ASSERT_TRUE(QTest::qWaitFor([&] { return sphere.DroppedFrames() == 1; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sphere.FrameInFlight() && sphere.RenderCount() == first + 1; }, 10000));

    // What is shown is the current state's frame, as drawn here.
    TD3DSphere same;
    same.resize(256, 256);
    same.SetMaterialBMP(material);
    same.SetSpeed(3);
    same.Tick();
    same.Tick();
    EXPECT_EQ(sphere.Render(), same.Render());
    EXPECT_EQ(sphere.RenderCount(), first + 1);
}

TEST(D3DSphereThread, TicksOnlyWhileResumedAndVisible)
{
    auto *sphere = new TD3DSphere;
    sphere->resize(64, 64);
    QPointer<TD3DSphereThread> thread = sphere->RotationThread();
    EXPECT_EQ(thread->Interval(), 10);
    QSignalSpy ticks(thread.data(), &TD3DSphereThread::ticked);
    // Rotation resumes the thread, but no tick arrives while the sphere is hidden.
    sphere->SetRotate(true);
    EXPECT_FALSE(thread->Suspended());
    QTest::qWait(60);
    EXPECT_EQ(ticks.count(), 0); // hidden
    sphere->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks.count() >= 3; }, 2000));
    sphere->hide();
    const int hidden = ticks.count();
    QTest::qWait(50);
    EXPECT_EQ(ticks.count(), hidden);
    sphere->show();
    sphere->SetRotate(false);
    EXPECT_TRUE(thread->Suspended());
    EXPECT_FALSE(thread->IsTicking());
    sphere->SetRotate(true);
    // Deleting the sphere also deletes its thread, as the QPointer shows; the wait gives any
    // queued tick time to arrive.
    delete sphere;
    EXPECT_TRUE(thread.isNull());
    QTest::qWait(30); // no tick reaches the freed sphere
}

TEST(ZoomBMP, WindowStaysInsideTheMaterial)
{
    // WindowStart(centre, fine) is centre - fine / 2, kept within 0 to 256 - fine: 128 gives 116,
    // 3 gives 0, 250 gives 231 instead of 238, and fine 256 gives 0.
    EXPECT_EQ(ZoomMath::WindowStart(3, 25), 0);
    EXPECT_EQ(ZoomMath::WindowStart(128, 25), 116);
    EXPECT_EQ(ZoomMath::WindowStart(250, 25), 231);
    EXPECT_EQ(ZoomMath::WindowStart(255, 256), 0);
    // The cell size is 256 / 25 = 10.24, and a pixel's cell is the floored quotient: 9 is cell 0,
    // 10 is cell 1, 255 is cell 24, and 256 is past the last cell, so -1.
    EXPECT_EQ(ZoomMath::CellAt(0, 10.24, 25), 0);
    EXPECT_EQ(ZoomMath::CellAt(9, 10.24, 25), 0);
    EXPECT_EQ(ZoomMath::CellAt(10, 10.24, 25), 1);
    EXPECT_EQ(ZoomMath::CellAt(19, 10.24, 25), 1);
    EXPECT_EQ(ZoomMath::CellAt(20, 10.24, 25), 2);
    EXPECT_EQ(ZoomMath::CellAt(255, 10.24, 25), 24);
    EXPECT_EQ(ZoomMath::CellAt(256, 10.24, 25), -1);

    TZoomBMP zoom;
    // SetFine clamps to 1 through 256.
    zoom.SetFine(0);
    EXPECT_EQ(zoom.Fine(), 1);
    zoom.SetFine(300);
    EXPECT_EQ(zoom.Fine(), 256);
}

TEST(ZoomBMP, ShowsAndPicksTheTexelsAroundAColour)
{
    const QImage material = distinctMaterial();
    TZoomBMP zoom;
    zoom.resize(256, 400);
    zoom.SetBMP(material);
    zoom.SetFine(25);
    const TColor c = TColor::fromQRgb(material.pixel(100, 100));
    zoom.SetCenColor(c);
    // Texel (100, 100) with fine 25 puts the window at 100 - 12 = 88, and pixel (128, 128) is cell
    // 12, the centre texel.
    EXPECT_EQ(zoom.WindowOrigin(), QPoint(88, 88));
    TColor shown;
    ASSERT_TRUE(zoom.ColorAt(QPoint(128, 128), shown));
    EXPECT_EQ(shown, c);

    // Near the corner the window is shifted to stay inside.
    zoom.SetCenColor(TColor::fromQRgb(material.pixel(250, 252)));
    EXPECT_EQ(zoom.WindowOrigin(), QPoint(231, 231));
    // (128, 250) is cell (12, 24): 128 / 10.24 = 12.5 and 250 / 10.24 = 24.4, both floored.
    ASSERT_TRUE(zoom.ColorAt(QPoint(128, 250), shown));
    EXPECT_EQ(shown, TColor::fromQRgb(material.pixel(231 + 12, 231 + 24)));
    // Below the last row no texel is drawn: a pick there does nothing.
    EXPECT_FALSE(zoom.ColorAt(QPoint(128, 300), shown));
    QSignalSpy changed(&zoom, &TZoomBMP::changed);
    QSignalSpy ended(&zoom, &TZoomBMP::endChanged);
    const TColor before = zoom.GetCurrRGB();
    QTest::mouseClick(&zoom, Qt::LeftButton, {}, QPoint(128, 300));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(zoom.GetCurrRGB(), before);
    // A pick emits changed and endChanged once each and moves the marker to the click.
    QTest::mouseClick(&zoom, Qt::LeftButton, {}, QPoint(128, 200));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(zoom.MarkerPoint(), QPoint(128, 200));
    // Outside the hexagon: nothing.
    EXPECT_FALSE(zoom.ColorAt(QPoint(2, 2), shown));
}

TEST_F(D3DSphereTest, AClickOnTheSpinningSpherePicksThePixelShown)
{
    sphere.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sphere));
    const QPoint points[] = {{90, 150}, {170, 100}, {128, 60}, {60, 110}, {150, 190}};
    for (const int speed : {1, 3, 20}) {
        sphere.SetSpeed(speed);
        sphere.SetOrientation(4);
        for (const QPoint p : points) {
            // The model turns on while the frame on screen is an older one.
            sphere.Tick();
            sphere.Tick();
            const QImage shown = sphere.grab().toImage().convertToFormat(QImage::Format_RGB32);
            QTest::mouseClick(&sphere, Qt::LeftButton, {}, p);
            // toQRgb carries full alpha, so alpha is forced on in the grabbed pixel before
            // comparing.
            EXPECT_EQ(sphere.GetCurrRGB().toQRgb(), shown.pixel(p) | 0xFF000000u)
                << "speed " << speed << " at " << p.x() << "," << p.y();
            // The worker's frame arrives before the next turn.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !sphere.FrameInFlight(); }, 10000));
        }
    }
}
