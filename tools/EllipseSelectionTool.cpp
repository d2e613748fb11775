/*
 * Ellipse variant of the rectangle selection tool. The base class drives the drag, and this class
 * supplies how the shape is drawn in client pixels, which picture pixels it covers, and the area
 * repainted around its outline. EllipseRegion converts bounds into a region row by row, only
 * inside a clip, merging consecutive identical rows into one rectangle.
 */
#include "EllipseSelectionTool.h"

#include "Regions.h"
#include "ToolCursors.h"
#include "frmToolToolBars.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

TEllipseSelectionTool::TEllipseSelectionTool(TPictureHost &host, TfrmToolToolBars &toolBars)
    : TRectSelectionTool(host, toolBars.tbEllipseSelection, ToolCursors::crEllipseSelection,
                         ToolCursors::crEllipseSelectionAdd, ToolCursors::crEllipseSelectionSubtract)
{
    SetShortCut(QKeyCombination(Qt::Key_E));
}

TEllipseSelectionTool::~TEllipseSelectionTool() = default;

void TEllipseSelectionTool::DrawShape(QPainter &canvas, const QRect &rect)
{
    // The rectangle is shrunk by one on the right and bottom so the drawn outline stays within the
    // rectangle's pixels.
    canvas.drawEllipse(rect.adjusted(0, 0, -1, -1));
}

QRegion TEllipseSelectionTool::ShapeRegion(const TPictureRect &rect, const QRect &picture) const
{
    return EllipseRegion(rect.left, rect.top, rect.right, rect.bottom, picture);
}

QRegion TEllipseSelectionTool::OutlineRegion(const QRect &rect) const
{
    // The repaint area is grown by two pixels on each side so that it covers the drawn outline's
    // edge.
    return QRegion(rect.adjusted(-2, -2, 2, 2));
}

QRegion TEllipseSelectionTool::EllipseRegion(qint64 left, qint64 top, qint64 right, qint64 bottom,
                                             const QRect &clip)
{
    // Inverted or empty bounds give an empty region; this also keeps rx and ry above zero for the
    // division below.
    if (right <= left || bottom <= top || clip.isEmpty())
        return QRegion();
    const double cx = (double(left) + double(right)) / 2, cy = (double(top) + double(bottom)) / 2;
    // Example: left 0, right 4 gives cx = 2, rx = 2.
    const double rx = (double(right) - double(left)) / 2, ry = (double(bottom) - double(top)) / 2;
    const qint64 rowFirst = std::max<qint64>(top, clip.top());
    const qint64 rowEnd = std::min<qint64>(bottom, qint64(clip.bottom()) + 1);
    const qint64 clipLeft = clip.left(), clipRight = qint64(clip.right()) + 1;

    // One span per row; rows with the same span as the row above join it, which keeps
    // the list in Qt's banded form.
    std::vector<QRect> bands;
    for (qint64 y = rowFirst; y < rowEnd; ++y) {
        // dy is measured at the pixel centre. With top 0 and bottom 4, row 0 gives dy = -0.75, q =
        // 0.4375 and dx ≈ 1.32.
        const double dy = (double(y) + 0.5 - cy) / ry;
        const double q = 1 - dy * dy;
        if (q < 0)
            continue;
        const double dx = rx * std::sqrt(q);
        // Pixel px counts when its centre px + 0.5 lies within cx ± dx. In the example this gives
        // span [1, 3), so pixels 1 and 2.
        const qint64 spanLeft = std::max<qint64>(qint64(std::ceil(cx - dx - 0.5)), clipLeft);
        const qint64 spanRight = std::min<qint64>(qint64(std::floor(cx + dx - 0.5)) + 1, clipRight);
        // The row is dropped when its chord holds no pixel centre or lies wholly outside the clip.
        if (spanRight <= spanLeft)
            continue;
        const QRect row(int(spanLeft), int(y), int(spanRight - spanLeft), 1);
        // A row joins the band above only when it is directly below it and has the same left and
        // right edges.
        if (!bands.empty() && bands.back().bottom() + 1 == row.top() && bands.back().left() == row.left()
            && bands.back().right() == row.right())
            bands.back().setBottom(row.top());
        else
            bands.push_back(row);
    }
    return tw::regionFromRects(std::span<const QRect>(bands));
}
