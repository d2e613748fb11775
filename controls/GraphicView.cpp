/*
 * GraphicViewMath holds the pure layout and painting. Step gives the cell size of a style,
 * LayoutFor the content size, columns and scroll bars, ItemRect and IndexAt map between items and
 * content coordinates, and Render paints the visible part into an image. TGraphicView calls
 * relayout whenever the style, border, size or items change; it stores the content size, column
 * count and shown size, gives each item its rectangle and sets the scroll bars. Painting renders
 * at the bars' offset, and mouse handling selects items or starts a colour drag.
 */
#include "GraphicView.h"

#include "ColorDrag.h"
#include "DragColorObject.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <limits>

namespace GraphicViewMath {

// Cell size in pixels: thumbnails are square cells of 32 or 64, large-list rows are 33, and text
// and small-list rows are 19.
int Step(TDisplayStyle style)
{
    switch (style) {
    case dsSmallThumbnails: return 32;
    case dsLargeThumbnails: return 64;
    case dsLargeList: return 33;
    default: return 19;
    }
}

bool IsThumbnails(TDisplayStyle style)
{
    return style == dsSmallThumbnails || style == dsLargeThumbnails;
}

namespace {

int columnsFor(TDisplayStyle style, int width)
{
    // Thumbnails fill as many whole columns as fit, at least one: a width of 130 with small
    // thumbnails gives 4. Lists have one column.
    return IsThumbnails(style) ? std::max(1, width / Step(style)) : 1;
}

int heightFor(TDisplayStyle style, qsizetype n, int width)
{
    const int columns = columnsFor(style, width);
    // Rounds up: 10 items in 4 columns make 3 rows, 96 pixels at step 32. Capped at the int
    // maximum.
    const qsizetype rows = (n + columns - 1) / columns;
    return int(std::min<qsizetype>(rows * Step(style), std::numeric_limits<int>::max()));
}

} // namespace

// First assumes no vertical bar. If the content is then taller than the client, it narrows by the
// bar and computes again, since fewer columns can mean more rows. Example: client 130x60, 10 small
// thumbnails, bar 16: width 130 gives 4 columns and 96 pixels, which is more than 60, so the width
// becomes 114, with 3 columns, 4 rows and 128 pixels. This gives a vertical bar but no horizontal
// one.
Layout LayoutFor(TDisplayStyle style, qsizetype n, QSize client, int widestCaption, int barExtent)
{
    Layout out;
    // At least one thumbnail cell wide, so a narrow client scrolls to the whole cell.
    int width = std::max({client.width(), widestCaption, IsThumbnails(style) ? Step(style) : 0});
    int height = heightFor(style, n, width);
    if (client.height() < height) {
        width -= barExtent;
        height = heightFor(style, n, width);
    }
    out.content = QSize(std::max(width, 0), height);
    out.columns = columnsFor(style, width);
    out.horizontalBar = width > client.width();
    // The room for the content shrinks by the horizontal bar when there is one.
    out.verticalBar = height > client.height() - (out.horizontalBar ? barExtent : 0);
    return out;
}

// Column is i % columns and row is i / columns: i = 5 with 3 columns and step 32 gives (64, 32,
// 32, 32). List rows span the content width.
QRect ItemRect(TDisplayStyle style, qsizetype i, int columns, int contentWidth)
{
    const int step = Step(style);
    if (IsThumbnails(style))
        return {int(i % columns) * step, int(i / columns) * step, step, step};
    return {0, int(i) * step, contentWidth, step};
}

qsizetype IndexAt(TDisplayStyle style, qsizetype n, int columns, int contentWidth, QPoint p)
{
    // Negative points are rejected first, because integer division rounds toward zero and -5 / 32
    // would land in column 0.
    if (p.x() < 0 || p.y() < 0)
        return -1;
    const int step = Step(style);
    qsizetype i = -1;
    if (IsThumbnails(style)) {
        if (p.x() / step >= columns)
            return -1;
        i = qsizetype(p.y() / step) * columns + p.x() / step;
    } else {
        if (p.x() >= contentWidth)
            return -1;
        i = p.y() / step;
    }
    // Points past the last item, in a partly filled last row or below it, answer -1.
    return i < n ? i : -1;
}

QImage Render(const TGraphicItems &items, TDisplayStyle style, int columns, int contentWidth, const QRect &visible,
              const QPalette &palette, const QFont &font)
{
    // At least 1x1, filled with the button colour, so that room without items shows the
    // background.
    QImage image(visible.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(palette.color(QPalette::Button));
    const qsizetype n = items.Count();
    if (n == 0 || visible.isEmpty())
        return image;
    const int step = Step(style);
    const qsizetype perRow = IsThumbnails(style) ? columns : 1;
    // Only the rows that meet the visible rectangle are drawn: top 40, bottom 99, step 32 and 3
    // per row give items 3 up to but not including 12, clamped to n.
    const qsizetype first = std::clamp<qsizetype>(qsizetype(std::max(visible.top(), 0) / step) * perRow, 0, n);
    const qsizetype last = std::clamp<qsizetype>(qsizetype(visible.bottom() / step + 1) * perRow, 0, n);

    QPainter p(&image);
    p.setFont(font);
    // Item rectangles are in content coordinates; the shift maps the visible part onto the image's
    // origin.
    p.translate(-visible.topLeft());
    const QFontMetrics fm(font);
    for (qsizetype i = first; i < last; ++i) {
        const TGraphicItem &item = items.GetItem(i);
        const QRect r = ItemRect(style, i, columns, contentWidth);
        const bool selected = item.Selected();
        p.fillRect(r, palette.color(selected ? QPalette::Highlight : QPalette::Button));
        p.setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::WindowText));
        const int x = r.left(), y = r.top();
        auto caption = [&](int cx, int cy) { p.drawText(cx, cy + fm.ascent(), item.Caption()); };
        auto picture = [&](const QRect &into) {
            if (!item.Bitmap().isNull())
                p.drawImage(into, item.Bitmap());
        };
        // The separator spans the whole content width, under each row.
        auto whiteLine = [&](int ly) { p.fillRect(QRect(0, ly, contentWidth, 1), Qt::white); };
        switch (style) {
        case dsText:
            whiteLine(y + 18);
            caption(5, y + 3);
            break;
        case dsSmallThumbnails:
        case dsLargeThumbnails:
            // Black lines along each cell's right and bottom edges form the grid. The picture is
            // inset by 2 and scaled to step - 5.
            p.fillRect(QRect(x, y + step - 1, step, 1), Qt::black);
            p.fillRect(QRect(x + step - 1, y, 1, step), Qt::black);
            picture(QRect(x + 2, y + 2, step - 5, step - 5));
            break;
        case dsSmallList:
            whiteLine(y + 18);
            picture(QRect(2, y + 1, 16, 16));
            caption(22, y + 3);
            break;
        case dsLargeList:
            whiteLine(y + 32);
            picture(QRect(2, y + 1, 30, 30));
            caption(36, y + 7);
            break;
        }
    }
    return image;
}

} // namespace GraphicViewMath

using namespace GraphicViewMath;

TGraphicView::TGraphicView(QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_items(this)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    horizontalScrollBar()->setFocusPolicy(Qt::NoFocus);
    verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    // By default a drag runs through ExecColorDrag; SetDragRunner replaces it.
    m_dragRunner = [this](TDragColorObject *payload) { ExecColorDrag(this, payload); };
    resize(121, 97);
    // Sets the scroll ranges before the first showing.
    relayout();
}

TGraphicView::~TGraphicView() = default;

void TGraphicView::SetStyle(int style)
{
    // Out-of-range numbers become the nearest style.
    const auto s = static_cast<TDisplayStyle>(std::clamp(style, int(dsText), int(dsLargeList)));
    if (s == m_style)
        return;
    m_style = s;
    relayout();
    viewport()->update();
}

void TGraphicView::SetBorderStyle(bool single)
{
    if (single == m_borderStyle)
        return;
    m_borderStyle = single;
    // The frame style changes frameWidth, which clientSize depends on, hence the relayout.
    setFrameStyle(single ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
    relayout();
}

void TGraphicView::SetBorderWidth(int width)
{
    width = std::max(0, width);
    if (width == m_borderWidth)
        return;
    m_borderWidth = width;
    setViewportMargins(width, width, width, width);
    relayout();
}

QSize TGraphicView::clientSize() const
{
    // Taken from the widget's size rather than the viewport's, so it includes the room scroll bars
    // may take; LayoutFor decides the bars itself.
    const int inset = 2 * (frameWidth() + m_borderWidth);
    return QSize(width() - inset, height() - inset).expandedTo(QSize(0, 0));
}

int TGraphicView::widestCaption()
{
    // Answers the cached width unless the collection flagged a caption change.
    if (m_items.CaptionsChanged()) {
        const QFontMetrics fm(font());
        int widest = 0;
        // Only captions set since their last measuring are measured again: a long
        // list that grows by one item does not measure all of them each time.
        for (qsizetype i = 0; i < m_items.Count(); ++i) {
            const TGraphicItem &item = m_items.GetItem(i);
            if (item.CaptionWidth() < 0)
                item.SetCaptionWidth(fm.horizontalAdvance(item.Caption()));
            widest = std::max(widest, item.CaptionWidth());
        }
        m_widestCaption = widest;
        m_items.CaptionsMeasured();
    }
    return m_widestCaption;
}

void TGraphicView::relayout()
{
    const QSize client = clientSize();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const Layout layout = LayoutFor(m_style, m_items.Count(), client, widestCaption(), bar);
    m_content = layout.content;
    m_columns = layout.columns;
    for (qsizetype i = 0; i < m_items.Count(); ++i)
        m_items.GetItem(i).SetRect(ItemRect(m_style, i, m_columns, m_content.width()));

    // Bars are forced on or off to match the layout's decision, so that they agree with the ranges
    // set below.
    setHorizontalScrollBarPolicy(layout.horizontalBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(layout.verticalBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const int shownWidth = client.width() - (layout.verticalBar ? bar : 0);
    const int shownHeight = client.height() - (layout.horizontalBar ? bar : 0);
    m_shown = QSize(std::max(0, shownWidth), std::max(0, shownHeight));
    // Range is content minus shown size: content 128 high with 60 shown scrolls 0 to 68.
    horizontalScrollBar()->setRange(0, layout.horizontalBar ? std::max(0, m_content.width() - shownWidth) : 0);
    horizontalScrollBar()->setPageStep(std::max(1, shownWidth));
    verticalScrollBar()->setRange(0, layout.verticalBar ? std::max(0, m_content.height() - shownHeight) : 0);
    verticalScrollBar()->setPageStep(std::max(1, shownHeight));
    // One arrow step scrolls one row or cell.
    verticalScrollBar()->setSingleStep(Step(m_style));
}

void TGraphicView::ItemsChanged()
{
    relayout();
    viewport()->update();
}

QPoint TGraphicView::ScrollOffset() const
{
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

QImage TGraphicView::Render() const
{
    // The visible rectangle is the scroll offset plus the shown size.
    return GraphicViewMath::Render(m_items, m_style, m_columns, m_content.width(),
                                   QRect(ScrollOffset(), m_shown), palette(), font());
}

void TGraphicView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.drawImage(0, 0, Render());
}

void TGraphicView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

// Repaints the whole viewport; Render reads the new offset from the bars.
void TGraphicView::scrollContentsBy(int, int)
{
    viewport()->update();
}

TGraphicItem *TGraphicView::GetSelected() const
{
    return GetNextSelectedItem(nullptr);
}

TGraphicItem *TGraphicView::GetNextSelectedItem(const TGraphicItem *item) const
{
    // An item that is not in the collection gives IndexOf -1, so the search starts at the first
    // item.
    const qsizetype from = item ? m_items.IndexOf(item) + 1 : 0;
    for (qsizetype i = std::max<qsizetype>(from, 0); i < m_items.Count(); ++i) {
        if (m_items.GetItem(i).Selected())
            return &m_items.GetItem(i);
    }
    return nullptr;
}

void TGraphicView::SetSelected(TGraphicItem *item)
{
    // Nothing to do only when the item already is the whole selection: a plain click on
    // the first of several selected items still reduces the selection to it.
    TGraphicItem *first = GetSelected();
    if (first == item && (!item || !GetNextSelectedItem(item)))
        return;
    ClearSelection();
    if (item)
        item->SetSelected(true);
    viewport()->update();
}

void TGraphicView::ClearSelection()
{
    for (qsizetype i = 0; i < m_items.Count(); ++i)
        m_items.GetItem(i).SetSelected(false);
}

TGraphicItem *TGraphicView::GetItemAt(int x, int y) const
{
    // Viewport point plus scroll offset gives content coordinates.
    const qsizetype i = IndexAt(m_style, m_items.Count(), m_columns, m_content.width(), QPoint(x, y) + ScrollOffset());
    return i < 0 ? nullptr : &m_items.GetItem(i);
}

void TGraphicView::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    TGraphicItem *item = GetItemAt(p.x(), p.y());
    // The right button selects the item under the pointer, or clears the selection over empty
    // space, and does nothing more.
    if (event->button() == Qt::RightButton) {
        SetSelected(item);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_pressPoint = p;
    m_dragStarted = false;
    // Without multi-select or Ctrl, the click makes a single selection. Ctrl-click toggles one
    // item; Ctrl-click on empty space changes nothing.
    if (!m_multiSelect || !(event->modifiers() & Qt::ControlModifier)) {
        SetSelected(item);
    } else if (item) {
        item->SetSelected(!item->Selected());
        viewport()->update();
    }
}

void TGraphicView::mouseMoveEvent(QMouseEvent *event)
{
    if ((event->buttons() & Qt::LeftButton) && !m_dragStarted) {
        const QPoint p = event->position().toPoint();
        // Within the threshold, or in manual mode, dragging moves the selection to the item under
        // the pointer. Past it in automatic mode, one drag starts, with no payload when no handler
        // is set; m_dragStarted prevents another until the next press.
        if (!IsBeyondDragThreshold(m_pressPoint, p) || m_dragMode != dmAutomatic) {
            SetSelected(GetItemAt(p.x(), p.y()));
        } else {
            m_dragStarted = true;
            StartColorDrag(m_onStartDrag ? m_onStartDrag(*this) : nullptr, m_dragRunner);
        }
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void TGraphicView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Only a left double click is reported.
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}
