#pragma once

#include "Color.h"

#include <QImage>
#include <QRect>
#include <QWidget>

// A square of one hue: saturation grows to the right, value upwards. The square is
// drawn again only when the hue or the colour as a whole is set; the marker is an
// inverted 8 x 8 outline over it.
class TColorGradient : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double Hue READ Hue WRITE SetHue)
    Q_PROPERTY(TColor Color READ GetColor WRITE SetColor)
    Q_PROPERTY(bool Border READ Border WRITE SetBorder)

public:
    explicit TColorGradient(QWidget *parent = nullptr);
    ~TColorGradient() override;

    double Hue() const noexcept { return m_hue; }
    void SetHue(double hue);
    TColor GetColor() const;
    void SetColor(TColor color);
    bool Border() const noexcept { return m_border; }
    void SetBorder(bool border);

    // Saturation and value, each kept in 0..1.
    double Saturation() const noexcept { return m_s; }
    double Value() const noexcept { return m_v; }
    void SetSB(double s, double v);
    // Saturation and value of a client point.
    void SetColorXY(int x, int y);
    void NormalizePoint(int &x, int &y) const;
    // The client rectangle inset by 2.
    QRect GetDrawingRect() const;

    QImage Render() const;
    // How often the square has been drawn (it is drawn only on hue, colour or size changes).
    int SquareGenerations() const noexcept { return m_generations; }

    QSize sizeHint() const override { return {201, 201}; }

signals:
    void changed();
    void endChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    const QImage &square() const;

    double m_hue = 0;
    double m_s = 0.5;
    double m_v = 0.5;
    bool m_border = false;
    bool m_dragging = false;
    mutable QImage m_square; // empty when stale
    mutable int m_squareHue = 0;
    mutable int m_generations = 0;
};

namespace ColorGradientMath {

// The whole-degree hue the square shows.
int truncHue(double hue);
// The drawing rectangle of a client size (inset 2), inclusive.
QRect DrawingRect(QSize client);
// The colour at pixel (x, y) of drawing rectangle d for a hue.
QRgb PixelColor(int hue, const QRect &d, int x, int y);
// Saturation and value of a client point, unclamped.
void PointToSV(const QRect &d, int x, int y, double &s, double &v);
// The marker's centre for saturation and value.
QPoint MarkerAt(const QRect &d, double s, double v);
// The square without the marker.
QImage RenderSquare(QSize client, double hue, bool border, QRgb face);
// Inverts the marker's outline in `image`, clipped to d.
void DrawMarker(QImage &image, const QRect &d, double s, double v);

} // namespace ColorGradientMath
