#pragma once

#include "SelectionTool.h"

class QRect;
class TfrmToolToolBars;
struct TMarqueeToolBar;

// Marks a rectangle dragged with the left button, or a rectangle of a fixed size in
// picture pixels whose top-left corner follows the mouse ("Fixed Size" on its bar).
class TRectSelectionTool : public TSelectionTool
{
public:
    TRectSelectionTool(TPictureHost &host, TfrmToolToolBars &toolBars);
    ~TRectSelectionTool() override;

    // The style box to "Normal", the size edits to "64"; the mode buttons and the
    // style box connected.
    void BindToolbar() override;
    // A marquee being dragged is dropped.
    void Deactivate() override;
    void MouseDown(Qt::MouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(Qt::MouseButton button, TShiftState shift, int x, int y) override;
    void AfterPaint(QPainter *canvas) override;

    // FixedSize := the style box shows "Fixed Size"; the size edits follow.
    virtual void SelectionStyleChange();
    // FixedWidth and FixedHeight from the edits; a text that is not an integer raises
    // Exception "'<text>' is not a valid integer value".
    virtual void ReadFixedSize();
    virtual void EnableFixedSizeEdits(bool enable);
    // Draws the marquee outline `rect` (client pixels, inclusive).
    virtual void DrawShape(QPainter &canvas, const QRect &rect);

    bool FixedSize() const noexcept { return FFixedSize; }
    int FixedWidth() const noexcept { return FFixedWidth; }
    int FixedHeight() const noexcept { return FFixedHeight; }
    // Whether a marquee is being dragged.
    bool isDragging() const noexcept { return m_dragging; }

protected:
    TRectSelectionTool(TPictureHost &host, TMarqueeToolBar &toolBar, int cursor, int addCursor, int subtractCursor);

    // The marquee's corners in picture pixels, right and bottom exclusive, normalised.
    struct TPictureRect
    {
        qint64 left = 0;
        qint64 top = 0;
        qint64 right = 0;
        qint64 bottom = 0;
        bool isEmpty() const noexcept { return right <= left || bottom <= top; }
    };
    // The shape inscribed in `rect`, clipped to `picture`.
    virtual QRegion ShapeRegion(const TPictureRect &rect, const QRect &picture) const;
    // What must be repainted when the outline of `rect` (client pixels) appears or goes.
    virtual QRegion OutlineRegion(const QRect &rect) const;

private:
    TMarqueeToolBar &marqueeBar() const noexcept;
    TPictureRect marquee() const noexcept;
    // The marquee in client pixels (inclusive), null when it covers no pixel.
    QRect clientMarquee() const;
    void updateMarquee();

    bool FFixedSize = false;
    int FFixedWidth = 64;
    int FFixedHeight = 64;
    bool m_dragging = false;
    // Start corner and current end corner, picture pixels.
    qint64 m_startX = 0;
    qint64 m_startY = 0;
    qint64 m_endX = 0;
    qint64 m_endY = 0;
};
