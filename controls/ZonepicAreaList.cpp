/*
 * Shows one row per item that has an area, with a button column, the channel name and a code box,
 * and handles clicks, in-place editing of the code, dragging codes out and drops. Repaint lays the
 * rows out in buffer coordinates, sets the scroll bar and marks the buffer stale; PaintBuffer
 * redraws only the rows in view, either when the buffer is stale or after scrolling, and
 * paintEvent copies that buffer into the client rectangle. Mouse positions are mapped to client
 * coordinates, then to buffer coordinates by adding the scroll position, and hit-tested against
 * each row's button and code rectangles. After anything that could rebuild the items, an item is
 * looked up again by its area id. Whether to drag, and whether a drop is taken, is decided by the
 * m_startDrag, m_dragRunner and m_dragOver callbacks.
 */
#include "ZonepicAreaList.h"

#include "ColorManager.h"
#include "DragColorObject.h"
#include "QORAreas.h"
#include "QORColorModel.h"
#include "RGBModel.h"
#include "StringTable.h"
#include "SwatchColor.h"

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>

#include <cmath>

namespace {

// Row layout, in buffer pixels relative to the row's top left.
constexpr int kButtonColumnWidth = 26;
// The name starts just right of the 26-pixel button column.
constexpr int kNameX = 31;
constexpr int kNameY = 10;
// The code box reaches 20 pixels left of codeRect; the 90-pixel codeRect plus these 20 gives 110,
// the editor's width.
constexpr int kCodeBoxExtraLeft = 20;
constexpr int kEditorWidth = 110;

// The program's own glyphs, 16 x 16 on transparent.
QImage makeGlyph(const std::function<void(QPainter &)> &draw)
{
    // Premultiplied ARGB filled with transparent, so that only the drawn shape covers the row
    // beneath.
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return image;
}

const QImage &eyeGlyph()
{
    // Built once, on first use, as a function-local static: an almond outline made of two
    // quadratic curves from (1, 8) to (15, 8), with an iris and a pupil at the centre.
    static const QImage glyph = makeGlyph([](QPainter &p) {
        QPainterPath eye;
        eye.moveTo(1, 8);
        eye.quadTo(8, 1, 15, 8);
        eye.quadTo(8, 15, 1, 8);
        p.setPen(QPen(Qt::black, 1.2));
        p.setBrush(Qt::white);
        p.drawPath(eye);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 64, 160));
        p.drawEllipse(QPointF(8, 8), 3, 3);
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(8, 8), 1.3, 1.3);
    });
    return glyph;
}

const QImage &brushGlyph()
{
    // A diagonal handle, a small grey ferrule and a red tip closed from two cubic curves.
    static const QImage glyph = makeGlyph([](QPainter &p) {
        p.setPen(QPen(QColor(128, 64, 0), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(14, 2), QPointF(8, 8));
        p.setPen(QPen(Qt::gray, 1));
        p.setBrush(QColor(192, 192, 192));
        p.drawRect(QRectF(6, 7, 3, 3));
        QPainterPath tip;
        tip.moveTo(7, 9);
        tip.cubicTo(4, 10, 5, 13, 1, 15);
        tip.cubicTo(5, 15, 8, 14, 8, 11);
        tip.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 0, 0));
        p.drawPath(tip);
    });
    return glyph;
}

// A one-pixel 3-D frame just inside `r` (inclusive): raised = light top and left,
// shadow bottom and right; sunken the other way round.
void frame3D(QPainter &p, const QRect &r, const QColor &topLeft, const QColor &bottomRight)
{
    // The bottom and right edges are drawn last, so the top-right and bottom-left corner pixels
    // take the bottomRight colour. For r = (10, 10, 20 x 20), the edges lie on y = 10, y = 29, x =
    // 10 and x = 29.
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
}

QColor qcolor(TColor color)
{
    return QColor::fromRgb(color.toQRgb());
}

} // namespace

const QImage &TZonepicAreaList::LockGlyph()
{
    // The shackle is the upper half of an arc (Qt angles are in sixteenths of a degree, so 180 *
    // 16 is a half turn) over a filled body with a keyhole dot.
    static const QImage glyph = makeGlyph([](QPainter &p) {
        p.setPen(QPen(Qt::black, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(4.5, 1.5, 7, 9), 0, 180 * 16);
        p.drawLine(QPointF(4.5, 6), QPointF(4.5, 8));
        p.drawLine(QPointF(11.5, 6), QPointF(11.5, 8));
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(224, 176, 0));
        p.drawRect(QRectF(2.5, 7.5, 11, 8));
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(8, 11), 1, 1);
    });
    return glyph;
}

TZonepicAreaList::TZonepicAreaList(QWidget *parent)
    : QFrame(parent)
    , m_items(this)
{
    // A sunken client edge, two pixels, as single-bordered controls have.
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAcceptDrops(true);
    resize(212, 97);

    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    m_scrollBar->setFocusPolicy(Qt::NoFocus);
    m_scrollBar->hide();
    // The editor sits at a fixed widget position, so scrolling would leave it over the wrong row;
    // it is cancelled instead.
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this] {
        if (IsEditing())
            CancelEdit();
        update();
    });
    // A buffer is ready before the first paint.
    BuildPaintBufferBmp();
}

TZonepicAreaList::~TZonepicAreaList()
{
    // The editor is a child and outlives this object's own members, so the filter is removed to
    // keep its last events from reaching a half-destroyed list.
    if (m_editor)
        m_editor->removeEventFilter(this);
}

void TZonepicAreaList::SetZonepicItems(const TZonepicItems &items)
{
    m_items.Assign(items);
}

QColor TZonepicAreaList::Color() const
{
    // An invalid colour stands for the palette's Base colour.
    return m_color.isValid() ? m_color : palette().color(QPalette::Base);
}

void TZonepicAreaList::SetColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    Repaint();
}

void TZonepicAreaList::SetBorderWidth(int width)
{
    width = std::max(0, width);
    if (width == m_borderWidth)
        return;
    m_borderWidth = width;
    Repaint();
}

QRect TZonepicAreaList::ClientRect() const
{
    const QRect r = contentsRect().adjusted(m_borderWidth, m_borderWidth, -m_borderWidth, -m_borderWidth);
    // Borders wider than the contents give an empty rectangle at the contents' corner rather than
    // an inverted one, so layout sees a size of zero.
    return r.isValid() ? r : QRect(contentsRect().topLeft(), QSize(0, 0));
}

int TZonepicAreaList::scrollPosition() const
{
    // A hidden bar counts as position 0 whatever its value; isVisibleTo holds while the list
    // itself is hidden.
    return m_scrollBar->isVisibleTo(this) ? m_scrollBar->value() : 0;
}

QRect TZonepicAreaList::buttonRect(const QRect &row)
{
    // A 20 x 20 square, 3 pixels in from the row's left and 7 down, inside the 26-pixel button
    // column.
    return QRect(row.left() + 3, row.top() + 7, 20, 20);
}

QRect TZonepicAreaList::codeRect(const QRect &row)
{
    // (right - 92, top + 5) to (right - 2, bottom - 5), right and bottom exclusive; the
    // row's exclusive bottom is top + 31.
    const int right = row.left() + row.width();
    // A QRect built from two points includes both of them. For a row at x 0 that is 200 wide, this
    // spans x 108 to 197 (90 pixels) and top + 5 to top + 25.
    return QRect(QPoint(right - 92, row.top() + 5), QPoint(right - 3, row.top() + 31 - 6));
}

TZonepicItem *TZonepicAreaList::GetSelected() const
{
    return m_items.FirstSelected();
}

void TZonepicAreaList::SetSelected(TZonepicItem *item)
{
    // The selection lives on the areas; items without an area are skipped, and a null item
    // deselects everything.
    for (qsizetype i = 0; i < m_items.Count(); ++i) {
        TZonepicItem &it = m_items.GetItem(i);
        if (TQORArea *area = it.GetQORArea())
            area->SetSelected(&it == item);
    }
    Repaint();
}

TZonepicItem *TZonepicAreaList::GetItemAt(int x, int y) const
{
    const QPoint p(x, y + scrollPosition());
    if (p.y() < 0)
        return nullptr;
    // Rows are stacked RowHeight apart from y 0 with no gaps, so dividing gives the row. The
    // separator line at the bottom of each row lies outside RowRect and hits nothing.
    const qsizetype row = p.y() / RowHeight;
    if (row >= qsizetype(m_rows.size()))
        return nullptr;
    TZonepicItem *item = m_rows[std::size_t(row)];
    return item->RowRect().contains(p) && item->GetQORArea() ? item : nullptr;
}

TZonepicHit TZonepicAreaList::GetHitTestInfoAt(int x, int y) const
{
    return GetHitTestInfoAt(GetItemAt(x, y), x, y);
}

TZonepicHit TZonepicAreaList::GetHitTestInfoAt(const TZonepicItem *item, int x, int y) const
{
    if (!item)
        return TZonepicHit::Nowhere;
    const QPoint p(x, y + scrollPosition());
    const QRect &row = item->RowRect();
    if (!row.contains(p))
        return TZonepicHit::Nowhere;
    if (buttonRect(row).contains(p))
        return TZonepicHit::Button;
    if (codeRect(row).contains(p))
        return TZonepicHit::Code;
    return TZonepicHit::Row;
}

void TZonepicAreaList::SetMode(TVNMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    Repaint();
}

void TZonepicAreaList::Repaint()
{
    // The layout is redone at once, while the picture waits for the next PaintBuffer.
    layoutRows();
    m_bufferStale = true;
    update();
}

void TZonepicAreaList::BuildPaintBufferBmp()
{
    layoutRows();
    drawRows();
}

const QImage &TZonepicAreaList::PaintBuffer() const
{
    // The buffer holds only the rows in view, so a scroll alone makes it out of date too.
    if (m_bufferStale || m_bufferPosition != scrollPosition())
        drawRows();
    return m_buffer;
}

void TZonepicAreaList::layoutScrollBar()
{
    const QRect client = ClientRect();
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scrollBar);
    m_scrollBar->setGeometry(client.right() + 1 - extent, client.top(), extent, client.height());
}

void TZonepicAreaList::layoutRows()
{
    const QRect client = ClientRect();
    const int bufferHeight = CalcBitmapHeight();
    int bufferWidth = client.width();
    // For example, a 400-pixel list in a 90-pixel client rectangle scrolls from 0 to 310; the
    // width loses the bar's extent so that rows are not drawn under it.
    if (bufferHeight > client.height()) {
        bufferWidth -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scrollBar);
        // The blocker keeps the range and value changes from reaching the valueChanged handler,
        // which would cancel an edit.
        const QSignalBlocker blocker(m_scrollBar);
        m_scrollBar->setRange(0, bufferHeight - client.height());
        m_scrollBar->setPageStep(std::max(1, client.height()));
        m_scrollBar->setSingleStep(RowHeight);
        layoutScrollBar();
        m_scrollBar->show();
    } else {
        const QSignalBlocker blocker(m_scrollBar);
        m_scrollBar->setValue(0);
        m_scrollBar->hide();
    }
    m_bufferSize = QSize(std::max(0, bufferWidth), bufferHeight);

    // Rows without an area take no row: a stale rectangle would still take hits.
    const bool noBuffer = m_bufferSize.isEmpty();
    m_rows.clear();
    int y = 0;
    for (qsizetype i = 0; i < m_items.Count(); ++i) {
        TZonepicItem &item = m_items.GetItem(i);
        // An empty buffer lays out no rows at all.
        if (noBuffer || !item.GetQORArea()) {
            item.SetRowRect(QRect());
            continue;
        }
        // The row's height is RowHeight - 1, which leaves its last line for the separator.
        item.SetRowRect(QRect(0, y, m_bufferSize.width(), RowHeight - 1));
        m_rows.push_back(&item);
        y += RowHeight;
    }
}

void TZonepicAreaList::drawRows() const
{
    m_bufferStale = false;
    const QPalette pal = palette();
    const QColor window = pal.color(QPalette::Base);
    // Only the rows in view: a list of thousands of rows is thousands of row pictures.
    const int position = scrollPosition();
    // The buffer is as wide as the rows but only as tall as what can be seen, and never taller
    // than the whole list.
    const int viewHeight = std::min(m_bufferSize.height(), std::max(0, ClientRect().height()));
    m_bufferPosition = position;
    const QSize size(m_bufferSize.width(), viewHeight);
    // The image is reallocated only on a change of size; the fill clears the previous content. A
    // zero size gives a null image, and nothing more is drawn.
    if (m_buffer.size() != size)
        m_buffer = QImage(size, QImage::Format_RGB32);
    m_buffer.fill(Color());
    if (m_buffer.isNull())
        return;

    const int bufferWidth = m_buffer.width();
    QPainter p(&m_buffer);
    // The rows keep their list coordinates; this shift brings the one at the scroll position to
    // the buffer's top.
    p.translate(0, -position);
    p.setFont(font());
    const QFontMetrics fm(font());
    const int lineHeight = fm.height();
    const qsizetype firstRow = position / RowHeight;
    // From the row holding the scroll position to one past the row holding its bottom edge, capped
    // at the row count.
    const qsizetype endRow = std::min<qsizetype>(qsizetype(m_rows.size()), (position + viewHeight) / RowHeight + 1);
    for (qsizetype r = firstRow; r < endRow; ++r) {
        const TZonepicItem &item = *m_rows[std::size_t(r)];
        const TQORArea *area = item.GetQORArea();
        const QRect row = item.RowRect();
        // An area added or removed since the rows were laid out waits for the next layout.
        if (!area || row.isNull())
            continue;
        const int y = row.top();

        QColor background = Color();
        QColor fontColor = pal.color(QPalette::Text);
        if (area->GetSelected()) {
            background = pal.color(QPalette::Highlight);
            fontColor = pal.color(QPalette::HighlightedText);
        }
        p.fillRect(row, background);
        // The separator runs across the full width in Base, even under a selected row.
        p.fillRect(QRect(0, y + RowHeight - 1, bufferWidth, 1), window);

        // Original mode draws no button column.
        if (m_mode != TVNMode::Original) {
            p.fillRect(QRect(0, y, kButtonColumnWidth, RowHeight - 1), pal.color(QPalette::Button));
            const QRect b = buttonRect(row);
            const QColor light = pal.color(QPalette::Light);
            const QColor shadow = pal.color(QPalette::Dark);
            // Prepare always draws a raised frame and adds the eye only for visible areas. Other
            // modes show an unframed lock for locked areas and the framed brush otherwise.
            if (m_mode == TVNMode::Prepare) {
                frame3D(p, b, light, shadow);
                if (area->GetVisible())
                    p.drawImage(b.left() + 2, b.top() + 2, eyeGlyph());
            } else if (area->GetLocked()) {
                p.drawImage(b.left(), b.top() + 1, LockGlyph());
            } else {
                frame3D(p, b, light, shadow);
                p.drawImage(b.left() + 2, b.top() + 2, brushGlyph());
            }
            // From y + 2 up to, not including, y + 29.
            p.fillRect(QRect(kButtonColumnWidth - 1, y + 2, 1, 27), shadow);
        }

        p.setPen(fontColor);
        p.save();
        // Long names are cut at the buffer's right edge and kept within one text line.
        p.setClipRect(QRect(kNameX, y + kNameY, std::max(0, bufferWidth - kNameX), lineHeight));
        p.drawText(kNameX, y + kNameY + fm.ascent(), area->GetChannelName());
        p.restore();

        const QRect c = codeRect(row);
        const QRect box = c.adjusted(-kCodeBoxExtraLeft, 0, 0, 0);
        QString text;
        if (!area->GetQOR().isEmpty()) {
            text = area->GetQOR();
            const TColor color = area->GetColor();
            // A sunken frame, dark at the top and left, one pixel inside the box.
            frame3D(p, box.adjusted(1, 1, -1, -1), pal.color(QPalette::Dark), pal.color(QPalette::Light));
            const QRect inner = box.adjusted(2, 2, -2, -2);
            if (color != clNone) {
                p.fillRect(inner, qcolor(color));
                int h = 0, s = 0, v = 0;
                TColorManager::TColortoHSV(color, h, s, v);
                // Dark fills, by HSV value, get white text.
                p.setPen(v <= 40 ? Qt::white : Qt::black);
                try {
                    double r = 0, g = 0, bl = 0;
                    // The code is decoded again, without a colour conversion, only to test the
                    // gamut; the mark goes 18 pixels left of the box.
                    TColorManager::QORtoRGB(text, r, g, bl, true);
                    if (TRGBModel::IsRGBOutOfGamut(r, g, bl, true))
                        p.drawImage(box.left() - 18, box.top() + 2, OutOfGamutGlyph());
                } catch (...) {
                    // GetColor decoded the same code; nothing to mark.
                }
            } else {
                // A code that does not decode: no colour to show.
                p.fillRect(inner, background);
                p.setPen(fontColor);
            }
        } else {
            // An area without a code shows the text from LoadStr(7001) in the plain box.
            text = LoadStr(7001);
            p.setPen(fontColor);
        }
        const QRect t = box.adjusted(2, 2, -2, -2);
        // GDI's centring: (left + right - width) / 2 with exclusive right and bottom.
        const int tx = (t.left() + t.left() + t.width() - fm.horizontalAdvance(text)) / 2;
        const int ty = (t.top() + t.top() + t.height() - fm.height()) / 2;
        p.drawText(tx, ty + fm.ascent(), text);
    }
}

void TZonepicAreaList::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    const QRect client = ClientRect();
    p.setClipRect(client);
    p.fillRect(client, Color());
    const int position = scrollPosition();
    const QImage *buffer = nullptr;
    try {
        // The background was filled first, so a row that throws leaves a blank list rather than a
        // half-drawn one.
        buffer = &PaintBuffer();
    } catch (...) {
        // Rows that cannot be drawn leave the background.
        return;
    }
    p.drawImage(client.topLeft(), *buffer);
    if (!m_pressedButton.isNull()) {
        // m_pressedButton is in buffer coordinates; moving it by the client origin and back by the
        // scroll position puts it in widget coordinates.
        const QRect b = m_pressedButton.translated(client.left(), client.top() - position);
        frame3D(p, b, palette().color(QPalette::Dark), palette().color(QPalette::Light));
    }
}

void TZonepicAreaList::resizeEvent(QResizeEvent *event)
{
    // CancelEdit already repaints, so the else avoids laying out twice; the editor's fixed
    // position would otherwise be wrong after the resize.
    if (IsEditing()) {
        CancelEdit();
    } else {
        Repaint();
    }
    QFrame::resizeEvent(event);
}

void TZonepicAreaList::focusList()
{
    // Focus goes to the list only when it can take focus.
    if (isVisible() && isEnabled())
        setFocus(Qt::OtherFocusReason);
}

bool TZonepicAreaList::IsEditing() const
{
    return m_editor && m_editor->isVisibleTo(this);
}

void TZonepicAreaList::BuildInplaceEditor()
{
    // Built lazily, on the first click on a row.
    if (m_editor)
        return;
    m_editor = new QLineEdit(this);
    m_editor->hide();
    // Upper case, three groups of four letters or digits; the hyphens stay in the text.
    m_editor->setInputMask(QStringLiteral(">NNNN-NNNN-NNNN"));
    m_editor->setFixedWidth(kEditorWidth);
    m_editor->installEventFilter(this);
}

bool TZonepicAreaList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor) {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Enter applies the code and returns focus to the list; returning true keeps the key
            // from the line edit.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                EditorExit();
                focusList();
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                CancelEdit();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving the editor for another control applies it; the window losing the
            // activation or a menu opening does not.
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                EditorExit();
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TZonepicAreaList::EditorExit()
{
    // m_editorExitAttached guards against reentry: applying and hiding can move focus, and the
    // resulting FocusOut calls this method again, which then returns at once.
    if (!m_editor || !m_editorExitAttached || !m_editor->isVisibleTo(this))
        return;
    m_editorExitAttached = false;
    ApplyEditorCode();
    if (m_editor)
        m_editor->hide();
    m_editorExitAttached = true;
}

void TZonepicAreaList::ApplyEditorCode()
{
    if (!m_editor)
        return;
    // The area the editor was opened for, wherever the selection went meanwhile.
    TZonepicItem *item = m_items.FindByAreaId(m_editAreaId);
    TQORArea *area = item ? item->GetQORArea() : nullptr;
    // A text that does not fill the mask, such as "ABCD-12", is not applied; the editor just
    // closes.
    if (!area || !m_editor->hasAcceptableInput())
        return;
    QString code = m_editor->text();
    if (!TQORColorModel::IsValid(code))
        return;
    TColor color;
    try {
        // A text can pass the check and still not decode; such a code is dropped.
        bool outOfGamut = false;
        color = CodeScreenColor(code, outOfGamut);
    } catch (...) {
        return;
    }
    // An unchanged text emits nothing. Saving the start text makes a second exit with the same
    // text a no-op.
    if (m_editor->text() == m_editStartText)
        return;
    m_editStartText = m_editor->text();
    // The code is set before the signal, so handlers already see the new code.
    area->SetQOR(code);
    emit OnItemQORChanged(item, color);
    Repaint();
    focusList();
}

void TZonepicAreaList::CancelEdit()
{
    if (!IsEditing())
        return;
    // Focus is handed to the list before hiding, so the editor's FocusOut comes while the guard is
    // down and nothing is applied.
    m_editorExitAttached = false;
    if (m_editor->hasFocus())
        focusList();
    m_editor->hide();
    Repaint();
    m_editorExitAttached = true;
}

void TZonepicAreaList::mousePressEvent(QMouseEvent *event)
{
    const QPoint client = WidgetToClient(event->position().toPoint());
    TZonepicItem *item = GetItemAt(client.x(), client.y());
    // Other buttons only select; they start no drag, edit or button action.
    if (event->button() != Qt::LeftButton) {
        SetSelected(item);
        emit OnSelectItem(item);
        QFrame::mousePressEvent(event);
        return;
    }

    m_downPos = client;
    m_leftDown = true;
    if (!item) {
        // A click on empty space applies any open edit and clears the selection.
        if (m_editor) {
            focusList();
            EditorExit();
        }
        SetSelected(nullptr);
        emit OnSelectItem(nullptr);
        QFrame::mousePressEvent(event);
        return;
    }

    // The id outlives the item pointer, which applying an edit can invalidate.
    const TQORArea::Id areaId = item->areaId();
    if (GetHitTestInfoAt(item, client.x(), client.y()) == TZonepicHit::Button) {
        // Prepare toggles visibility; Colorize acts only on unlocked items; other modes do
        // nothing. The button stays drawn sunken until release.
        if (m_mode == TVNMode::Prepare) {
            if (TQORArea *area = item->GetQORArea()) {
                area->SetVisible(!area->GetVisible());
                Repaint();
            }
            m_pressedButton = buttonRect(item->RowRect());
            update();
            emit OnVisibleClick(item);
        } else if (m_mode == TVNMode::Colorize && !item->GetLocked()) {
            m_pressedButton = buttonRect(item->RowRect());
            update();
            emit OnPaintClick(item);
        }
        QFrame::mousePressEvent(event);
        return;
    }

    BuildInplaceEditor();
    // The hit is taken before the edit is applied, since applying can move the rows.
    const TZonepicHit hit = GetHitTestInfoAt(item, client.x(), client.y());
    if (IsEditing())
        EditorExit();
    // Applying may have made the host rebuild its rows: find the row again by its area.
    item = m_items.FindByAreaId(areaId);
    if (!item) {
        QFrame::mousePressEvent(event);
        return;
    }
    SetSelected(item);
    const QRect row = item->RowRect();
    // The editor is placed over the code box, 5 pixels below the row top, in widget coordinates;
    // it moves on every row click even when it is not opened.
    m_editor->move(ClientToWidget(QPoint(codeRect(row).left() - kCodeBoxExtraLeft, row.top() - scrollPosition() + 5)));
    if (hit == TZonepicHit::Code && !item->GetLocked()) {
        const TQORArea *area = item->GetQORArea();
        // A code that does not decode to a colour opens as an empty editor.
        m_editor->setText(area && area->GetColor() != clNone ? area->GetQOR() : QString());
        m_editStartText = m_editor->text();
        m_editAreaId = areaId;
        m_editor->show();
        m_editor->setFocus(Qt::MouseFocusReason);
        m_editor->selectAll();
    }
    emit OnSelectItem(item);
    QFrame::mousePressEvent(event);
}

void TZonepicAreaList::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint client = WidgetToClient(event->position().toPoint());
    if ((event->buttons() & Qt::LeftButton) && m_leftDown) {
        const int distance = QApplication::startDragDistance();
        // The drag starts once the pointer passes the system drag distance along either axis.
        // Clearing m_leftDown allows only one drag per press.
        if (std::abs(client.x() - m_downPos.x()) >= distance || std::abs(client.y() - m_downPos.y()) >= distance) {
            TZonepicItem *selected = GetSelected();
            if (m_startDrag && selected && !selected->GetQOR().isEmpty()) {
                m_leftDown = false;
                m_pressedButton = QRect();
                update();
                if (QMimeData *data = m_startDrag(*selected)) {
                    // When set, m_dragRunner takes the data instead of a QDrag.
                    if (m_dragRunner) {
                        m_dragRunner(data);
                    } else {
                        // QDrag takes ownership of the mime data; exec() blocks until the drop
                        // ends.
                        auto *drag = new QDrag(this);
                        drag->setMimeData(data);
                        if (const auto *colors = qobject_cast<TDragColorObject *>(data)) {
                            try {
                                const QImage image = colors->GetDragImages(font());
                                if (!image.isNull())
                                    drag->setPixmap(QPixmap::fromImage(image));
                                drag->setHotSpot(QPoint(0, 0));
                            } catch (...) {
                                // No image; the colours still travel.
                            }
                        }
                        drag->exec(Qt::CopyAction);
                    }
                }
            }
        }
        QFrame::mouseMoveEvent(event);
        return;
    }

    TZonepicItem *item = GetItemAt(client.x(), client.y());
    const bool overButton = item && GetHitTestInfoAt(item, client.x(), client.y()) == TZonepicHit::Button;
    // The hand cursor shows over buttons in any mode but Original, except locked rows in Colorize.
    if (m_mode != TVNMode::Original && overButton && !(m_mode == TVNMode::Colorize && item->GetLocked()))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    if (m_showHint)
        UpdateHint(client, event->globalPosition().toPoint());
    QFrame::mouseMoveEvent(event);
}

void TZonepicAreaList::UpdateHint(QPoint client, QPoint global)
{
    try {
        TZonepicItem *item = GetItemAt(client.x(), client.y());
        // Zero when the pointer is over no row.
        m_hintAreaId = item ? item->areaId() : 0;
        QString text;
        if (const TQORArea *area = item ? item->GetQORArea() : nullptr) {
            // codeRect is in buffer coordinates, hence the scroll position is added to y.
            if (codeRect(item->RowRect()).contains(client.x(), client.y() + scrollPosition())) {
                text = LoadStr(7007);
            } else {
                const QString none = LoadStr(7002);
                const QString material = area->GetOriginalMaterialName();
                const QString comments = area->GetComments();
                // Empty material names and comments are replaced by the LoadStr(7002) text.
                text = FormatStr(LoadStr(7003), {area->GetChannelName(), material.isEmpty() ? none : material,
                                                 area->GetQOR(), comments.isEmpty() ? none : comments});
            }
        }
        // The tooltip is shown again only when its text changes, not on every move.
        if (text == m_hint)
            return;
        m_hint = text;
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(global, QString(text).replace(QLatin1String("\n\r"), QLatin1String("\n")), this);
    } catch (...) {
        // A hint is never worth an error.
    }
}

void TZonepicAreaList::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_leftDown = false;
    // A release lifts the sunken button; otherwise the list repaints unless the editor is open.
    if (!m_pressedButton.isNull()) {
        m_pressedButton = QRect();
        update();
    } else if (!IsEditing()) {
        update();
    }
    QFrame::mouseReleaseEvent(event);
}

void TZonepicAreaList::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A left double click only emits OnDblClick and skips the press handling; other buttons count
    // as a press.
    if (event->button() == Qt::LeftButton) {
        emit OnDblClick();
        return;
    }
    mousePressEvent(event);
}

bool TZonepicAreaList::acceptsDrop(QDropEvent *event) const
{
    // Without a callback, no position takes drops.
    if (!m_dragOver)
        return false;
    const QPoint client = WidgetToClient(event->position().toPoint());
    try {
        // A callback that throws counts as a refusal.
        return m_dragOver(event->source(), event->mimeData(), client);
    } catch (...) {
        return false;
    }
}

// Without an m_dragOver callback, the list refuses the drag from the start.
void TZonepicAreaList::dragEnterEvent(QDragEnterEvent *event)
{
    // Entering is always allowed so that each move is asked about its row.
    if (m_dragOver)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TZonepicAreaList::dragMoveEvent(QDragMoveEvent *event)
{
    if (acceptsDrop(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TZonepicAreaList::dropEvent(QDropEvent *event)
{
    // The drop position is checked again, since it may differ from the last move.
    if (!acceptsDrop(event)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The position is passed in client coordinates, as the m_dragOver callback gets it.
    emit OnDragDrop(event->source(), event->mimeData(), WidgetToClient(event->position().toPoint()));
}
