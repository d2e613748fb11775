/*
 * Draws and drives a vertical hue strip. A lookup table of 2160 fully saturated colours colours
 * the strip's rows, and an inverted frame marks the current position, from 0 to 360. The strip
 * image is cached and redrawn when it is empty or the size changes; on paint the marker is added
 * to a copy. Accepted position changes are pushed to an attached TColorGradient as its hue, and
 * mouse edits also emit that gradient's changed or endChanged, so the gradient's listeners follow
 * the slider.
 */
#include "ColorSlider.h"

#include "ColorGradient.h"
#include "ColorManager.h"
#include "ImageInverting.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <qdrawutil.h>

#include <cmath>

namespace ColorSliderMath {

const std::array<QRgb, 2160> &ToneTable()
{
    // Built once, on first use, as a function-local static.
    static const std::array<QRgb, 2160> table = [] {
        std::array<QRgb, 2160> t{};
        for (int i = 0; i < 2160; ++i) {
            double r = 0, g = 0, b = 0;
            // Entries are indexed in sixths of a degree, but each holds the whole-degree hue i /
            // 6, so runs of six entries are equal.
            TColorManager::HSVtoRGB(i / 6, 100, 100, r, g, b);
            t[i] = qRgb(int(r + 0.5), int(g + 0.5), int(b + 0.5));
        }
        return t;
    }();
    return table;
}

// Top rows map high and bottom rows low: for h = 100, row 97 gives 0 and row 2 gives 360.
double PositionAt(int y, int h)
{
    // The strip's inner rectangle runs from row 2 to h - 3 (exclusive).
    return double(h - 3 - y) / (h - 5) * 360;
}

QRgb RowColor(int y, int h)
{
    const double p = PositionAt(y, h);
    // A negative position (a row below the strip) takes entry 0, and 360 wraps to entry 0 through
    // the modulo; position 90.5 gives entry 543.
    const int index = p >= 0 ? static_cast<int>(p * 6) % 2160 : 0;
    return ToneTable()[index];
}

int MarkerRow(double position, int h)
{
    // For h = 100 the marker runs from row 96 at position 0 up to row 2 at 360.
    const int length = (h - 4) - 2;
    return static_cast<int>((h - 4) - length * position / 360);
}

QImage RenderStrip(QSize client, bool border, QRgb face)
{
    QImage image(client.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(face);
    const int w = client.width();
    const int h = client.height();
    if (border) {
        QPainter p(&image);
        QPalette pal;
        qDrawShadeRect(&p, QRect(QPoint(0, 0), client), pal, true, 1);
    }
    // Rows 2 through h - 4 and columns 3 through w - 4 are filled, leaving the edge for the
    // border.
    for (int y = 2; y <= h - 4; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const QRgb c = RowColor(y, h);
        for (int x = 3; x < w - 3; ++x)
            line[x] = c;
    }
    return image;
}

void DrawMarker(QImage &image, double position)
{
    const int w = image.width();
    const int b = MarkerRow(position, image.height());
    // GDI's Rectangle(1, b - 3, w - 1, b + 3).
    NotXorFrame(image, QRect(QPoint(1, b - 3), QPoint(w - 2, b + 2)), image.rect());
}

} // namespace ColorSliderMath

using namespace ColorSliderMath;

TColorSlider::TColorSlider(QWidget *parent)
    : QWidget(parent)
{
    resize(50, 100);
    setFocusPolicy(Qt::StrongFocus);
    // Builds the table up front so the first paint does not pay for it.
    ToneTable();
}

TColorSlider::~TColorSlider() = default;

const QImage &TColorSlider::strip() const
{
    if (m_strip.isNull() || m_strip.size() != size().expandedTo(QSize(1, 1)))
        m_strip = RenderStrip(size(), m_border, palette().color(QPalette::Button).rgb());
    return m_strip;
}

QImage TColorSlider::Render() const
{
    QImage image = strip().copy();
    DrawMarker(image, m_position);
    return image;
}

void TColorSlider::SetPosition(double position)
{
    // Out-of-range and NaN positions are ignored rather than clamped, so a key step past 0 or 360
    // does nothing.
    if (!(position >= 0 && position <= 360) || position == m_position)
        return;
    m_position = position;
    update();
    // The gradient receives every accepted change, whether it comes from keys, the mouse or direct
    // calls.
    if (m_gradient)
        m_gradient->SetHue(position);
}

void TColorSlider::SetBorder(bool border)
{
    if (border == m_border)
        return;
    m_border = border;
    m_strip = QImage();
    update();
}

void TColorSlider::SetGradient(TColorGradient *gradient)
{
    m_gradient = gradient;
}

void TColorSlider::SetPositionXY(int, int y)
{
    SetPosition(PositionAt(y, height()));
}

void TColorSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, Render());
}

void TColorSlider::resizeEvent(QResizeEvent *event)
{
    m_strip = QImage();
    QWidget::resizeEvent(event);
}

void TColorSlider::emitGradientChanged(bool end)
{
    if (!m_gradient)
        return;
    // Emits the gradient's own signals, as if the gradient itself had been edited.
    if (end)
        emit m_gradient->endChanged();
    else
        emit m_gradient->changed();
}

void TColorSlider::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    // Focus is taken even while a drag is under way; a second press then changes nothing else.
    if (m_dragging)
        return;
    m_dragging = true;
    SetPositionXY(0, event->position().toPoint().y());
    emit changed();
    emitGradientChanged(false);
}

void TColorSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    SetPositionXY(0, event->position().toPoint().y());
    emit changed();
    emitGradientChanged(false);
}

void TColorSlider::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    SetPositionXY(0, event->position().toPoint().y());
    m_dragging = false;
    emit changed();
    emitGradientChanged(true);
}

void TColorSlider::keyReleaseEvent(QKeyEvent *event)
{
    // Page keys step a tenth of a degree and arrow keys a hundredth; End and Home jump to fixed
    // positions; other keys go to the base class.
    switch (event->key()) {
    case Qt::Key_PageUp: SetPosition(m_position + 0.1); break;
    case Qt::Key_PageDown: SetPosition(m_position - 0.1); break;
    case Qt::Key_End: SetPosition(0); break;
    case Qt::Key_Home: SetPosition(1); break;
    case Qt::Key_Up: SetPosition(m_position + 0.01); break;
    case Qt::Key_Down: SetPosition(m_position - 0.01); break;
    default: QWidget::keyReleaseEvent(event); return;
    }
    event->accept();
    emit changed();
}
