#pragma once

#include "Color.h"

#include <QImage>
#include <QPoint>
#include <QQuaternion>
#include <QThreadPool>
#include <QWidget>

#include <array>
#include <vector>

class TD3DSphereThread;

// The current material's picture wrapped round a sphere, rendered in software: a right
// drag turns it, a left press or drag picks the colour under the pointer, a ticker spins
// it, and it can turn a given colour to the front.
//
// The scene: a sphere of radius 4 at the origin seen from (0, 0, 19), in ambient light
// only, so a pixel shows its texel. The silhouette is the pick circle: centre (S/2, S/2),
// radius S/2 - 2, S the smaller side. Model directions: x right, y up, z towards the
// viewer at rest. A unit direction m shows material texel x = 255 - min(255,
// floor(256 theta / pi)), y = min(255, floor(128 (phi + pi) / pi)) with theta = acos(m.y)
// and phi = atan2(m.x, m.z).
class TD3DSphere : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool Rotate READ Rotate WRITE SetRotate)
    Q_PROPERTY(int Speed READ Speed WRITE SetSpeed)
    Q_PROPERTY(int Orientation READ Orientation WRITE SetOrientation)
    Q_PROPERTY(TColor CurrRGB READ GetCurrRGB WRITE SetCurrRGB)

public:
    static constexpr int kTextureSize = 256;

    explicit TD3DSphere(QWidget *parent = nullptr);
    ~TD3DSphere() override;

    // Refuses an empty picture with "Material BMP empty"; other sizes are scaled to 256 x 256.
    void SetMaterialBMP(const QImage &picture);
    const QImage &GetBMP() const noexcept { return m_material; }
    // The default material: hue around the equator, black to white from pole to pole.
    static QImage DefaultMaterial();

    // Reading remembers the colour as the last read.
    TColor GetCurrRGB();
    // Nothing when `color` is the current colour.
    void SetCurrRGB(TColor color);

    bool Rotate() const noexcept { return m_rotate; }
    void SetRotate(bool rotate);
    int Speed() const noexcept { return m_speed; }
    void SetSpeed(int speed) noexcept { m_speed = speed; }
    int Orientation() const noexcept { return m_orientation; }
    void SetOrientation(int orientation) noexcept { m_orientation = orientation; }
    // Turns the current colour's texel to the front (either value).
    void SetToFront(bool = true);

    void TextureUpdate();
    // Applies the rotation angles, then marks the frame stale; SwapScene only marks it.
    void RenderScene();
    void SwapScene();
    void QuatRotate();
    void ResetPosition();
    void RotateToFront();
    void SetCurrPos(int x, int y);
    double AngleX() const noexcept { return m_angleX; }
    double AngleY() const noexcept { return m_angleY; }
    const QQuaternion &Position() const noexcept { return m_position; }

    // The next paint puts the marker at the centre; placing the marker clears it.
    bool CenterOnPaint = false;
    QPoint MarkerPoint() const { return CenterOnPaint ? QPoint(SphereSize() / 2, SphereSize() / 2) : m_marker; }

    // The display's bits per pixel (read from the widget at construction); 8 or less
    // shows only a notice and ignores input.
    int ColorDepth() const noexcept { return m_colorDepth; }
    void SetColorDepth(int bits);

    TD3DSphereThread *RotationThread() const noexcept { return m_thread; }
    // One tick of the rotation thread: turns by Speed about the Orientation's axis.
    void Tick();

    // The side S and the texel shown at a widget point; false outside the sphere.
    int SphereSize() const;
    bool TexelAt(int x, int y, QPoint &texel) const;
    // The frame as painted (marker included), rendered here when stale. Painting on
    // screen renders stale frames off the GUI thread instead.
    QImage Render();
    int RenderCount() const noexcept { return m_renders; }
    // Frames finished off the GUI thread for a state that had changed meanwhile.
    int DroppedFrames() const noexcept { return m_dropped; }
    bool FrameInFlight() const noexcept { return m_jobRunning; }

    QSize sizeHint() const override { return {256, 256}; }

signals:
    void changed();
    void endChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool pick(QPoint p, bool raise);
    QImage notice() const;
    QImage withMarker(const QImage &frame);
    void requestFrame();
    void frameReady(int generation, const QImage &frame, const QQuaternion &position);
    // Turns the model back to the orientation of the frame last painted.
    void holdShownFrame();

    QImage m_material;
    TColor m_curr{};
    TColor m_lastRead{};
    QQuaternion m_position;
    double m_angleX = 0;
    double m_angleY = 0;
    bool m_rotate = false;
    int m_speed = 1;
    int m_orientation = 1;
    int m_colorDepth = 32;
    bool m_dragging = false;
    bool m_rightDrag = false;
    QPoint m_down;
    QPoint m_marker;
    QImage m_frame;     // the current state's frame; empty when stale
    QImage m_lastFrame; // the last frame drawn, shown while a newer one is drawn
    QQuaternion m_lastFramePosition; // the orientation m_lastFrame shows
    QQuaternion m_shownPosition;     // the orientation of the frame last painted
    bool m_shown = false;
    // No frame painted since the sphere last showed: the next paint draws the current
    // one, never the frame of before it was hidden.
    bool m_freshlyShown = true;
    int m_generation = 0;
    bool m_jobRunning = false;
    int m_renders = 0;
    int m_dropped = 0;
    TD3DSphereThread *m_thread;
    QThreadPool m_worker; // draws frames for the screen; one at a time
};

namespace SphereMath {

// Cached hit normals of an S x S view: for each pixel inside the silhouette its world
// normal, else none.
struct Normals
{
    int size = 0;
    std::vector<double> xyz;        // 3 per pixel, row-major
    std::vector<unsigned char> hit; // 1 where the ray meets the sphere
};

// The world normal seen at pixel (x, y) of an S x S view; false when the ray misses.
bool HitNormal(int size, int x, int y, double n[3]);
const Normals &NormalsFor(int size);

// The material texel of a unit model direction.
QPoint TexelOf(const double m[3]);
// The inverse of the model orientation as a row-major 3 x 3 matrix.
std::array<double, 9> InverseRotation(const QQuaternion &position);
// The texel shown at pixel (x, y); false outside the sphere. Rendering and picking
// both go through here.
bool TexelAt(int size, const std::array<double, 9> &inverse, int x, int y, QPoint &texel);

// The whole view, drawn through cached normals, and the same one pixel by pixel.
QImage Render(const QImage &material, QSize client, const QQuaternion &position, QRgb face);
QImage RenderReference(const QImage &material, QSize client, const QQuaternion &position, QRgb face);

// The angles (degrees) that bring texel (i, j)'s centre to the front from rest.
void FrontAngles(int i, int j, double &angleX, double &angleY);
// The first texel (x outer, y inner) nearest to `color` by truncated RGB distance; the
// magnifier centres on it too.
QPoint NearestTexel(const QImage &material, TColor color);
// The orientation after turning `position` by y, then x degrees: positive x turns the
// front up, positive y to the right.
QQuaternion Turned(const QQuaternion &position, double angleX, double angleY);

} // namespace SphereMath
