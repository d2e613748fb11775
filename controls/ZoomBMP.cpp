/*
 * Shows an enlarged window of a 256×256 RGB32 picture: fine×fine texels starting at an origin
 * chosen around a centre texel, each drawn as a block. The blocks are clipped to a hexagon on the
 * button colour, with a small red marker on top. SetBMP stores the scaled picture, and SetCenColor
 * or GenBitmap set the centre and render the cached buffer, which paintEvent copies and marks.
 * Presses and drags read the block colour under the pointer, move the marker and emit changed;
 * release emits endChanged. While the centre's x is negative, the hexagon is filled green instead.
 */
#include "ZoomBMP.h"

#include "D3DSphere.h"
#include "ImageInverting.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace ZoomMath {

QPolygon Hexagon(QSize size)
{
    const int w = size.width(), h = size.height();
    return QPolygon({QPoint(w / 2, 0), QPoint(w / 8, h / 4), QPoint(w / 8, 3 * h / 4), QPoint(w / 2, h),
                     QPoint(w - w / 8, 3 * h / 4), QPoint(w - w / 8, h / 4)});
}

int WindowStart(int centre, int fine)
{
    // Puts the centre in the window's middle, kept within the 256 texels. With fine 32, centre 10
    // gives -5, clamped to 0, and centre 250 gives 235, clamped to 224.
    return std::clamp(centre - (fine - 1) / 2, 0, 256 - fine);
}

int CellAt(int p, double scale, int count)
{
    if (p < 0 || scale <= 0)
        return -1;
    // Worked case with scale 2.5: p=5 gives k=2 (span 5..6), and p=7 steps up to k=3 because
    // int(3*2.5)=7.
    int k = int(p / scale);
    // The cells' edges are truncated; step to the cell whose span holds p.
    while (k > 0 && int(k * scale) > p)
        --k;
    while (int((k + 1) * scale) <= p)
        ++k;
    // Points past the last cell fall outside the window's material.
    return k < count ? k : -1;
}

QImage RenderZoom(const QImage &source, QPoint origin, int fine, QSize size, QRgb face)
{
    // expandedTo keeps the image non-empty even at zero widget size.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(face);
    QPainter p(&image);
    // Everything outside the hexagon keeps the face colour.
    p.setClipRegion(QRegion(Hexagon(size), Qt::WindingFill));
    if (source.isNull()) {
        p.fillRect(image.rect(), Qt::green);
        return image;
    }
    // Pixels per texel, taken from the width, so cells are square. For example, width 256 with
    // fine 32 gives 8.
    const double s = double(size.width()) / fine;
    // Columns of the window; rows as far as the window reaches, within the material.
    const int rows = std::min(int(std::ceil(size.height() / s)), 256 - origin.y());
    for (int i = 0; i < fine; ++i) {
        // Truncated edges make neighbouring cells meet without gap or overlap.
        const int left = int(i * s), right = int((i + 1) * s);
        for (int j = 0; j < rows; ++j) {
            const int top = int(j * s), bottom = int((j + 1) * s);
            p.fillRect(QRect(left, top, right - left, bottom - top),
                       QColor::fromRgb(source.pixel(origin.x() + i, origin.y() + j)));
        }
    }
    return image;
}

} // namespace ZoomMath

using namespace ZoomMath;

TZoomBMP::TZoomBMP(QWidget *parent)
    : QWidget(parent)
{
    resize(256, 256);
    rebuild();
    m_marker = QPoint(width() / 2, height() / 2);
}

TZoomBMP::~TZoomBMP() = default;

void TZoomBMP::SetBMP(const QImage &picture)
{
    if (picture.isNull()) {
        m_source = QImage();
    } else {
        QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
        // The window arithmetic assumes 256×256 texels; nothing is re-rendered here until the next
        // GenBitmap, SetCenColor or resize.
        if (rgb.size() != QSize(256, 256))
            rgb = rgb.scaled(256, 256, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        m_source = rgb;
    }
}

void TZoomBMP::SetFine(int fine)
{
    // The range keeps 256 - fine non-negative in WindowStart and the cell scale finite.
    m_fine = std::clamp(fine, 1, 256);
}

void TZoomBMP::SetCenColor(TColor color)
{
    m_curr = color;
    if (m_source.isNull())
        return;
    // The centre becomes the texel that SphereMath::NearestTexel returns for the colour, and the
    // marker goes back to the widget's middle.
    const QPoint at = SphereMath::NearestTexel(m_source, color);
    GenBitmap(at.x(), at.y());
    SetCurrPos(width() / 2, height() / 2);
}

void TZoomBMP::GenBitmap(int cx, int cy)
{
    m_centre = QPoint(cx, cy);
    rebuild();
}

void TZoomBMP::rebuild()
{
    // Without a centre the previous origin is kept.
    if (m_centre.x() >= 0)
        m_origin = QPoint(WindowStart(m_centre.x(), m_fine), WindowStart(m_centre.y(), m_fine));
    m_buffer = RenderZoom(m_centre.x() >= 0 ? m_source : QImage(), m_origin, m_fine, size(),
                          palette().color(QPalette::Button).rgb());
    update();
}

void TZoomBMP::SetCurrPos(int x, int y)
{
    m_marker = QPoint(x, y);
    update();
}

bool TZoomBMP::ColorAt(QPoint p, TColor &color) const
{
    if (m_source.isNull() || m_centre.x() < 0 || !Hexagon(size()).containsPoint(p, Qt::WindingFill)
        || !m_buffer.rect().contains(p))
        return false;
    const double s = double(width()) / m_fine;
    const int i = CellAt(p.x(), s, m_fine);
    // Bounding j by the material rows left below the origin rejects face-coloured points below the
    // last texel row.
    const int j = CellAt(p.y(), s, 256 - m_origin.y());
    if (i < 0 || j < 0)
        return false;
    // The colour comes from the rendered block in the buffer.
    color = TColor::fromQRgb(m_buffer.pixel(p));
    return true;
}

QImage TZoomBMP::Render() const
{
    QImage image = m_buffer.copy();
    // GDI's Ellipse(x - 2, y - 2, x + 2, y + 2) with a red not-xor pen.
    NotXorSmallEllipse(image, QRect(m_marker - QPoint(2, 2), m_marker + QPoint(1, 1)), image.rect(), qRgb(255, 0, 0));
    return image;
}

void TZoomBMP::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The marker is drawn on a fresh copy each paint, so it is never burned into the buffer.
    painter.drawImage(0, 0, Render());
}

void TZoomBMP::resizeEvent(QResizeEvent *event)
{
    // Re-renders at the new size; the cell scale follows the width.
    rebuild();
    QWidget::resizeEvent(event);
}

bool TZoomBMP::pickAt(QPoint p)
{
    TColor color;
    if (!ColorAt(p, color))
        return false;
    m_curr = color;
    SetCurrPos(p.x(), p.y());
    return true;
}

void TZoomBMP::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Dragging starts even when the press misses, so a drag that moves into the hexagon still
    // picks.
    m_dragging = true;
    if (pickAt(event->position().toPoint()))
        emit changed();
}

void TZoomBMP::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && pickAt(event->position().toPoint()))
        emit changed();
}

void TZoomBMP::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    // endChanged is emitted only when the release lands on a valid cell.
    if (pickAt(event->position().toPoint()))
        emit endChanged();
}
