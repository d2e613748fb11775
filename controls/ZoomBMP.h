#pragma once

#include "Color.h"

#include <QImage>
#include <QPoint>
#include <QPolygon>
#include <QWidget>

// The sphere's magnifier: a hexagonal window of enlarged texels of the material
// around the texel nearest to a colour; the user picks from it too. Picks read the
// displayed texels; where none is drawn a pick does nothing.
class TZoomBMP : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int Fine READ Fine WRITE SetFine)
    Q_PROPERTY(TColor CurrRGB READ GetCurrRGB WRITE SetCurrRGB)

public:
    explicit TZoomBMP(QWidget *parent = nullptr);
    ~TZoomBMP() override;

    // A copy of the material (scaled to 256 x 256).
    void SetBMP(const QImage &picture);
    const QImage &Source() const noexcept { return m_source; }
    // Texels across the window, kept in 1..256; used by the next GenBitmap.
    int Fine() const noexcept { return m_fine; }
    void SetFine(int fine);
    // Shows the texels round the one nearest to `color`, the marker at the centre.
    void SetCenColor(TColor color);
    // Shows the window of texels round (cx, cy), kept inside the material.
    void GenBitmap(int cx, int cy);
    // The first texel shown (top left of the window).
    QPoint WindowOrigin() const noexcept { return m_origin; }
    void SetCurrPos(int x, int y);
    QPoint MarkerPoint() const noexcept { return m_marker; }

    TColor GetCurrRGB() const noexcept { return m_curr; }
    void SetCurrRGB(TColor color) noexcept { m_curr = color; }
    TColor GetZoomBMPRGB() const noexcept { return m_curr; }

    // The colour shown at a client point; false outside the hexagon or off the texels.
    bool ColorAt(QPoint p, TColor &color) const;
    QImage Render() const;

    QSize sizeHint() const override { return {256, 256}; }

signals:
    void changed();
    void endChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void rebuild();
    bool pickAt(QPoint p);

    QImage m_source;
    QImage m_buffer;
    int m_fine = 25;
    QPoint m_centre{-1, -1}; // the texel shown at the centre; none before the first
    QPoint m_origin;
    TColor m_curr{};
    QPoint m_marker;
    bool m_dragging = false;
};

namespace ZoomMath {

// The hexagon of a W x H buffer.
QPolygon Hexagon(QSize size);
// The first texel of a window of `fine` texels round `centre`, inside 0..255.
int WindowStart(int centre, int fine);
// The texel column (or row) offset whose cell holds pixel p at scale s; -1 past `count`.
int CellAt(int p, double scale, int count);
// The magnified window: texels from `origin`, `fine` across, in a hexagon over button face.
QImage RenderZoom(const QImage &source, QPoint origin, int fine, QSize size, QRgb face);

} // namespace ZoomMath
