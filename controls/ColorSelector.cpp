/*
 * Builds the shade grid: each row starts from a base colour adjusted by the current variation, and
 * its 19 cells scale that colour's saturation from a nineteenth up to the full amount.
 * ColorSelectorMath computes cell colours and geometry and renders a Scene, a snapshot of the
 * widget's fields that GenerateMap fills and turns into the stored picture. Mouse picks go through
 * DrawColorPicker, which sets the selected colour and frame and then regenerates the picture;
 * SetToNearestColor picks a variation and frame and regenerates the same way. The paint handler
 * only copies the stored picture.
 */
#include "ColorSelector.h"

#include "ColorManager.h"
#include "ImageInverting.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include <cmath>

namespace ColorSelectorMath {

TColor CellColor(TColor base, int variation, int column)
{
    int r = base.red(), g = base.green(), b = base.blue();
    // Shade halves every channel, Tint halves each channel's distance to white, and Cold and Warm
    // do that to blue or red alone; Tone and unknown values leave the base unchanged.
    switch (variation) {
    case TColorSelector::Shade: r /= 2; g /= 2; b /= 2; break;
    case TColorSelector::Tint: r = (r + 255) / 2; g = (g + 255) / 2; b = (b + 255) / 2; break;
    case TColorSelector::Cold: b = (b + 255) / 2; break;
    case TColorSelector::Warm: r = (r + 255) / 2; break;
    default: break;
    }
    int h = 0, s = 0, v = 0;
    TColorManager::RGBtoHSV(r, g, b, h, s, v);
    // With a base saturation of 60, integer division gives cell 0 a saturation of 3 and cell 18 a
    // saturation of 60.
    TColorManager::HSVtoRGB(h, (column + 1) * s / TColorSelector::kColumns, v, r, g, b);
    return TColor::fromRgb(r, g, b);
}

QPoint CellAt(QPoint p, int rows)
{
    // Points on or past the grid's right or bottom edge fall outside, and so do rows at or past
    // `rows`, even inside the image.
    if (p.x() < 0 || p.y() < 0 || p.x() >= TColorSelector::kColumns * TColorSelector::kCellWidth
        || p.y() >= rows * TColorSelector::kCellHeight)
        return {-1, -1};
    // For example, (30, 45) lies in column 2, row 2.
    return {p.x() / TColorSelector::kCellWidth, p.y() / TColorSelector::kCellHeight};
}

QRect CellRect(int column, int row)
{
    return {column * TColorSelector::kCellWidth, row * TColorSelector::kCellHeight, TColorSelector::kCellWidth,
            TColorSelector::kCellHeight};
}

QImage Render(const Scene &scene)
{
    // The picture is a fixed 300 x 300, whatever the widget size; cells are filled directly on
    // scanlines.
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(scene.face);
    for (int i = 0; i < scene.rows; ++i) {
        for (int j = 0; j < TColorSelector::kColumns; ++j) {
            const QRgb c = CellColor(scene.colors[i], scene.variation, j).toQRgb();
            const QRect cell = CellRect(j, i);
            for (int y = cell.top(); y <= cell.bottom(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
                std::fill(line + cell.left(), line + cell.right() + 1, c);
            }
        }
    }
    if (scene.hasSelected) {
        QPainter p(&image);
        p.fillRect(QRect(TColorSelector::kSwatchLeft, 0, TColorSelector::kCellWidth, TColorSelector::kCellHeight),
                   QColor::fromRgb(scene.selected.toQRgb()));
    }
    // The frame runs along the cell's right and bottom neighbours' first pixels.
    if (!scene.frame.isEmpty())
        NotXorFrame(image, scene.frame, image.rect());
    return image;
}

} // namespace ColorSelectorMath

using namespace ColorSelectorMath;

TColorSelector::TColorSelector(QWidget *parent)
    : QWidget(parent)
{
    resize(300, 300);
    GenerateMap();
}

TColorSelector::~TColorSelector() = default;

bool TColorSelector::SetCount(int count)
{
    // A refused count leaves the old one in place; the picture changes only at the next redraw.
    if (count < 0 || count > kMaxRows)
        return false;
    m_count = count;
    return true;
}

bool TColorSelector::SetColor(TColor color, int row)
{
    if (row < 0 || row >= kMaxRows)
        return false;
    m_colors[row] = color;
    // The pick goes to (1, 1), inside the first cell of row 0.
    m_picked = QPoint(1, 1);
    return true;
}

void TColorSelector::SetMIndicator(int variation)
{
    m_variation = variation;
}

void TColorSelector::GenerateMap()
{
    Scene scene;
    scene.colors = m_colors;
    scene.rows = m_count;
    scene.variation = m_variation;
    scene.hasSelected = m_hasSelected;
    scene.selected = m_selected;
    scene.frame = m_frame;
    scene.face = palette().color(QPalette::Button).rgb();
    m_picture = Render(scene);
    update();
}

void TColorSelector::DrawColorPicker()
{
    const QPoint cell = CellAt(m_picked, m_count);
    if (cell.x() < 0)
        return;
    // Every pick selects the cell it frames, also on the cell's first column or row.
    m_selected = CellColor(m_colors[cell.y()], m_variation, cell.x());
    m_hasSelected = true;
    const QRect r = CellRect(cell.x(), cell.y());
    // The frame is one pixel wider and taller than the cell, so its right and bottom edges run on
    // the neighbours' first pixels: cell (0, 0) gets the frame (0, 0)-(13, 20).
    m_frame = QRect(r.topLeft(), r.bottomRight() + QPoint(1, 1));
    GenerateMap();
}

int TColorSelector::SetToNearestColor(TColor color)
{
    int bestVariation = 0;
    int bestColumn = 0;
    // This starts above any distance between two RGB colours (at most about 441.7), so the first
    // cell compared always becomes the first best.
    double best = 1000.0;
    // Only row 0's base colour is searched; the strict comparison means ties keep the earliest
    // variation and column.
    for (int i = Tone; i <= Warm; ++i) {
        for (int j = 0; j < kColumns; ++j) {
            const double d = GetDeltaE(color, CellColor(m_colors[0], i, j));
            if (d < best) {
                best = d;
                bestVariation = i;
                bestColumn = j;
            }
        }
    }
    m_variation = bestVariation;
    const QRect r = CellRect(bestColumn, 0);
    m_frame = QRect(r.topLeft(), r.bottomRight() + QPoint(1, 1));
    GenerateMap();
    return bestVariation;
}

double TColorSelector::GetDeltaE(TColor a, TColor b)
{
    const double dr = a.red() - b.red();
    const double dg = a.green() - b.green();
    const double db = a.blue() - b.blue();
    // Plain Euclidean distance in RGB; black to white is about 441.7.
    return std::sqrt(dr * dr + dg * dg + db * db);
}

void TColorSelector::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture);
}

void TColorSelector::pick(QPoint p)
{
    m_picked = p;
    DrawColorPicker();
    emit changed();
}

void TColorSelector::mousePressEvent(QMouseEvent *event)
{
    // A press starts dragging, so moves keep picking. A pick outside the rows leaves the selection
    // and frame as they were but still emits changed.
    m_dragging = true;
    pick(event->position().toPoint());
    QWidget::mousePressEvent(event);
}

void TColorSelector::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        pick(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void TColorSelector::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    // endChanged is emitted on every release, also on one whose press did not land here.
    emit endChanged();
    QWidget::mouseReleaseEvent(event);
}
