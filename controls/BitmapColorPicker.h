#pragma once

#include "Color.h"

#include <QImage>
#include <QWidget>

// A picture shown stretched in the control with a 9 x 9 selector square; the colour
// under the selector is the picked colour. The picture is the control's own copy; without
// one a click picks nothing.
class TBitmapColorPicker : public QWidget
{
    Q_OBJECT

public:
    explicit TBitmapColorPicker(QWidget *parent = nullptr);
    ~TBitmapColorPicker() override;

    const QImage &Picture() const noexcept { return m_picture; }
    // Takes a copy of the picture, turned a quarter clockwise when Rotated is set. The
    // caller's picture is never changed.
    void SetPicture(const QImage &picture);

    bool Border() const noexcept { return m_border; }
    void SetBorder(bool border);
    // Applies to pictures set afterwards.
    bool Rotated() const noexcept { return m_rotated; }
    void SetRotated(bool rotated) noexcept { m_rotated = rotated; }

    // The colour shown under the selector.
    TColor GetSelectedColor() const;
    // Moves the selector to the first pixel of that colour, column by column; leaves it
    // where it is when the control shows no such pixel.
    void SetSelectedColor(TColor color);

    QPoint SelectorPoint() const noexcept { return m_selector; }
    // Moves the selector to (x, y), kept on a pixel of the drawing rectangle.
    void AdjustSelector(int x, int y);

    // The area the picture is stretched into: the client rectangle, inset by 2 with a border.
    QRect DrawingRect() const;

    // The control as it looks, selector included.
    QImage Render() const;

    // A clockwise quarter turn: the result is as wide as the source is high.
    static QImage RotateBitmap(const QImage &source);

    QSize sizeHint() const override;

signals:
    void changed();
    void endChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    // Inverts the selector's outline in the image; drawing it twice erases it.
    virtual void DrawSelector(QImage &image) const;

private:
    const QImage &background() const;

    QImage m_picture;
    bool m_border = false;
    bool m_rotated = false;
    QPoint m_selector{0, 0};
    bool m_dragging = false;
    mutable QImage m_background; // the control without its selector; empty when stale
};
