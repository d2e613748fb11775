#pragma once

#include "Color.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <array>

// A grid of shade rows, one per base colour handed over by the colour wheel: 19 cells
// of 13 x 20 pixels a row, saturation growing to the right up to the base colour's own.
// The picture changes only through DrawColorPicker and SetToNearestColor; the other
// setters store what the next drawing shows.
class TColorSelector : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int Count READ GetCount WRITE SetCount)
    Q_PROPERTY(int Variation READ Variation WRITE SetMIndicator)

public:
    static constexpr int kCellWidth = 13;
    static constexpr int kCellHeight = 20;
    static constexpr int kColumns = 19;
    static constexpr int kMaxRows = 6;
    // The selected colour's swatch, right of the grid in the first row.
    static constexpr int kSwatchLeft = 273;
    // What the control paints: the grid of kMaxRows rows with the frame along its last
    // row's neighbours, and the swatch.
    static constexpr QSize kPaintedSize{kSwatchLeft + kCellWidth, kMaxRows * kCellHeight + 1};
    enum { Tone, Shade, Tint, Cold, Warm };

    explicit TColorSelector(QWidget *parent = nullptr);
    ~TColorSelector() override;

    // 0..6 rows; other counts are refused.
    bool SetCount(int count);
    int GetCount() const noexcept { return m_count; }
    // Base colour of row 0..5 (others refused); the pick returns to the first cell.
    bool SetColor(TColor color, int row);
    TColor BaseColor(int row) const { return m_colors.at(row); }
    // 0 tone .. 4 warm; no redraw.
    void SetMIndicator(int variation);
    int Variation() const noexcept { return m_variation; }

    TColor GetSelectedColor() const noexcept { return m_selected; }
    QPoint PickedPoint() const noexcept { return m_picked; }
    // The framed cell (inclusive pixels); empty before the first drawing.
    QRect Frame() const noexcept { return m_frame; }

    // Redraws the grid and frames the picked cell, whose colour becomes the selected one;
    // nothing when the pick lies outside the rows.
    void DrawColorPicker();
    // Frames the first cell of row 0, over every variation, closest to `color` and
    // shows that variation, which it returns. The pick and the selected colour stay.
    int SetToNearestColor(TColor color);
    static double GetDeltaE(TColor a, TColor b);

    // The grid as last drawn.
    const QImage &Picture() const noexcept { return m_picture; }

    QSize sizeHint() const override { return {300, 300}; }

signals:
    void changed();
    void endChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void GenerateMap();
    void pick(QPoint p);

    std::array<TColor, kMaxRows> m_colors{};
    int m_count = 0;
    int m_variation = Tone;
    QPoint m_picked{5, 5};
    TColor m_selected{};
    bool m_hasSelected = false;
    QRect m_frame;
    bool m_dragging = false;
    QImage m_picture;
};

namespace ColorSelectorMath {

// The colour of cell `column` (0..18) in a row of `base` under `variation`.
TColor CellColor(TColor base, int variation, int column);
// The cell (column, row) under a point, or (-1, -1) outside a grid of `rows` rows.
QPoint CellAt(QPoint p, int rows);
// The cell's pixels, inclusive.
QRect CellRect(int column, int row);

struct Scene
{
    std::array<TColor, TColorSelector::kMaxRows> colors{};
    int rows = 0;
    int variation = 0;
    bool hasSelected = false;
    TColor selected{};
    QRect frame; // inclusive; none when empty
    QRgb face = 0xFFF0F0F0;
};
QImage Render(const Scene &scene);

} // namespace ColorSelectorMath
