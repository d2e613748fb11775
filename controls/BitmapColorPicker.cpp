/*
 * Shows a picture stretched into the widget, inside a sunken panel when the border is on, and lets
 * the user pick a pixel with a square selector. The composed background is cached in m_background
 * and rebuilt lazily by background() after any change of picture, border or size; Render copies it
 * and draws the selector with NotXorFrame. Mouse presses and drags move the selector, clamped to
 * the drawing area, and emit changed, and the release also emits endChanged. The selected colour
 * is read back from the cached background at the selector's pixel.
 */
#include "BitmapColorPicker.h"

#include "ImageInverting.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <qdrawutil.h>

#include <algorithm>

namespace {

constexpr int kBorderInset = 2;
constexpr int kSelectorReach = 4; // the selector square spans x - 4 .. x + 4

} // namespace

TBitmapColorPicker::TBitmapColorPicker(QWidget *parent)
    : QWidget(parent)
{
    resize(105, 105);
}

TBitmapColorPicker::~TBitmapColorPicker() = default;

QSize TBitmapColorPicker::sizeHint() const
{
    return {105, 105};
}

void TBitmapColorPicker::SetPicture(const QImage &picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    // When m_rotated is set, the picture is turned before it is stored, so every later draw and
    // pick sees the turned image.
    m_picture = m_rotated ? RotateBitmap(rgb) : rgb;
    // Dropping the cache makes the next background() call compose the new picture.
    m_background = QImage();
    update();
}

void TBitmapColorPicker::SetBorder(bool border)
{
    if (border == m_border)
        return;
    m_border = border;
    m_background = QImage();
    update();
}

QRect TBitmapColorPicker::DrawingRect() const
{
    // With the border on, 2 pixels stay clear on each side for the panel, so a 105 by 105 widget
    // draws the picture in 2..102.
    return m_border ? rect().adjusted(kBorderInset, kBorderInset, -kBorderInset, -kBorderInset) : rect();
}

const QImage &TBitmapColorPicker::background() const
{
    if (!m_background.isNull() && m_background.size() == size())
        return m_background;
    // expandedTo keeps the image at least 1 by 1, so a zero-sized widget still gets a non-null
    // image.
    QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(palette().color(QPalette::Window));
    if (!m_picture.isNull()) {
        QPainter painter(&image);
        if (m_border)
            qDrawWinPanel(&painter, rect(), palette(), true);
        // Nearest-neighbour stretching, as a plain blit stretches.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(DrawingRect(), m_picture);
    }
    // The image is cached even without a picture, so the window-colour fill is not redone on every
    // paint.
    m_background = image;
    return m_background;
}

void TBitmapColorPicker::DrawSelector(QImage &image) const
{
    // Clipping to the drawing area keeps the frame off the border panel.
    const QRect clip = DrawingRect() & image.rect();
    const QPoint reach(kSelectorReach, kSelectorReach);
    NotXorFrame(image, QRect(m_selector - reach, m_selector + reach), clip);
}

QImage TBitmapColorPicker::Render() const
{
    // The copy keeps the selector's inverted pixels out of the cached background that
    // GetSelectedColor reads.
    QImage image = background().copy();
    if (!m_picture.isNull())
        DrawSelector(image);
    return image;
}

void TBitmapColorPicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, Render());
}

void TBitmapColorPicker::resizeEvent(QResizeEvent *event)
{
    m_background = QImage();
    QWidget::resizeEvent(event);
}

TColor TBitmapColorPicker::GetSelectedColor() const
{
    const QImage &image = background();
    const QPoint p = m_selector;
    // A selector outside the image, for instance after the widget shrinks, answers the window
    // colour.
    if (!image.rect().contains(p))
        return TColor::fromQRgb(palette().color(QPalette::Window).rgb());
    return TColor::fromQRgb(image.pixel(p));
}

void TBitmapColorPicker::SetSelectedColor(TColor color)
{
    // A system colour stands for whatever the desktop shows; no pixel holds it as such.
    if (color.isSystemColor())
        return;
    const QImage &image = background();
    const QRgb wanted = color.toQRgb() & 0x00FFFFFFu;
    // Columns are scanned left to right, each top to bottom, so the first match is the left-most,
    // then top-most pixel; alpha is masked off on both sides, and with no match the selector stays
    // put.
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if ((image.pixel(x, y) & 0x00FFFFFFu) == wanted) {
                AdjustSelector(x, y);
                return;
            }
        }
    }
}

void TBitmapColorPicker::AdjustSelector(int x, int y)
{
    // The selector stays on a pixel of the picture: the last column and row included,
    // never the first pixel beyond them.
    const QRect d = DrawingRect();
    // QRect::right() is left + width - 1; the max keeps the upper bound at least the lower one
    // when the area is empty, as std::clamp requires.
    const QPoint next(std::clamp(x, d.left(), std::max(d.left(), d.right())),
                      std::clamp(y, d.top(), std::max(d.top(), d.bottom())));
    // An unchanged position skips the repaint.
    if (next == m_selector)
        return;
    m_selector = next;
    update();
}

void TBitmapColorPicker::mousePressEvent(QMouseEvent *event)
{
    // Without a picture the control shows only its background: there is nothing to pick.
    if (event->button() != Qt::LeftButton || m_picture.isNull()) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    const QPoint p = event->position().toPoint();
    AdjustSelector(p.x(), p.y());
    // changed is emitted even when the selector did not move.
    emit changed();
}

void TBitmapColorPicker::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    const QPoint p = event->position().toPoint();
    AdjustSelector(p.x(), p.y());
    emit changed();
}

void TBitmapColorPicker::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    AdjustSelector(p.x(), p.y());
    m_dragging = false;
    emit changed();
    // endChanged follows the last changed, once per drag.
    emit endChanged();
}

QImage TBitmapColorPicker::RotateBitmap(const QImage &source)
{
    const QImage src = source.convertToFormat(QImage::Format_RGB32);
    const int w = src.width();
    const int h = src.height();
    // The result swaps width and height.
    QImage dest(h, w, QImage::Format_RGB32);
    for (int y = 0; y < w; ++y) {
        auto *line = reinterpret_cast<QRgb *>(dest.scanLine(y));
        for (int x = 0; x < h; ++x)
            line[x] = src.pixel(y, h - 1 - x);
    }
    return dest;
}
