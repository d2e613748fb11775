/*
 * Draws and commits a rectangular marquee whose corners are kept in picture pixels. MouseDown sets
 * a start corner, plus an end corner a fixed width and height away in fixed-size mode. MouseMove
 * then moves either the end corner or the whole fixed-size rectangle. MouseUp clips the normalised
 * rectangle to the picture and passes it to the base class's undoable commit. Around every corner
 * change, updateMarquee invalidates only the outline's edges, so the old outline is erased and
 * AfterPaint draws the new one while m_dragging is set.
 */
#include "RectSelectionTool.h"

#include "Exception.h"
#include "ImageViewer.h"
#include "ToolCursors.h"
#include "frmToolToolBars.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>

namespace {

// Fails loudly instead of accepting toInt's 0, so a size edit holding text such as "12px" stops
// the press before any corner is set.
int strToInt(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

} // namespace

// The delegating constructor picks the rectangle bar and the three rectangle cursors; the key M is
// then set as the shortcut.
TRectSelectionTool::TRectSelectionTool(TPictureHost &host, TfrmToolToolBars &toolBars)
    : TRectSelectionTool(host, toolBars.tbRectSelection, ToolCursors::crRectSelection,
                         ToolCursors::crRectSelectionAdd, ToolCursors::crRectSelectionSubtract)
{
    SetShortCut(QKeyCombination(Qt::Key_M));
}

TRectSelectionTool::TRectSelectionTool(TPictureHost &host, TMarqueeToolBar &toolBar, int cursor, int addCursor,
                                       int subtractCursor)
    : TSelectionTool(host, toolBar, cursor, addCursor, subtractCursor)
{
}

TRectSelectionTool::~TRectSelectionTool() = default;

TMarqueeToolBar &TRectSelectionTool::marqueeBar() const noexcept
{
    // Valid because both constructors take the bar as a TMarqueeToolBar, and the base keeps that
    // same object.
    return static_cast<TMarqueeToolBar &>(ToolBar());
}

void TRectSelectionTool::BindToolbar()
{
    TSelectionTool::BindToolbar();
    TMarqueeToolBar &bar = marqueeBar();
    bar.cbSelectionStyle->setCurrentIndex(0);
    bar.edtWidth->setText(QStringLiteral("64"));
    bar.edtHeight->setText(QStringLiteral("64"));
    // The combo box is the context object, so Qt also drops the connection if the box is destroyed
    // before the tool.
    KeepConnection(QObject::connect(bar.cbSelectionStyle, &QComboBox::currentIndexChanged, bar.cbSelectionStyle,
                                    [this] { SelectionStyleChange(); }));
    // Called directly because the reset above ran before the connection existed, and emits nothing
    // when the index was already 0. The edits are enabled or disabled to match here.
    SelectionStyleChange();
}

void TRectSelectionTool::SelectionStyleChange()
{
    FFixedSize = marqueeBar().cbSelectionStyle->currentIndex() != 0;
    EnableFixedSizeEdits(FFixedSize);
}

void TRectSelectionTool::ReadFixedSize()
{
    const TMarqueeToolBar &bar = marqueeBar();
    // Both values are parsed before either is stored, so a bad height also leaves the previous
    // width in place.
    const int width = strToInt(bar.edtWidth->text());
    const int height = strToInt(bar.edtHeight->text());
    FFixedWidth = width;
    FFixedHeight = height;
}

void TRectSelectionTool::EnableFixedSizeEdits(bool enable)
{
    const TMarqueeToolBar &bar = marqueeBar();
    bar.lblWidth->setEnabled(enable);
    bar.edtWidth->setEnabled(enable);
    bar.lblHeight->setEnabled(enable);
    bar.edtHeight->setEnabled(enable);
}

void TRectSelectionTool::Deactivate()
{
    // Invalidating the outline lets the next paint, with m_dragging now false, erase it; the
    // unfinished marquee is not committed.
    if (m_dragging) {
        m_dragging = false;
        updateMarquee();
    }
    TSelectionTool::Deactivate();
}

TRectSelectionTool::TPictureRect TRectSelectionTool::marquee() const noexcept
{
    // Normalises the corners: start (10, 5) and end (3, 8) give left 3, top 5, right 10, bottom 8.
    return {std::min(m_startX, m_endX), std::min(m_startY, m_endY), std::max(m_startX, m_endX),
            std::max(m_startY, m_endY)};
}

QRect TRectSelectionTool::clientMarquee() const
{
    const TPictureRect r = marquee();
    const QPoint topLeft = ImageToClient(r.left, r.top);
    const QPoint bottomRight = ImageToClient(r.right, r.bottom);
    // Zoomed out, a narrow marquee can map both corners to the same client column or row; it then
    // covers no client pixel and is reported as a null rect.
    if (bottomRight.x() <= topLeft.x() || bottomRight.y() <= topLeft.y())
        return QRect();
    // The exclusive picture corner becomes an inclusive client one. Where ImageToClient leaves
    // points unchanged, picture 0..4 gives QRect (0,0)-(3,3), four pixels wide.
    return QRect(topLeft, bottomRight - QPoint(1, 1));
}

void TRectSelectionTool::updateMarquee()
{
    const QRect rect = clientMarquee();
    if (!rect.isNull())
        Viewer().update(OutlineRegion(rect));
}

void TRectSelectionTool::MouseDown(Qt::MouseButton button, TShiftState, int x, int y)
{
    if (button != Qt::LeftButton)
        return;
    if (FFixedSize)
        ReadFixedSize();
    // A press while a marquee is still shown erases the old outline before the corners are
    // replaced.
    if (m_dragging)
        updateMarquee();
    // Corners are kept in picture pixels, so the committed shape is what was pressed
    // and, for a fixed size, exactly FixedWidth x FixedHeight at every zoom.
    const QPoint start = ClientToImage(x, y);
    m_startX = start.x();
    m_startY = start.y();
    // With 64 x 64, a press at picture (100, 50) gives the marquee (100, 50)-(164, 114), right and
    // bottom exclusive.
    m_endX = FFixedSize ? m_startX + FFixedWidth : m_startX;
    m_endY = FFixedSize ? m_startY + FFixedHeight : m_startY;
    m_dragging = true;
    updateMarquee();
}

void TRectSelectionTool::MouseMove(TShiftState, int x, int y)
{
    // Runs before the drag check, so the cursor follows combine-mode changes even while no marquee
    // is dragged.
    UpdateCursor();
    if (!m_dragging)
        return;
    updateMarquee();
    const QPoint p = ClientToImage(x, y);
    if (FFixedSize) {
        // The marquee follows with its top-left corner and keeps its size.
        const qint64 width = m_endX - m_startX, height = m_endY - m_startY;
        m_startX = p.x();
        m_startY = p.y();
        m_endX = m_startX + width;
        m_endY = m_startY + height;
    } else {
        m_endX = p.x();
        m_endY = p.y();
    }
    updateMarquee();
}

void TRectSelectionTool::MouseUp(Qt::MouseButton button, TShiftState, int, int)
{
    if (button != Qt::LeftButton || !m_dragging)
        return;
    // Invalidated while m_dragging is still true and then cleared, so the paint that follows no
    // longer draws the outline.
    updateMarquee();
    m_dragging = false;
    // A click, or a drag beside the picture, gives an empty shape: the commit then
    // marks nothing.
    CommitSelectionWithUndo(ShapeRegion(marquee(), Viewer().pictureRect()));
}

void TRectSelectionTool::AfterPaint(QPainter *canvas)
{
    if (!m_dragging || !canvas)
        return;
    const QRect rect = clientMarquee();
    if (rect.isNull())
        return;
    DrawFeedback(*canvas, [this, rect](QPainter &p) { DrawShape(p, rect); });
}

void TRectSelectionTool::DrawShape(QPainter &canvas, const QRect &rect)
{
    // QPainter's outline of a QRect runs one pixel past its right and bottom.
    canvas.drawRect(rect.adjusted(0, 0, -1, -1));
}

QRegion TRectSelectionTool::ShapeRegion(const TPictureRect &rect, const QRect &picture) const
{
    // The corners are clamped in 64 bits to the picture's exclusive bounds. The clamped values lie
    // inside the picture, so the int casts below keep them. On a 100 x 100 picture at (0, 0), the
    // marquee (-10, -10)-(20, 20) becomes the region (0, 0, 20, 20).
    const qint64 left = std::max<qint64>(rect.left, picture.left());
    const qint64 top = std::max<qint64>(rect.top, picture.top());
    const qint64 right = std::min<qint64>(rect.right, qint64(picture.right()) + 1);
    const qint64 bottom = std::min<qint64>(rect.bottom, qint64(picture.bottom()) + 1);
    if (right <= left || bottom <= top)
        return QRegion();
    return QRegion(int(left), int(top), int(right - left), int(bottom - top));
}

QRegion TRectSelectionTool::OutlineRegion(const QRect &rect) const
{
    // The four edges only: the inside of a large marquee need not be painted again.
    QRegion edges;
    edges += QRect(rect.left(), rect.top(), rect.width(), 1);
    edges += QRect(rect.left(), rect.bottom(), rect.width(), 1);
    edges += QRect(rect.left(), rect.top(), 1, rect.height());
    edges += QRect(rect.right(), rect.top(), 1, rect.height());
    QRegion grown;
    // Every strip is grown by one pixel on each side. A 100 x 50 marquee therefore repaints four
    // strips three pixels thick rather than the 5000 pixels it encloses.
    for (const QRect &r : edges)
        grown += r.adjusted(-1, -1, 1, 1);
    return grown;
}
