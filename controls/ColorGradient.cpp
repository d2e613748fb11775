/*
 * Draws and edits a saturation-value square for one hue. The ColorGradientMath functions map
 * pixels to whole-percent saturation and value and render the square; TColorGradient caches that
 * square and lays its marker over a copy on each paint. The cache is rebuilt only when it is
 * empty, its size differs or the whole-degree hue changes; SetBorder and resizing empty it. Mouse
 * presses, drags and arrow keys feed SetSB through a point-to-value mapping, and the widget emits
 * changed while editing and endChanged when a drag ends.
 */
#include "ColorGradient.h"

#include "ColorManager.h"
#include "ImageInverting.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ColorGradientMath {

namespace {

// GDI-style extent of the drawing rectangle: right and bottom exclusive.
int gdiBottom(const QRect &d) { return d.bottom() + 1; }

} // namespace

int truncHue(double hue)
{
    // fmod keeps the sign, so -30.5 gives -30 and 370.9 gives 10; NaN and infinities give 0.
    return std::isfinite(hue) ? static_cast<int>(std::fmod(hue, 360.0)) : 0;
}

QRect DrawingRect(QSize client)
{
    return QRect(QPoint(0, 0), client).adjusted(2, 2, -2, -2);
}

namespace {

// Saturation (column) and value (row) in whole percent, as the square truncates them.
int columnS(const QRect &d, int x)
{
    // For a 201-wide client, d spans columns 2..198 (width 197): column 2 gives 0 and column 198
    // gives 99 after truncation.
    return static_cast<int>(double(x - d.left()) / d.width() * 100);
}

int rowV(const QRect &d, int y)
{
    // Measured up from the row just below d: for a 201-high client, row 2 gives 100 and row 198
    // gives 0.
    return static_cast<int>(double(gdiBottom(d) - y) / d.height() * 100);
}

QRgb svColor(int hue, int s, int v)
{
    double r = 0, g = 0, b = 0;
    TColorManager::HSVtoRGB(hue, s, v, r, g, b);
    return qRgb(int(r + 0.5), int(g + 0.5), int(b + 0.5));
}

} // namespace

QRgb PixelColor(int hue, const QRect &d, int x, int y)
{
    return svColor(hue, columnS(d, x), rowV(d, y));
}

void PointToSV(const QRect &d, int x, int y, double &s, double &v)
{
    // The same mapping as the pixel functions, but fractional and unclamped, so points outside d
    // give values below 0 or above 1.
    s = double(x - d.left()) / d.width();
    v = double(gdiBottom(d) - y) / d.height();
}

QPoint MarkerAt(const QRect &d, double s, double v)
{
    // The inverse of PointToSV, truncated to whole pixels: with d at 2..198, s = 0.5 and v = 0.5
    // give (100, 100).
    return {static_cast<int>(d.width() * s + d.left()), static_cast<int>(gdiBottom(d) - d.height() * v)};
}

QImage RenderSquare(QSize client, double hue, bool border, QRgb face)
{
    // The image is at least 1 x 1, so a zero-sized widget still yields a drawable image.
    QImage image(client.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(face);
    const QRect d = DrawingRect(client);
    {
        QPainter p(&image);
        if (border) {
            QPalette pal;
            qDrawWinPanel(&p, QRect(QPoint(0, 0), client), pal, true);
        }
    }
    // When there is no inset area, only the face and border remain.
    if (d.width() <= 0 || d.height() <= 0)
        return image;
    const int h = truncHue(hue);
    // Saturation depends on the column only, value on the row only, both whole percent:
    // each of the at most 101 x 101 colours is converted once.
    std::vector<int> sOfColumn(std::size_t(d.width()));
    for (int x = d.left(); x <= d.right(); ++x)
        sOfColumn[std::size_t(x - d.left())] = std::clamp(columnS(d, x), 0, 100);
    std::vector<QRgb> table(101 * 101, 0); // 0: not converted yet (every colour is opaque)
    for (int y = d.top(); y <= d.bottom(); ++y) {
        const int v = std::clamp(rowV(d, y), 0, 100);
        // Each image row shares one 101-entry slice of the table, chosen by that row's value.
        QRgb *row = table.data() + 101 * v;
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = d.left(); x <= d.right(); ++x) {
            const int sat = sOfColumn[std::size_t(x - d.left())];
            if (row[sat] == 0)
                row[sat] = svColor(h, sat, v);
            line[x] = row[sat];
        }
    }
    return image;
}

void DrawMarker(QImage &image, const QRect &d, double s, double v)
{
    const QPoint m = MarkerAt(d, s, v);
    // GDI's Rectangle(x - 4, y - 4, x + 4, y + 4): the outline of x - 4 .. x + 3.
    NotXorFrame(image, QRect(m - QPoint(4, 4), m + QPoint(3, 3)), d);
}

} // namespace ColorGradientMath

using namespace ColorGradientMath;

TColorGradient::TColorGradient(QWidget *parent)
    : QWidget(parent)
{
    resize(201, 201);
    // Strong focus lets the arrow keys reach keyReleaseEvent.
    setFocusPolicy(Qt::StrongFocus);
}

TColorGradient::~TColorGradient() = default;

QRect TColorGradient::GetDrawingRect() const
{
    return DrawingRect(size());
}

const QImage &TColorGradient::square() const
{
    // The square shows the whole-degree hue only.
    const int hue = truncHue(m_hue);
    // The key is the whole-degree hue, so hue changes within one degree reuse the cached square
    // and only the marker moves.
    if (m_square.isNull() || m_square.size() != size().expandedTo(QSize(1, 1)) || hue != m_squareHue) {
        m_square = RenderSquare(size(), m_hue, m_border, palette().color(QPalette::Button).rgb());
        m_squareHue = hue;
        ++m_generations;
    }
    return m_square;
}

QImage TColorGradient::Render() const
{
    // The marker is drawn on a copy so its inversion never touches the cache.
    QImage image = square().copy();
    DrawMarker(image, GetDrawingRect(), m_s, m_v);
    return image;
}

void TColorGradient::SetHue(double hue)
{
    // Only the stored hue changes here; the square is rebuilt lazily at the next paint when the
    // whole degree differs.
    if (hue == m_hue)
        return;
    m_hue = hue;
    update();
}

void TColorGradient::SetColor(TColor color)
{
    int h = 0, s = 0, v = 0;
    // Saturation and value come back as percents and are scaled to 0..1.
    TColorManager::TColortoHSV(color, h, s, v);
    m_hue = h;
    m_s = std::clamp(s * 0.01, 0.0, 1.0);
    m_v = std::clamp(v * 0.01, 0.0, 1.0);
    update();
}

TColor TColorGradient::GetColor() const
{
    // Each component is truncated, so a saturation of 0.999 is reported as 99.
    return TColorManager::HSVtoTColor(static_cast<int>(m_hue), static_cast<int>(m_s * 100),
                                      static_cast<int>(m_v * 100));
}

void TColorGradient::SetBorder(bool border)
{
    if (border == m_border)
        return;
    m_border = border;
    // The border is part of the cached square, so the cache is discarded.
    m_square = QImage();
    update();
}

void TColorGradient::SetSB(double s, double v)
{
    // Kept in 0..1: a press outside the square or a run of keys must not leave the range.
    s = std::isfinite(s) ? std::clamp(s, 0.0, 1.0) : m_s;
    v = std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : m_v;
    // Nothing repaints when clamping leaves both values as they were, for example on a further key
    // press at an edge; non-finite inputs keep the old values.
    if (s == m_s && v == m_v)
        return;
    m_s = s;
    m_v = v;
    update();
}

void TColorGradient::SetColorXY(int x, int y)
{
    double s = 0, v = 0;
    PointToSV(GetDrawingRect(), x, y, s, v);
    SetSB(s, v);
}

void TColorGradient::NormalizePoint(int &x, int &y) const
{
    const QRect d = GetDrawingRect();
    // Coordinates left of or above d snap to its edge before mapping.
    if (x > d.width())
        x = d.width() + 1;
    else if (x < d.left())
        x = d.left();
    if (y > d.height())
        y = d.height() + 1;
    else if (y < d.top())
        y = d.top();
}

void TColorGradient::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, Render());
}

void TColorGradient::resizeEvent(QResizeEvent *event)
{
    m_square = QImage();
    QWidget::resizeEvent(event);
}

void TColorGradient::mousePressEvent(QMouseEvent *event)
{
    // A press maps the raw point; SetSB's clamping keeps the result in range.
    m_dragging = true;
    setFocus(Qt::MouseFocusReason);
    const QPoint p = event->position().toPoint();
    SetColorXY(p.x(), p.y());
    emit changed();
}

void TColorGradient::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    QPoint p = event->position().toPoint();
    NormalizePoint(p.rx(), p.ry());
    SetColorXY(p.x(), p.y());
    emit changed();
}

void TColorGradient::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    QPoint p = event->position().toPoint();
    NormalizePoint(p.rx(), p.ry());
    SetColorXY(p.x(), p.y());
    // The released point is applied before the drag ends, so endChanged reports the final
    // position.
    m_dragging = false;
    emit endChanged();
}

void TColorGradient::keyReleaseEvent(QKeyEvent *event)
{
    double s = m_s, v = m_v;
    // Left and right step saturation by a tenth, up and down step value by a hundredth; other keys
    // go to the base class.
    switch (event->key()) {
    case Qt::Key_Left: s -= 0.1; break;
    case Qt::Key_Right: s += 0.1; break;
    case Qt::Key_Up: v -= 0.01; break;
    case Qt::Key_Down: v += 0.01; break;
    default: QWidget::keyReleaseEvent(event); return;
    }
    SetSB(s, v);
    event->accept();
    emit changed();
}
