#pragma once

#include "RectSelectionTool.h"

// Marks the ellipse inscribed in a dragged (or fixed-size) rectangle.
class TEllipseSelectionTool : public TRectSelectionTool
{
public:
    TEllipseSelectionTool(TPictureHost &host, TfrmToolToolBars &toolBars);
    ~TEllipseSelectionTool() override;

    void DrawShape(QPainter &canvas, const QRect &rect) override;

    // The pixels whose centres lie inside the ellipse inscribed in `bounds` (picture
    // pixels, right and bottom exclusive), built row by row inside `clip` only, so a
    // huge ellipse costs no more than the part of it that is kept.
    static QRegion EllipseRegion(qint64 left, qint64 top, qint64 right, qint64 bottom, const QRect &clip);

protected:
    QRegion ShapeRegion(const TPictureRect &rect, const QRect &picture) const override;
    QRegion OutlineRegion(const QRect &rect) const override;
};
