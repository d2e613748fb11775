#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <array>

class TColorGradient;

// A vertical hue strip: its position is a hue in degrees, 0 at the bottom growing
// upwards; it sets the hue of a linked gradient.
class TColorSlider : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double Position READ Position WRITE SetPosition)
    Q_PROPERTY(bool Border READ Border WRITE SetBorder)

public:
    explicit TColorSlider(QWidget *parent = nullptr);
    ~TColorSlider() override;

    double Position() const noexcept { return m_position; }
    // Ignores the current value and values outside 0..360; sets the gradient's hue.
    void SetPosition(double position);
    bool Border() const noexcept { return m_border; }
    void SetBorder(bool border);
    TColorGradient *Gradient() const noexcept { return m_gradient; }
    void SetGradient(TColorGradient *gradient);

    // The position of a client point; outside the strip it is out of range and ignored.
    void SetPositionXY(int x, int y);

    QImage Render() const;

    QSize sizeHint() const override { return {50, 100}; }

signals:
    void changed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    const QImage &strip() const;
    void emitGradientChanged(bool end);

    double m_position = 0;
    bool m_border = false;
    QPointer<TColorGradient> m_gradient;
    bool m_dragging = false;
    mutable QImage m_strip; // empty when stale
};

namespace ColorSliderMath {

// 2160 fully saturated hues, six entries a degree (hue trunc(i / 6)), built once.
const std::array<QRgb, 2160> &ToneTable();
// The position a point at row y gives in a strip of client height h.
double PositionAt(int y, int h);
// The colour of row y: the hue of its position.
QRgb RowColor(int y, int h);
// The row the marker is centred on.
int MarkerRow(double position, int h);
QImage RenderStrip(QSize client, bool border, QRgb face);
void DrawMarker(QImage &image, double position);

} // namespace ColorSliderMath
