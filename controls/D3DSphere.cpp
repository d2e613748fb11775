#include "D3DSphere.h"

#include "ColorManager.h"
#include "D3DSphereThread.h"
#include "ImageInverting.h"
#include "MessageDlg.h"

#include <QMatrix3x3>
#include <QMouseEvent>
#include <QMutex>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace SphereMath {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRadius = 4;
constexpr double kEye = 19;

} // namespace

bool HitNormal(int size, int x, int y, double n[3])
{
    const int half = size / 2;
    const double r = half - 2;
    if (r <= 0)
        return false;
    // Focal length that makes the sphere's silhouette exactly r pixels round.
    const double f = r * std::sqrt(kEye * kEye - kRadius * kRadius) / kRadius;
    const double dx = x - half;
    const double dy = -(y - half);
    const double dz = -f;
    const double a = dx * dx + dy * dy + dz * dz;
    const double b = 2 * kEye * dz;
    const double c = kEye * kEye - kRadius * kRadius;
    const double disc = b * b - 4 * a * c;
    if (disc < 0)
        return false;
    const double t = (-b - std::sqrt(disc)) / (2 * a);
    n[0] = t * dx / kRadius;
    n[1] = t * dy / kRadius;
    n[2] = (kEye + t * dz) / kRadius;
    return true;
}

const Normals &NormalsFor(int size)
{
    static QMutex mutex;
    static std::map<int, Normals> cache;
    const QMutexLocker lock(&mutex);
    auto it = cache.find(size);
    if (it != cache.end())
        return it->second;
    if (cache.size() > 8)
        cache.clear();
    Normals normals;
    normals.size = size;
    const std::size_t count = std::size_t(size) * std::size_t(size);
    normals.xyz.assign(count * 3, 0.0);
    normals.hit.assign(count, 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double n[3];
            const std::size_t i = std::size_t(y) * std::size_t(size) + std::size_t(x);
            if (HitNormal(size, x, y, n)) {
                normals.hit[i] = 1;
                normals.xyz[3 * i] = n[0];
                normals.xyz[3 * i + 1] = n[1];
                normals.xyz[3 * i + 2] = n[2];
            }
        }
    }
    return cache.emplace(size, std::move(normals)).first->second;
}

namespace {

// Boundaries of the texel rows and columns as cosines: row k starts at polar angle
// k pi / 256, column k of a half turn at azimuth k pi / 128. Comparing cosines finds
// the same texel as the angles themselves without an acos or atan2 per pixel.
struct AngleTables
{
    std::array<double, 255> polar{};  // cos(k pi / 256), k = 1..255, descending
    std::array<double, 128> azimuth{}; // cos(k pi / 128), k = 1..128, descending

    AngleTables()
    {
        for (int k = 1; k <= 255; ++k)
            polar[std::size_t(k - 1)] = std::cos(k * kPi / 256);
        for (int k = 1; k <= 128; ++k)
            azimuth[std::size_t(k - 1)] = std::cos(k * kPi / 128);
    }
};

const AngleTables &tables()
{
    static const AngleTables t;
    return t;
}

// acos to within 1e-4 radians (Abramowitz and Stegun 4.4.45), far below a texel's
// 0.012: only a first guess that the exact boundary comparison below corrects.
double roughAcos(double c)
{
    const double a = std::abs(c);
    const double r = std::sqrt(1 - a) * (1.5707288 + a * (-0.2121144 + a * (0.0742610 - a * 0.0187293)));
    return c >= 0 ? r : kPi - r;
}

// How many of the descending boundaries cos(k pi / steps), k = 1..N, lie at or above c:
// guessed from the angle, then moved until the boundaries on both sides agree.
template <std::size_t N>
int countAtOrAbove(const std::array<double, N> &boundaries, double c, double steps)
{
    int k = std::clamp(int(roughAcos(c) * steps / kPi), 0, int(N));
    while (k < int(N) && boundaries[std::size_t(k)] >= c)
        ++k;
    while (k > 0 && boundaries[std::size_t(k - 1)] < c)
        --k;
    return k;
}

} // namespace

QPoint TexelOf(const double m[3])
{
    const AngleTables &t = tables();
    // floor(256 theta / pi) with theta = acos(m.y).
    const int polar = countAtOrAbove(t.polar, std::clamp(m[1], -1.0, 1.0), 256);
    const int x = 255 - std::min(255, polar);
    const double r = std::sqrt(m[0] * m[0] + m[2] * m[2]);
    int y = 0;
    if (m[0] == 0 || r == 0) {
        // On the seam's plane or at a pole the sign of zero decides: take atan2 itself.
        const double phi = std::atan2(m[0], m[2]);
        y = std::clamp(int(std::floor(128 * (phi + kPi) / kPi)), 0, 255);
    } else if (m[0] > 0) {
        // phi in (0, pi): 128 + floor(128 phi / pi).
        y = std::min(255, 128 + countAtOrAbove(t.azimuth, std::clamp(m[2] / r, -1.0, 1.0), 128));
    } else {
        // phi in (-pi, 0): floor(128 (phi + pi) / pi), cos(phi + pi) = -cos(phi).
        y = countAtOrAbove(t.azimuth, std::clamp(-m[2] / r, -1.0, 1.0), 128);
    }
    return {x, y};
}

std::array<double, 9> InverseRotation(const QQuaternion &position)
{
    const QMatrix3x3 m = position.normalized().conjugated().toRotationMatrix();
    std::array<double, 9> out{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            out[std::size_t(3 * r + c)] = m(r, c);
    }
    return out;
}

namespace {

QPoint texelOfNormal(const std::array<double, 9> &inv, const double n[3])
{
    const double m[3] = {inv[0] * n[0] + inv[1] * n[1] + inv[2] * n[2], inv[3] * n[0] + inv[4] * n[1] + inv[5] * n[2],
                         inv[6] * n[0] + inv[7] * n[1] + inv[8] * n[2]};
    return TexelOf(m);
}

// The cached normal of a pixel, as the renderer reads it.
bool cachedNormal(const Normals &normals, int x, int y, double n[3])
{
    const std::size_t i = std::size_t(y) * std::size_t(normals.size) + std::size_t(x);
    if (!normals.hit[i])
        return false;
    n[0] = normals.xyz[3 * i];
    n[1] = normals.xyz[3 * i + 1];
    n[2] = normals.xyz[3 * i + 2];
    return true;
}

QImage blank(QSize client, QRgb face)
{
    QImage image(client.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(face);
    return image;
}

} // namespace

bool TexelAt(int size, const std::array<double, 9> &inverse, int x, int y, QPoint &texel)
{
    if (size <= 0 || x < 0 || y < 0 || x >= size || y >= size)
        return false;
    double n[3];
    if (!cachedNormal(NormalsFor(size), x, y, n))
        return false;
    texel = texelOfNormal(inverse, n);
    return true;
}

QImage Render(const QImage &material, QSize client, const QQuaternion &position, QRgb face)
{
    QImage image = blank(client, face);
    const int size = std::min(client.width(), client.height());
    if (size <= 0 || material.size() != QSize(256, 256))
        return image;
    const Normals &normals = NormalsFor(size);
    const auto inv = InverseRotation(position);
    for (int y = 0; y < size; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size; ++x) {
            double n[3];
            if (!cachedNormal(normals, x, y, n))
                continue;
            const QPoint t = texelOfNormal(inv, n);
            line[x] = reinterpret_cast<const QRgb *>(material.constScanLine(t.y()))[t.x()];
        }
    }
    return image;
}

QImage RenderReference(const QImage &material, QSize client, const QQuaternion &position, QRgb face)
{
    QImage image = blank(client, face);
    const int size = std::min(client.width(), client.height());
    if (size <= 0 || material.size() != QSize(256, 256))
        return image;
    const auto inv = InverseRotation(position);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double n[3];
            if (!HitNormal(size, x, y, n))
                continue;
            const QPoint t = texelOfNormal(inv, n);
            image.setPixel(x, y, material.pixel(t));
        }
    }
    return image;
}

void FrontAngles(int i, int j, double &angleX, double &angleY)
{
    const double theta = (255 - i + 0.5) * kPi / 256;
    const double phi = (j + 0.5) * kPi / 128 - kPi;
    angleX = theta * 180 / kPi - 90;
    angleY = -phi * 180 / kPi;
}

QPoint NearestTexel(const QImage &material, TColor color)
{
    int best = 1000;
    QPoint at(0, 0);
    for (int i = 0; i < material.width(); ++i) {
        for (int j = 0; j < material.height(); ++j) {
            const QRgb p = reinterpret_cast<const QRgb *>(material.constScanLine(j))[i];
            const int dr = qRed(p) - color.red(), dg = qGreen(p) - color.green(), db = qBlue(p) - color.blue();
            const int d = int(std::sqrt(double(dr * dr + dg * dg + db * db)));
            if (d < best) {
                best = d;
                at = QPoint(i, j);
            }
        }
    }
    return at;
}

QQuaternion Turned(const QQuaternion &position, double angleX, double angleY)
{
    const QQuaternion ry = QQuaternion::fromAxisAndAngle(0, 1, 0, float(angleY));
    const QQuaternion rx = QQuaternion::fromAxisAndAngle(1, 0, 0, float(-angleX));
    return (rx * ry * position).normalized();
}

} // namespace SphereMath

using namespace SphereMath;

TD3DSphere::TD3DSphere(QWidget *parent)
    : QWidget(parent)
    , m_material(DefaultMaterial())
    , m_thread(new TD3DSphereThread(this))
{
    m_worker.setMaxThreadCount(1);
    resize(256, 256);
    m_colorDepth = depth();
}

TD3DSphere::~TD3DSphere()
{
    // No tick may reach the sphere once its destruction has begun, nor a frame.
    delete m_thread;
    m_thread = nullptr;
    m_worker.waitForDone();
}

QImage TD3DSphere::DefaultMaterial()
{
    QImage image(kTextureSize, kTextureSize, QImage::Format_RGB32);
    for (int y = 0; y < kTextureSize; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const int hue = y * 360 / kTextureSize;
        for (int x = 0; x < kTextureSize; ++x) {
            // x runs from the bottom pole (black) through the full hue to the top (white).
            const int s = x < 128 ? 100 : (255 - x) * 100 / 127;
            const int v = x < 128 ? x * 100 / 127 : 100;
            int r = 0, g = 0, b = 0;
            TColorManager::HSVtoRGB(hue, s, v, r, g, b);
            line[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    return image;
}

void TD3DSphere::SetMaterialBMP(const QImage &picture)
{
    if (picture.isNull() || picture.width() == 0 || picture.height() == 0) {
        ShowMessageDlg(QStringLiteral("Material BMP empty"), TMsgDlgType::mtError, TMsgDlgButtons(TMsgDlgBtn::mbOK));
        return;
    }
    QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    if (rgb.size() != QSize(kTextureSize, kTextureSize))
        rgb = rgb.scaled(kTextureSize, kTextureSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    m_material = rgb;
    TextureUpdate();
}

TColor TD3DSphere::GetCurrRGB()
{
    m_lastRead = m_curr;
    return m_curr;
}

void TD3DSphere::SetCurrRGB(TColor color)
{
    // Compared with the colour shown now: after a pick, a colour read earlier still counts.
    if (color == m_curr)
        return;
    m_curr = color;
    m_lastRead = color;
}

void TD3DSphere::SetColorDepth(int bits)
{
    m_colorDepth = bits;
    SwapScene();
}

void TD3DSphere::SetRotate(bool rotate)
{
    if (rotate != m_rotate) {
        m_rotate = rotate;
        if (rotate)
            m_thread->Resume();
        else
            m_thread->Suspend();
    }
    switch (m_orientation) {
    case 1: m_angleX = m_speed; m_angleY = 0; break;
    case 2: m_angleX = -m_speed; m_angleY = 0; break;
    case 3: m_angleX = 0; m_angleY = -m_speed; break;
    default: m_angleX = 0; m_angleY = m_speed; break;
    }
    if (rotate)
        RenderScene();
}

void TD3DSphere::Tick()
{
    if (m_colorDepth <= 8)
        return;
    SetRotate(true);
}

void TD3DSphere::TextureUpdate()
{
    m_angleX = 0;
    m_angleY = 0;
    RenderScene();
}

void TD3DSphere::QuatRotate()
{
    m_position = Turned(m_position, m_angleX, m_angleY);
}

void TD3DSphere::RenderScene()
{
    QuatRotate();
    SwapScene();
}

void TD3DSphere::SwapScene()
{
    m_frame = QImage();
    ++m_generation;
    update();
}

void TD3DSphere::ResetPosition()
{
    m_position = QQuaternion();
    SwapScene();
}

void TD3DSphere::RotateToFront()
{
    const QPoint texel = NearestTexel(m_material, m_curr);
    FrontAngles(texel.x(), texel.y(), m_angleX, m_angleY);
}

void TD3DSphere::SetToFront(bool)
{
    ResetPosition();
    m_thread->Suspend();
    RotateToFront();
    RenderScene();
    const int half = SphereSize() / 2;
    SetCurrPos(half, half);
    // Also at the size the sphere has when it is next painted: a hidden page is resized
    // only when it shows.
    CenterOnPaint = true;
}

void TD3DSphere::SetCurrPos(int x, int y)
{
    CenterOnPaint = false;
    m_marker = QPoint(x, y);
    SwapScene();
}

int TD3DSphere::SphereSize() const
{
    return std::min(width(), height());
}

bool TD3DSphere::TexelAt(int x, int y, QPoint &texel) const
{
    return SphereMath::TexelAt(SphereSize(), InverseRotation(m_position), x, y, texel);
}

QImage TD3DSphere::notice() const
{
    QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(palette().color(QPalette::Button).rgb());
    QPainter p(&image);
    p.drawText(50, 50 + p.fontMetrics().ascent(), QStringLiteral("8 bits color mode not supported"));
    return image;
}

QImage TD3DSphere::withMarker(const QImage &frame)
{
    if (CenterOnPaint) {
        const int half = SphereSize() / 2;
        m_marker = QPoint(half, half);
        CenterOnPaint = false;
    }
    QImage image = frame.copy();
    // GDI's Rectangle(x - 2, y - 2, x + 2, y + 2) with a not-xor pen.
    NotXorFrame(image, QRect(m_marker - QPoint(2, 2), m_marker + QPoint(1, 1)), image.rect());
    return image;
}

QImage TD3DSphere::Render()
{
    if (m_colorDepth <= 8)
        return notice();
    if (m_frame.isNull()) {
        m_frame = SphereMath::Render(m_material, size(), m_position, palette().color(QPalette::Button).rgb());
        m_lastFrame = m_frame;
        m_lastFramePosition = m_position;
        ++m_renders;
    }
    return withMarker(m_frame);
}

void TD3DSphere::requestFrame()
{
    if (m_jobRunning)
        return;
    m_jobRunning = true;
    const QImage material = m_material;
    const QSize client = size();
    const QQuaternion position = m_position;
    const QRgb face = palette().color(QPalette::Button).rgb();
    const int generation = m_generation;
    // The worker only computes pixels; the frame reaches the sphere as a queued call on
    // the GUI thread, where it is dropped when the sphere has changed meanwhile. The
    // sphere waits for its worker before it goes, and a call still queued goes with it.
    TD3DSphere *sphere = this;
    m_worker.start([material, client, position, face, generation, sphere] {
        const QImage frame = SphereMath::Render(material, client, position, face);
        QMetaObject::invokeMethod(
            sphere, [sphere, generation, frame, position] { sphere->frameReady(generation, frame, position); },
            Qt::QueuedConnection);
    });
}

void TD3DSphere::frameReady(int generation, const QImage &frame, const QQuaternion &position)
{
    m_jobRunning = false;
    if (generation != m_generation) {
        ++m_dropped;
        update(); // a newer state wants its own frame
        return;
    }
    m_frame = frame;
    m_lastFrame = frame;
    m_lastFramePosition = position;
    ++m_renders;
    update();
}

void TD3DSphere::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_colorDepth <= 8) {
        painter.drawImage(0, 0, notice());
        return;
    }
    // The first frame is drawn here, and so is the first after the sphere shows again (it
    // may have been turned to a colour meanwhile); later ones are drawn off the GUI
    // thread, which keeps showing the last frame until the new one is ready.
    if (m_frame.isNull() && !m_freshlyShown && !m_lastFrame.isNull() && m_lastFrame.size() == size()) {
        requestFrame();
        painter.drawImage(0, 0, withMarker(m_lastFrame));
    } else {
        painter.drawImage(0, 0, Render());
    }
    m_shownPosition = m_lastFramePosition;
    m_shown = true;
    m_freshlyShown = false;
}

void TD3DSphere::resizeEvent(QResizeEvent *event)
{
    m_frame = QImage();
    ++m_generation;
    QWidget::resizeEvent(event);
}

void TD3DSphere::showEvent(QShowEvent *event)
{
    m_freshlyShown = true;
    m_thread->SetSphereVisible(true);
    QWidget::showEvent(event);
}

void TD3DSphere::hideEvent(QHideEvent *event)
{
    m_thread->SetSphereVisible(false);
    QWidget::hideEvent(event);
}

void TD3DSphere::holdShownFrame()
{
    // Frames lag behind the turning model; the user points at the frame on screen, so
    // the sphere stops there and the pick reads that frame's texel.
    if (!m_shown || m_shownPosition == m_position)
        return;
    m_position = m_shownPosition;
    SwapScene();
}

bool TD3DSphere::pick(QPoint p, bool raise)
{
    holdShownFrame();
    QPoint texel;
    if (!TexelAt(p.x(), p.y(), texel))
        return false;
    m_curr = TColor::fromQRgb(m_material.pixel(texel));
    if (raise)
        emit changed();
    SetCurrPos(p.x(), p.y());
    return true;
}

void TD3DSphere::mousePressEvent(QMouseEvent *event)
{
    if (m_colorDepth <= 8)
        return;
    const QPoint p = event->position().toPoint();
    m_dragging = true;
    m_rightDrag = event->button() == Qt::RightButton;
    QPoint texel;
    if (TexelAt(p.x(), p.y(), texel)) {
        m_thread->Suspend();
        pick(p, event->button() == Qt::LeftButton);
    }
    m_down = p;
}

void TD3DSphere::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || m_colorDepth <= 8)
        return;
    const QPoint p = event->position().toPoint();
    QPoint texel;
    if (!TexelAt(p.x(), p.y(), texel)) {
        unsetCursor();
        return;
    }
    setCursor(Qt::PointingHandCursor);
    if (m_rightDrag) {
        // Each move turns by an amount proportional to its distance from the press.
        m_angleX = std::trunc((m_down.y() - p.y()) * 360 * 0.0004);
        m_angleY = -std::trunc((m_down.x() - p.x()) * 360 * 0.0004);
        RenderScene();
    } else {
        pick(p, true);
    }
}

void TD3DSphere::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_colorDepth <= 8)
        return;
    m_dragging = false;
    unsetCursor();
    if (event->button() == Qt::LeftButton)
        emit endChanged();
}
