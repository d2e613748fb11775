/*
 * Shows the records of a data link as colour swatches. Render reads the description and code of
 * the records the layout can show, and DBColorSchemeMath::Render lays them out with SwatchLayout,
 * decodes each code through ProcessColor and draws it as a separate swatch (up to five) or as a
 * stacked card (six or more). Drawing also fills m_identifiers with each swatch's rectangle, hint
 * and record index, which swatchAt uses for clicks and tooltips. A press moves the link to the
 * clicked record, a drag past the threshold starts a colour drag, and arrow keys step the active
 * record. m_busy is set around the widget's own reads and moves so that DataScrolled does not
 * repaint in the middle of them.
 */
#include "DBColorScheme.h"

#include "CSDataLink.h"
#include "ColorDrag.h"
#include "ColorManager.h"
#include "DragColorObject.h"
#include "StringTable.h"
#include "SwatchColor.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>


namespace DBColorSchemeMath {

namespace {

// A GDI rectangle (right and bottom exclusive) as a QRect.
QRect gdi(int left, int top, int right, int bottom)
{
    // QRect's two-point form is inclusive, so gdi(5, 5, 95, 45) gives left 5, width 90 and height
    // 40.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// Shifted right by its own width plus 5.
QRect nextRight(const QRect &r)
{
    // A 92-wide rectangle at x = 5 moves to x = 102, leaving a 5-pixel gap.
    return r.translated(r.width() + 5, 0);
}

} // namespace

int valueOf(TColor color)
{
    int h = 0, s = 0, v = 0;
    TColorManager::TColortoHSV(color, h, s, v);
    return v;
}

// Black outline, filled with the colour; a code that does not decode gets the window
// colour crossed out instead.
void swatch(QPainter &p, const QRect &r, bool decoded, TColor color, const QPalette &palette)
{
    // Filling the whole rectangle black and then its inset leaves a 1-pixel outline.
    p.fillRect(r, Qt::black);
    const QRect inner = r.adjusted(1, 1, -1, -1);
    p.fillRect(inner, decoded ? QColor::fromRgb(color.toQRgb()) : palette.color(QPalette::Base));
    // A swatch only 2 pixels across has an empty inside and gets no cross.
    if (!decoded && !inner.isEmpty()) {
        p.setPen(Qt::black);
        p.drawLine(inner.topLeft(), inner.bottomRight());
    }
}

// The layout for w = 200, h = 100 and two records gives x 5..96 and 102..193, each 92 wide. A
// stack can come back with fewer than n rectangles, and the caller relies on this to count the
// records it reads.
std::vector<QRect> SwatchLayout(int w, int h, int n, int textHeight)
{
    // Two columns with 5-pixel margins and a 5-pixel gap, two rows with three gaps, or three rows
    // with four gaps.
    const int halfW = (w - 10) / 2;
    const int rowH2 = (h - 15) / 2;
    const int rowH3 = (h - 20) / 3;
    std::vector<QRect> out;
    switch (n) {
    case 0: break;
    case 1: out.push_back(gdi(5, 5, w - 5, h - 5)); break;
    case 2:
        out.push_back(gdi(5, 5, halfW + 2, h - 5));
        out.push_back(nextRight(out[0]));
        break;
    case 3: {
        const QRect top = gdi(5, 5, w - 5, rowH2 + 5);
        out.push_back(top);
        QRect r = top.translated(0, top.height() + 5);
        // The lower-left cell takes the same right edge as the first cell of the two-swatch
        // layout.
        r.setRight(halfW + 2 - 1);
        out.push_back(r);
        out.push_back(nextRight(r));
        break;
    }
    case 4: {
        out.push_back(gdi(5, 5, w - 5, rowH3 + 2));
        const QRect r1 = gdi(5, rowH3 + 8, halfW + 2, 2 * rowH3 + 8);
        out.push_back(r1);
        const QRect r2 = nextRight(r1);
        out.push_back(r2);
        QRect r3 = r2.translated(0, r2.height() + 5);
        // The bottom row spans the full width again.
        r3.setLeft(5);
        r3.setRight(w - 5 - 1);
        out.push_back(r3);
        break;
    }
    case 5: {
        out.push_back(gdi(5, 5, w - 5, rowH3 + 2));
        // One pixel wider than the four-swatch middle row.
        const QRect r1 = gdi(5, rowH3 + 8, halfW + 3, 2 * rowH3 + 8);
        out.push_back(r1);
        const QRect r2 = nextRight(r1);
        out.push_back(r2);
        // Moves back to the left column, one row lower.
        const QRect r3 = r2.translated(-(r2.width() + 5), r2.height() + 5);
        out.push_back(r3);
        out.push_back(nextRight(r3));
        break;
    }
    default: {
        QRect r = gdi(5, 5, w - 5, h - 5);
        // Each further card is inset 5 at the sides, and its top drops by a caption line plus 6,
        // so every card below shows a strip for its caption. The loop stops once a card would be
        // empty.
        for (int k = 0; k < n && !r.isEmpty(); ++k) {
            out.push_back(r);
            r.adjust(5, textHeight + 6, -5, 0);
        }
        break;
    }
    }
    return out;
}

// With textHeight 13 this gives 143. Then rowH3 = 41, and the first row is 41 - 3 = 38 high, which
// just fits 23 + 13 + 2.
int FiveSwatchesHeight(int textHeight)
{
    // The caption runs from 23 pixels below a swatch's top to 2 above its bottom; the
    // first row is 3 pixels lower than the other two and a third of (h - 20).
    return 3 * (textHeight + 28) + 20;
}

QImage Render(const std::vector<TDBColorScheme::Record> &records, int current, QSize size, const QPalette &palette,
              const QFont &font, std::vector<TDBColorScheme::TRecordIdentifier> *identifiers, int count)
{
    // A zero-size widget still gets a valid 1 x 1 image.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(palette.color(QPalette::Base));
    QPainter p(&image);
    p.setFont(font);
    const QFontMetrics fm(font);
    // count sets the layout from the full record count, while the loop below stops at the records
    // actually read.
    const int n = count < 0 ? int(records.size()) : count;
    if (n == 0) {
        const QString text = LoadStr(7000);
        p.setPen(palette.color(QPalette::WindowText));
        p.drawText((size.width() - fm.horizontalAdvance(text)) / 2, (size.height() - fm.height()) / 2 + fm.ascent(),
                   text);
        return image;
    }
    const std::vector<QRect> rects = SwatchLayout(size.width(), size.height(), n, fm.height());
    // Only as many swatches as have both a rectangle and a record are drawn.
    for (int k = 0; k < int(std::min(rects.size(), records.size())); ++k) {
        const TDBColorScheme::Record &record = records[std::size_t(k)];
        TColor color;
        bool outOfGamut = false;
        const bool decoded = TDBColorScheme::ProcessColor(record.code, color, outOfGamut);
        if (n >= 6)
            TDBColorScheme::DrawStackedRectangle(p, rects[k], record.description, k == current, decoded, color, palette);
        else
            TDBColorScheme::DrawColorRectangle(p, rects[k], record.description, outOfGamut, k == current, decoded, color, palette);
        // Identifiers are kept in drawing order, so stacked cards drawn later, and therefore on
        // top, come last.
        if (identifiers)
            identifiers->push_back({rects[k], TDBColorScheme::BuildHintString(record.description, record.code), k});
    }
    return image;
}

} // namespace DBColorSchemeMath

void TDBColorScheme::DrawColorRectangle(QPainter &p, const QRect &r, const QString &description, bool outOfGamut, bool current,
                        bool decoded, TColor color, const QPalette &palette)
{
    // A 2-pixel highlight border around the current swatch.
    if (current)
        p.fillRect(r.adjusted(-2, -2, 2, 2), palette.color(QPalette::Highlight));
    DBColorSchemeMath::swatch(p, r, decoded, color, palette);
    if (outOfGamut)
        p.drawImage(r.left() + 3, r.top() + 3, OutOfGamutGlyph());
    // Dark colours get white text so the caption stays readable.
    p.setPen(decoded && DBColorSchemeMath::valueOf(color) < 75 ? Qt::white : Qt::black);
    // The caption box starts 23 pixels down, below the out-of-gamut glyph drawn at an inset of 3.
    p.drawText(QRect(QPoint(r.left() + 2, r.top() + 23), QPoint(r.right() - 2, r.bottom() - 2)),
               Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, description);
}

void TDBColorScheme::DrawStackedRectangle(QPainter &p, const QRect &r, const QString &description, bool current, bool decoded,
                          TColor color, const QPalette &palette)
{
    if (current)
        p.fillRect(r.adjusted(-5, -5, 5, 5), palette.color(QPalette::Highlight));
    DBColorSchemeMath::swatch(p, r, decoded, color, palette);
    p.setPen(decoded && DBColorSchemeMath::valueOf(color) <= 75 ? Qt::white : Qt::black);
    const QFontMetrics fm = p.fontMetrics();
    // The caption is centred in the top strip that the next card leaves uncovered.
    p.drawText(r.left() + (r.width() - fm.horizontalAdvance(description)) / 2, r.top() + 3 + fm.ascent(), description);
}


TDBColorScheme::TDBColorScheme(QWidget *parent)
    : QFrame(parent)
    , m_link(new TCSDataLink(this))
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Kept so that StartColorDrag can run ExecColorDrag with this widget as the source.
    m_dragRunner = [this](TDragColorObject *payload) { ExecColorDrag(this, payload); };
}

TDBColorScheme::~TDBColorScheme() = default;

void TDBColorScheme::SetDataSource(QAbstractItemModel *model, QItemSelectionModel *selection)
{
    m_link->SetDataSource(model, selection);
}

void TDBColorScheme::SetBorderStyle(bool single)
{
    setFrameStyle(single ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
    update();
}

void TDBColorScheme::SetBorderWidth(int width)
{
    // Negative widths clamp to no margin.
    width = std::max(0, width);
    setContentsMargins(width, width, width, width);
    update();
}

// An empty code counts as not decoded. An exception from CodeScreenColor also counts as not
// decoded, and outOfGamut is cleared again in case it was set before the throw.
bool TDBColorScheme::ProcessColor(const QString &code, TColor &color, bool &outOfGamut)
{
    outOfGamut = false;
    if (code.isEmpty())
        return false;
    try {
        color = CodeScreenColor(code, outOfGamut);
        return true;
    } catch (const std::exception &) {
        outOfGamut = false;
        return false;
    }
}

QString TDBColorScheme::BuildHintString(const QString &description, const QString &code)
{
    const QString none = LoadStr(7002);
    // An empty description or code is replaced by the string-table text for none.
    return FormatStr(LoadStr(7004), {description.isEmpty() ? none : description, code.isEmpty() ? none : code});
}

QImage TDBColorScheme::Render()
{
    // Cleared first so that hit tests never use rectangles from an earlier layout. The blank
    // return leaves the list empty.
    m_identifiers.clear();
    const QSize size = contentsRect().size();
    const int description = m_link->FieldIndex(m_descriptionField);
    const int code = m_link->FieldIndex(m_qorField);
    if (!m_link->Active() || description < 0 || code < 0) {
        QImage blank(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        blank.fill(palette().color(QPalette::Base));
        return blank;
    }
    // While set, DataScrolled ignores notifications raised by these reads.
    m_busy = true;
    // Only the records the layout shows are read: a stack of many shows those that fit.
    const int count = m_link->RecordCount();
    // For example, 20 records whose stack fits only 7 cards cause just rows 0 to 6 to be read.
    const int shown =
        int(DBColorSchemeMath::SwatchLayout(size.width(), size.height(), count, QFontMetrics(font()).height()).size());
    std::vector<Record> records;
    records.reserve(std::size_t(shown));
    for (int row = 0; row < shown; ++row)
        records.push_back({m_link->FieldText(row, description), m_link->FieldText(row, code)});
    QImage image =
        DBColorSchemeMath::Render(records, m_link->ActiveRecord(), size, palette(), font(), &m_identifiers, count);
    m_busy = false;
    return image;
}

void TDBColorScheme::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    // The image is drawn at the contents origin, so identifiers are in contents coordinates, and
    // callers of swatchAt subtract contentsRect().topLeft().
    painter.drawImage(contentsRect().topLeft(), Render());
}

void TDBColorScheme::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    update();
}

void TDBColorScheme::UpdateRowCount()
{
    m_rowCount = m_link->RecordCount();
}

void TDBColorScheme::ActiveChanged()
{
    if (m_link->Active())
        UpdateRowCount();
    else
        m_rowCount = 0;
    update();
}

void TDBColorScheme::DataChanged()
{
    UpdateRowCount();
    update();
}

void TDBColorScheme::DataScrolled()
{
    // Notifications caused by the widget's own moves and reads are skipped.
    if (!m_busy)
        update();
}

const TDBColorScheme::TRecordIdentifier *TDBColorScheme::swatchAt(QPoint client) const
{
    // Stacked cards overlap, and the last one drawn is on top, so searching from the back finds
    // the visible card. Smaller layouts don't overlap, so their order doesn't matter.
    if (m_identifiers.size() > 4) {
        for (auto it = m_identifiers.rbegin(); it != m_identifiers.rend(); ++it) {
            if (it->rect.contains(client))
                return &*it;
        }
        return nullptr;
    }
    for (const TRecordIdentifier &id : m_identifiers) {
        if (id.rect.contains(client))
            return &id;
    }
    return nullptr;
}

void TDBColorScheme::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    // Kept as the origin for the drag threshold in mouseMoveEvent.
    m_pressPoint = event->position().toPoint();
    m_dragStarted = false;
    if (const TRecordIdentifier *id = swatchAt(m_pressPoint - contentsRect().topLeft())) {
        // Held so the scroll notification from MoveTo triggers no repaint; update() then redraws
        // once.
        m_busy = true;
        m_link->MoveTo(id->record);
        m_busy = false;
        update();
    }
    QFrame::mousePressEvent(event);
}

void TDBColorScheme::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    if (event->buttons() & Qt::LeftButton) {
        // At most one drag per press, and only in automatic mode. The payload comes from
        // m_onStartDrag when it is set, otherwise null.
        if (IsBeyondDragThreshold(m_pressPoint, p) && m_dragMode == dmAutomatic && !m_dragStarted) {
            m_dragStarted = true;
            StartColorDrag(m_onStartDrag ? m_onStartDrag(*this) : nullptr, m_dragRunner);
        }
    } else {
        const TRecordIdentifier *id = swatchAt(p - contentsRect().topLeft());
        const QString hint = id ? id->hint : QString();
        // The tooltip changes only on entering another swatch or leaving one, so moving within a
        // swatch doesn't show it again.
        if (hint != m_hint) {
            m_hint = hint;
            QString shown = hint;
            // Each "\n\r" pair becomes one line break.
            shown.replace(QLatin1String("\n\r"), QLatin1String("\n"));
            setToolTip(shown);
            if (!shown.isEmpty() && isVisible())
                QToolTip::showText(event->globalPosition().toPoint(), shown, this);
        }
    }
    QFrame::mouseMoveEvent(event);
}

void TDBColorScheme::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

void TDBColorScheme::keyPressEvent(QKeyEvent *event)
{
    const int active = m_link->ActiveRecord();
    switch (event->key()) {
    case Qt::Key_Home: m_link->MoveTo(0); break;
    case Qt::Key_End: m_link->MoveTo(m_link->RecordCount() - 1); break;
    case Qt::Key_Left:
    case Qt::Key_Up: m_link->MoveTo(active - 1); break;
    case Qt::Key_Right:
    case Qt::Key_Down: m_link->MoveTo(active + 1); break;
    default: QFrame::keyPressEvent(event); return;
    }
    // Only the keys handled above are accepted; the others return after QFrame has processed them.
    event->accept();
}
