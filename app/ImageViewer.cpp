/*
 * Implements a zoomable, scrolling picture control that paints itself and reports mouse, key and
 * drag events as signals. Three coordinate spaces meet here: picture pixels, workspace pixels
 * (picture times zoom percent) and client pixels (workspace minus the scroll offsets). SetZoom
 * rebuilds the workspace rectangle and the scroll ranges. UpdateVisibleRect decides whether the
 * bars show and keeps the visible rectangle inside the workspace, and the bars' value changes
 * scroll through ScrollTo. Painting emits hook signals before the picture, for each strip and
 * after it, with the bitmap locked against BitmapChanged meanwhile.
 */
#include "ImageViewer.h"

#include "Exception.h"
#include "ImageNavigatorFrm.h"
#include "RasterTarget.h"

#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The picture's part of one strip, moved and the strip's own drawing over it, stay in
// the processor's second-level cache.
constexpr qsizetype kStripBytes = 256 * 1024;

// Coordinates are products of an int and a zoom of at most 16, so they fit unless
// a caller passes absurd values; those saturate instead of overflowing.
int truncToInt(double v)
{
    // NaN gives 0; values beyond the int range saturate at its bounds, so 3e9 gives 2147483647.
    if (std::isnan(v))
        return 0;
    v = std::trunc(v);
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Takes exclusive right and bottom edges, unlike QRect's right() and bottom(), which are one less.
QRect fromEdges(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

// One past the last column, so that width = exclusiveRight - x holds under conversion.
int exclusiveRight(const QRect &r)
{
    return r.x() + r.width();
}

int exclusiveBottom(const QRect &r)
{
    return r.y() + r.height();
}

// A grey frame with a small red rectangle inside, the look of the navigator's view rectangle.
QIcon defaultNavigatorGlyph()
{
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.drawRect(0, 0, 11, 11);
    p.setPen(Qt::red);
    p.drawRect(3, 3, 5, 4);
    return QIcon(pm);
}

} // namespace

TImageViewer::TImageViewer(QWidget *parent)
    : QWidget(parent)
{
    // The paint event fills every pixel it is given, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    // Drags are only passed on as signals; the listeners decide whether to accept them.
    setAcceptDrops(true);

    // The bottom panel holds a splitter of the utility panel and the horizontal bar's panel; the
    // vertical bar sits on the viewer itself.
    m_bottomPanel = new QWidget(this);
    m_splitter = new QSplitter(Qt::Horizontal, m_bottomPanel);
    m_splitter->setChildrenCollapsible(false);
    m_utilityPanel = new QWidget(m_splitter);
    m_utilityPanel->setObjectName(QStringLiteral("UtilityPanel"));
    m_hBarPanel = new QWidget(m_splitter);
    m_hBarPanel->installEventFilter(this);
    m_hBar = new QScrollBar(Qt::Horizontal, m_hBarPanel);
    m_buttonPanel = new QWidget(m_hBarPanel);
    m_navigatorButton = new QToolButton(m_buttonPanel);
    m_navigatorButton->setAutoRaise(true);
    m_navigatorButton->setIcon(defaultNavigatorGlyph());
    m_vBar = new QScrollBar(Qt::Vertical, this);
    m_splitter->setSizes({100, 200});

    // The navigator is a tool window owned by the viewer, made once and shown again on each button
    // click.
    m_navigator = new TImageNavigatorFrm(this);
    m_navigator->setObjectName(QStringLiteral("ImageNavigator"));

    connect(m_hBar, &QScrollBar::valueChanged, this, &TImageViewer::onHorizontalBar);
    connect(m_vBar, &QScrollBar::valueChanged, this, &TImageViewer::onVerticalBar);
    connect(m_navigatorButton, &QToolButton::clicked, this, &TImageViewer::ShowNavigator);

    // The ranges stay empty until a picture gives them a size through SetZoom.
    m_hBar->setRange(0, 0);
    m_vBar->setRange(0, 0);
    ShowScrollBars(false);
    // Applying the default options lays out the children and sets the visible rectangle once.
    SetOptions(m_options);
    SetNavigatorOptions(m_navigatorOptions);
}

TImageViewer::~TImageViewer() = default;

QPoint TImageViewer::WorkspaceToImage(QPoint p) const
{
    // At zoom 200, workspace point (101, 50) becomes picture point (50, 25); fractions are
    // truncated toward zero.
    return QPoint(truncToInt(p.x() * 100.0 / m_zoom), truncToInt(p.y() * 100.0 / m_zoom));
}

QRect TImageViewer::WorkspaceToImage(const QRect &r) const
{
    const QPoint tl = WorkspaceToImage(r.topLeft());
    // The exclusive corner is converted, so the size scales together with the position instead of
    // losing a pixel.
    const QPoint br = WorkspaceToImage(QPoint(exclusiveRight(r), exclusiveBottom(r)));
    return fromEdges(tl.x(), tl.y(), br.x(), br.y());
}

QPoint TImageViewer::ImageToWorkspace(QPoint p) const
{
    return QPoint(truncToInt(m_zoom * 0.01 * p.x()), truncToInt(m_zoom * 0.01 * p.y()));
}

QRect TImageViewer::ImageToWorkspace(const QRect &r) const
{
    const QPoint tl = ImageToWorkspace(r.topLeft());
    const QPoint br = ImageToWorkspace(QPoint(exclusiveRight(r), exclusiveBottom(r)));
    return fromEdges(tl.x(), tl.y(), br.x(), br.y());
}

int TImageViewer::GetOffsetX() const
{
    // A hidden or disabled bar counts as no offset, whatever value it still holds.
    return m_barsShown && m_hBar->isEnabled() ? m_hBar->value() : 0;
}

int TImageViewer::GetOffsetY() const
{
    return m_barsShown && m_vBar->isEnabled() ? m_vBar->value() : 0;
}

void TImageViewer::SetZoom(double zoom)
{
    // The negated test also refuses NaN, which fails every comparison.
    if (!(zoom >= MinZoom && zoom <= MaxZoom))
        throw EInvalidOperation(QStringLiteral("Zoom value can only be between 1 and 1600."));

    // The top-left picture pixel in view is taken at the old zoom and mapped back at the new one,
    // so it stays at the top-left as far as the new ranges allow. Example: bar 400 at zoom 200 is
    // pixel 200; at zoom 100 the bar moves to 200.
    QPoint p = WorkspaceToImage(QPoint(m_hBar->value(), m_vBar->value()));
    m_zoom = zoom;
    p = ImageToWorkspace(p);

    // At 100 percent the workspace is the picture rectangle itself, with no conversion through
    // doubles.
    m_workspaceRect = m_zoom == 100.0 ? m_pictureRect : ImageToWorkspace(m_pictureRect);
    SetVisibleRect(m_workspaceRect);
    {
        // Blocked so that the new range and value do not call ScrollTo against the old visible
        // rectangle.
        const QSignalBlocker blockH(m_hBar);
        const QSignalBlocker blockV(m_vBar);
        m_hBar->setRange(0, m_workspaceRect.width());
        m_vBar->setRange(0, m_workspaceRect.height());
        m_hBar->setValue(p.x());
        m_vBar->setValue(p.y());
    }
    // Only now are the bars shown or hidden and their page sizes fitted to the new workspace.
    UpdateVisibleRect();
    update();
    emit zoomChanged();
}

void TImageViewer::ZoomToFit()
{
    if (m_pictureRect.isEmpty())
        return;
    const int clientWidth = width();
    // While the bars show, the bottom bar's height is not available to the picture.
    const int clientHeight = height() - (m_barsShown ? barExtent() : 0);
    // An empty client area (a window still being laid out) has nothing to fit into.
    if (clientWidth <= 0 || clientHeight <= 0)
        return;
    // The larger shrink ratio makes both sides fit: 2000 x 1000 in 800 x 600 gives 2.5 and 1.67,
    // so the zoom is 40.
    const double ratio = std::max(double(m_pictureRect.width()) / clientWidth,
                                  double(m_pictureRect.height()) / clientHeight);
    SetZoom(std::clamp(100.0 / ratio, MinZoom, MaxZoom));
}

void TImageViewer::ZoomAt(const QRect &workspaceRect)
{
    const QRect client = CalculateClientRect();
    if (client.isEmpty() || workspaceRect.isEmpty())
        return;
    // The rectangle in picture pixels, whose size gives the new zoom.
    const QRect picture = WorkspaceToImage(workspaceRect);
    const double ratio = std::max(double(picture.height()) / client.height(),
                                  double(picture.width()) / client.width());
    // A rectangle that shrinks to no picture pixel in either direction gives ratio 0 and the
    // highest zoom.
    const double zoom = ratio > 0 ? std::clamp(100.0 / ratio, MinZoom, MaxZoom) : MaxZoom;
    SetZoom(zoom);
    const QPoint topLeft = ImageToWorkspace(picture.topLeft());
    // Set after SetZoom has given the bars their new ranges, and clamped into them; these changes
    // scroll through ScrollTo.
    m_hBar->setValue(std::clamp(topLeft.x(), m_hBar->minimum(), m_hBar->maximum()));
    m_vBar->setValue(std::clamp(topLeft.y(), m_vBar->minimum(), m_vBar->maximum()));
}

void TImageViewer::ZoomAt(double zoom, int x, int y)
{
    SetZoom(zoom);
    const QPoint centre = ImageToWorkspace(QPoint(x, y));
    // Centres the picture point by taking half the visible size off its workspace position, never
    // going below 0.
    m_hBar->setValue(std::max(0, centre.x() - m_visibleRect.width() / 2));
    m_vBar->setValue(std::max(0, centre.y() - m_visibleRect.height() / 2));
}

void TImageViewer::FactorZoomIn()
{
    // The list is kept ascending by SetZoomFactors, so the first factor above the zoom is the next
    // step; an entry that is not a number ends the search.
    for (const QString &f : m_zoomFactors) {
        bool ok = false;
        const double value = f.toDouble(&ok);
        if (!ok)
            return;
        if (value > m_zoom) {
            SetZoom(value);
            return;
        }
    }
}

void TImageViewer::FactorZoomOut()
{
    // Walks down from the largest factor to the first one below the zoom.
    for (auto it = m_zoomFactors.crbegin(); it != m_zoomFactors.crend(); ++it) {
        bool ok = false;
        const double value = it->toDouble(&ok);
        if (!ok)
            return;
        if (value < m_zoom) {
            SetZoom(value);
            return;
        }
    }
}

void TImageViewer::SetZoomFactors(const QStringList &factors)
{
    m_zoomFactors = factors;
    // Entries compare by the truncated difference of their values; entries that are
    // not numbers compare equal to anything.
    std::stable_sort(m_zoomFactors.begin(), m_zoomFactors.end(), [](const QString &a, const QString &b) {
        bool okA = false, okB = false;
        const double va = a.toDouble(&okA);
        const double vb = b.toDouble(&okB);
        // Example: 150 and 150.5 differ by -0.5, which truncates to 0, so they count as equal and
        // keep their given order.
        return okA && okB && std::trunc(va - vb) < 0;
    });
}

void TImageViewer::SetBitmap(const QImage &bitmap)
{
    m_bitmap = bitmap;
    BitmapChanged();
}

void TImageViewer::BitmapChanged()
{
    // While locked, during painting or after LockBitmap, the new bitmap is stored but the
    // rectangle and zoom stay as they were.
    if (m_locked)
        return;
    m_pictureRect = m_bitmap.isNull() ? QRect() : QRect(QPoint(0, 0), m_bitmap.size());
    // A new picture always starts at 100 percent, which also sets the scroll ranges and repaints.
    SetZoom(100.0);
}

void TImageViewer::LockBitmap()
{
    m_locked = true;
}

void TImageViewer::UnlockBitmap(bool repaint)
{
    m_locked = false;
    if (repaint)
        update();
}

void TImageViewer::RepaintImage(bool invalidate)
{
    // update() queues a repaint for the event loop; repaint() paints at once.
    if (invalidate)
        update();
    else
        repaint();
}

void TImageViewer::RepaintPictureRect(const QRect &picture)
{
    if (picture.isEmpty())
        return;
    // A pixel more on each side: the edges are truncated on the way to the workspace.
    const QRect client = ImageToWorkspace(picture).adjusted(-1, -1, 1, 1).translated(-GetOffsetX(), -GetOffsetY())
                         & CalculateClientRect();
    if (!client.isEmpty())
        update(client);
}

void TImageViewer::ScrollTo(int x, int y)
{
    // The requested rectangle is pulled back inside the workspace's right and bottom edges; if
    // that takes it past the left or top, as with a view wider than the workspace, nothing
    // scrolls.
    QRect r(x, y, m_visibleRect.width(), m_visibleRect.height());
    if (exclusiveRight(r) > exclusiveRight(m_workspaceRect))
        r.moveLeft(exclusiveRight(m_workspaceRect) - r.width());
    if (exclusiveBottom(r) > exclusiveBottom(m_workspaceRect))
        r.moveTop(exclusiveBottom(m_workspaceRect) - r.height());
    if (r.left() < m_workspaceRect.left() || r.top() < m_workspaceRect.top())
        return;
    // The content moves opposite to the view: scrolling right by 10 gives dx = -10.
    const int dx = m_visibleRect.left() - r.left();
    const int dy = m_visibleRect.top() - r.top();
    m_visibleRect = r;
    {
        // The bars follow without signalling, since their signals would call back into ScrollTo.
        const QSignalBlocker blockH(m_hBar);
        const QSignalBlocker blockV(m_vBar);
        if (m_hBar->isEnabled())
            m_hBar->setValue(r.left());
        if (m_vBar->isEnabled())
            m_vBar->setValue(r.top());
    }
    // Only the client rectangle's pixels are moved; Qt repaints just the part uncovered by the
    // move.
    if (dx != 0 || dy != 0)
        scroll(dx, dy, CalculateClientRect());
}

void TImageViewer::onHorizontalBar(int position)
{
    // The bar supplies one coordinate and the visible rectangle keeps the other.
    ScrollTo(position, m_visibleRect.top());
}

void TImageViewer::onVerticalBar(int position)
{
    ScrollTo(m_visibleRect.left(), position);
}

void TImageViewer::SetVisibleRect(QRect rect)
{
    // Clips the right and bottom edges to the workspace; when less than a client's size is left,
    // the left or top moves back, not below 0, so a view scrolled to the end stays full. Example:
    // workspace right 1000, client width 300, request 800..1100 becomes 700..1000.
    const QRect client = CalculateClientRect();
    int left = rect.left(), top = rect.top();
    int right = exclusiveRight(rect), bottom = exclusiveBottom(rect);
    if (right > exclusiveRight(m_workspaceRect)) {
        right = exclusiveRight(m_workspaceRect);
        if (right - left < client.width())
            left = std::max(0, right - client.width());
    }
    if (bottom > exclusiveBottom(m_workspaceRect)) {
        bottom = exclusiveBottom(m_workspaceRect);
        if (bottom - top < client.height())
            top = std::max(0, bottom - client.height());
    }
    m_visibleRect = fromEdges(left, top, right, bottom);
}

void TImageViewer::UpdateVisibleRect()
{
    // The whole workspace fits the widget, so the bars go and the visible rectangle is the
    // workspace itself.
    if (m_workspaceRect.width() <= width() && m_workspaceRect.height() <= height()) {
        ShowScrollBars(false);
        m_visibleRect = m_workspaceRect;
        return;
    }
    ShowScrollBars(true);
    const QRect client = CalculateClientRect();
    // A first visible rectangle from the bars' present values and the client size, before the
    // ranges are fitted.
    SetVisibleRect(QRect(m_hBar->value(), m_vBar->value(), client.width(), client.height()));

    const QSignalBlocker blockH(m_hBar);
    const QSignalBlocker blockV(m_vBar);
    auto setUp = [](QScrollBar *bar, int clientSize, int workspaceSize, int visibleSize) {
        // A bar is enabled only in a direction the client cannot show whole. Its maximum is the
        // workspace less one page, so the last value shows the far edge: workspace 2000 and
        // visible 700 give range 0..1300 and a single step of 20.
        if (clientSize < workspaceSize) {
            bar->setEnabled(true);
            const int page = std::max(1, visibleSize);
            bar->setPageStep(page);
            bar->setSingleStep(std::max(1, workspaceSize / 100));
            bar->setRange(0, std::max(0, workspaceSize - page));
        } else {
            bar->setValue(bar->minimum());
            bar->setEnabled(false);
        }
    };
    setUp(m_hBar, client.width(), m_workspaceRect.width(), m_visibleRect.width());
    setUp(m_vBar, client.height(), m_workspaceRect.height(), m_visibleRect.height());
    // The new ranges may have clamped the bar values, so the rectangle moves to them and is
    // clipped again.
    m_visibleRect.moveTo(GetOffsetX(), GetOffsetY());
    SetVisibleRect(m_visibleRect);
}

void TImageViewer::ShowScrollBars(bool show)
{
    // Hiding quietly resets the bars to their start, so their values agree with the zero offsets
    // GetOffsetX/Y then report.
    if (!show) {
        const QSignalBlocker blockH(m_hBar);
        const QSignalBlocker blockV(m_vBar);
        m_hBar->setValue(m_hBar->minimum());
        m_vBar->setValue(m_vBar->minimum());
    }
    const bool changed = show != m_barsShown;
    m_barsShown = show;
    // Also lays out when the bar's own visibility does not yet match the flag, so the children are
    // set up even without a change of the flag.
    if (changed || m_hBar->isHidden() == show)
        layoutChildren();
}

bool TImageViewer::bottomPanelVisible() const
{
    // The bottom strip is needed by either the horizontal bar or the utility panel.
    return m_barsShown || m_options.testFlag(ivShowUtilities);
}

int TImageViewer::barExtent() const
{
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

QRect TImageViewer::CalculateClientRect() const
{
    // The widget less the vertical bar's width and, when the bottom strip shows, its height.
    QRect r = rect();
    if (m_barsShown)
        r.setWidth(r.width() - barExtent());
    if (bottomPanelVisible())
        r.setHeight(r.height() - barExtent());
    return r;
}

void TImageViewer::layoutChildren()
{
    const int ext = barExtent();
    const bool bottom = bottomPanelVisible();
    m_vBar->setVisible(m_barsShown);
    m_hBar->setVisible(m_barsShown);
    m_bottomPanel->setVisible(bottom);
    const int bottomHeight = bottom ? ext : 0;
    m_vBar->setGeometry(width() - ext, 0, ext, std::max(0, height() - bottomHeight));
    m_bottomPanel->setGeometry(0, height() - ext, width(), ext);
    m_splitter->setGeometry(m_bottomPanel->rect());
    layoutScrollBarPanel();
}

void TImageViewer::layoutScrollBarPanel()
{
    const int ext = barExtent();
    const int panelWidth = m_hBarPanel->width();
    const bool button = m_options.testFlag(ivShowNavigator);
    m_buttonPanel->setVisible(button);
    m_buttonPanel->setGeometry(panelWidth - ext, 0, ext, ext);
    m_navigatorButton->setGeometry(0, 0, ext, ext);
    // The horizontal bar gives the bar-sized square on its right to the navigator button while
    // that button shows.
    m_hBar->setGeometry(0, 0, std::max(0, panelWidth - (button ? ext : 0)), ext);
}

bool TImageViewer::eventFilter(QObject *watched, QEvent *event)
{
    // The splitter sizes its panels only once it is shown; the bar follows.
    if (watched == m_hBarPanel && event->type() == QEvent::Resize)
        layoutScrollBarPanel();
    return QWidget::eventFilter(watched, event);
}

void TImageViewer::SetOptions(TImageViewerOptions options)
{
    m_options = options;
    const bool utilities = options.testFlag(ivShowUtilities);
    m_utilityPanel->setVisible(utilities);
    // The splitter handle between the utility panel and the bar panel is shown and hidden along
    // with the utility panel.
    if (m_splitter->handle(1))
        m_splitter->handle(1)->setVisible(utilities);
    layoutChildren();
    // The utilities change the client height, so the visible rectangle is worked out again.
    UpdateVisibleRect();
}

void TImageViewer::SetNavigatorOptions(TImageNavigatorOptions options)
{
    m_navigatorOptions = options;
    m_navigator->HotTrack = options.testFlag(ivHotTrack);
    m_navigator->AutoClose = options.testFlag(ivAutoClose);
}

void TImageViewer::SetNavigatorBtnStyle(TNavigatorBtnStyle style)
{
    m_btnStyle = style;
    // Only the default style installs a glyph; other styles keep whatever SetNavigatorBtnGlyph
    // set.
    if (style == TNavigatorBtnStyle::nbDefault)
        m_navigatorButton->setIcon(defaultNavigatorGlyph());
}

QIcon TImageViewer::GetNavigatorBtnGlyph() const
{
    return m_navigatorButton->icon();
}

void TImageViewer::SetNavigatorBtnGlyph(const QIcon &glyph)
{
    m_navigatorButton->setIcon(glyph);
}

void TImageViewer::ShowNavigator()
{
    // The picture and the visible part in picture pixels are set before showing, because the
    // navigator fits them in its show event.
    m_navigator->SetPicture(m_bitmap);
    m_navigator->SetSourceViewRect(WorkspaceToImage(m_visibleRect));
    const QPoint anchor = m_buttonPanel->mapToGlobal(QPoint(0, 0));
    QRect g(QPoint(0, 0), m_navigator->size());
    // Centred on the button panel's top-left corner, then pushed inside the screen's available
    // area, one axis at a time.
    g.moveCenter(anchor);
    if (const QScreen *screen = QGuiApplication::screenAt(anchor)) {
        const QRect work = screen->availableGeometry();
        if (g.right() > work.right())
            g.moveRight(work.right());
        else if (g.left() < work.left())
            g.moveLeft(work.left());
        if (g.bottom() > work.bottom())
            g.moveBottom(work.bottom());
        else if (g.top() < work.top())
            g.moveTop(work.top());
    }
    m_navigator->move(g.topLeft());
    m_navigator->show();
    // Activation matters, because the navigator hides itself as soon as it loses it.
    m_navigator->activateWindow();
}

void TImageViewer::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QRect client = CalculateClientRect();
    // The corner between the scroll bars and whatever the bottom bar leaves open.
    for (const QRect &r : QRegion(event->rect()).subtracted(QRegion(client)))
        p.fillRect(r, palette().window());
    const QRect area = event->rect() & client;
    if (area.isEmpty())
        return;
    if (m_bitmap.isNull()) {
        p.fillRect(area, palette().window());
        return;
    }
    // Locked so that a hook's SetBitmap cannot rescale the view in the middle of a paint; the
    // earlier lock state comes back afterwards.
    const bool wasLocked = m_locked;
    m_locked = true;
    try {
        emit beforePaint(&p, area);
        const int offX = GetOffsetX(), offY = GetOffsetY();
        // The workspace in client pixels; only its part inside the area is drawn.
        const QRect workspace = m_workspaceRect.translated(-offX, -offY);
        const QRect target = area & workspace;
        // Only what the picture leaves uncovered gets the control's colour.
        for (const QRect &r : QRegion(area).subtracted(QRegion(target)))
            p.fillRect(r, palette().window());
        // The hooks still get a strip signal when no picture pixel lies in the area.
        if (target.isEmpty()) {
            emit pictureStripPainted(&p, area);
        } else if (m_zoom == 100.0) {
            paintAtFullSize(p, area, target, QPoint(offX, offY));
        } else {
            // One scale-and-translate for every paint, so that partial repaints meet
            // the rest of the view without seams.
            const double toPicture = 100.0 / m_zoom;
            // Fractional picture pixels: at zoom 200, target x 10 and offset 30 give source x 20.
            const QRectF source((target.x() + offX) * toPicture, (target.y() + offY) * toPicture,
                                target.width() * toPicture, target.height() * toPicture);
            p.drawImage(QRectF(target), m_bitmap, source);
            emit pictureStripPainted(&p, area);
        }
        emit afterPaint(&p, area);
    } catch (...) {
        // Painting keeps the control's state; a failing hook must not end the program.
    }
    m_locked = wasLocked;
}

void TImageViewer::paintAtFullSize(QPainter &p, const QRect &area, const QRect &target, QPoint offset)
{
    // A hook may set another picture meanwhile: this paint keeps the one it began with.
    const QImage picture = m_bitmap;
    // A 32-bit picture without alpha over a raster image of 32 bits: drawImage copies
    // its rows, and so can the viewer, without Qt's microseconds per call, in strips
    // that whoever draws over the picture finds in the cache.
    const std::optional<TRasterTarget> raster =
        picture.format() == QImage::Format_RGB32 ? RasterTargetOf(p) : std::nullopt;
    if (!raster) {
        p.drawImage(target.topLeft(), picture, target.translated(offset));
        emit pictureStripPainted(&p, area);
        return;
    }
    const QTransform transform = p.deviceTransform();
    // Strips are worth making only when someone listens for them; otherwise the whole area is one
    // strip.
    const bool strips = isSignalConnected(QMetaMethod::fromSignal(&TImageViewer::pictureStripPainted));
    // Rows per strip from the cache budget at 4 bytes per pixel, and at least 8: an area 1024
    // pixels wide gives 64 rows.
    const int rows = strips ? std::max(8, int(kStripBytes / (qsizetype(area.width()) * 4))) : area.height();
    for (int top = area.top(); top <= area.bottom(); top += rows) {
        const QRect strip(area.left(), top, area.width(), std::min(rows, area.bottom() + 1 - top));
        // A hook that left the painter otherwise than it found it gets Qt's own drawing.
        if (!PaintsPlainly(p) || p.deviceTransform() != transform) {
            const QRect part = strip & target;
            if (!part.isEmpty())
                p.drawImage(part.topLeft(), picture, part.translated(offset));
            emit pictureStripPainted(&p, strip);
            continue;
        }
        // Client to image pixels, within the picture as it is.
        const QRect shown = (strip & target).translated(offset) & picture.rect();
        // The shown picture pixels as device pixels, limited to the clip's bounds; the rows are
        // then copied for each clip rectangle, so pixels outside the clip are left as they are.
        const QRect device = shown.translated(raster->origin - offset) & raster->clipBounds;
        for (const QRect &allowed : raster->clip) {
            const QRect part = device & allowed;
            if (part.isEmpty())
                continue;
            // Device to picture pixels: subtracting the origin gives client pixels, and adding the
            // scroll offset gives picture pixels.
            const QPoint from = part.topLeft() - raster->origin + offset; // picture pixels
            const std::size_t bytes = std::size_t(part.width()) * 4;
            for (int y = 0; y < part.height(); ++y)
                std::memcpy(raster->line(part.top() + y) + part.left(),
                            reinterpret_cast<const QRgb *>(picture.constScanLine(from.y() + y)) + from.x(), bytes);
        }
        emit pictureStripPainted(&p, strip);
    }
}

void TImageViewer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new size changes the client rectangle, so the bars and the visible rectangle are worked
    // out again.
    layoutChildren();
    UpdateVisibleRect();
}

bool TImageViewer::event(QEvent *event)
{
    // While the viewer has the focus, plain and shifted keys are its own (tool
    // shortcuts, the tools' keys): the menus' and actions' shortcuts stay quiet and the
    // key arrives as a key press. A key with Ctrl or Alt is left to the menus, so that
    // Ctrl+Z undoes the stroke just drawn.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Accepting the override makes Qt deliver the key as a key press instead of triggering a
        // shortcut.
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            key->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void TImageViewer::mousePressEvent(QMouseEvent *event)
{
    // A left click takes the focus unless the focus policy forbids it, so the viewer's keys reach
    // it after a click into the picture.
    if (event->button() == Qt::LeftButton && focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    // These are client coordinates, not picture pixels.
    const QPoint p = event->position().toPoint();
    emit mousePressed(event->button(), event->modifiers(), p.x(), p.y());
    event->accept();
}

void TImageViewer::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    emit mouseMoved(event->modifiers(), p.x(), p.y());
    event->accept();
}

void TImageViewer::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    emit mouseReleased(event->button(), event->modifiers(), p.x(), p.y());
    event->accept();
}

void TImageViewer::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is no press of its own.
    emit doubleClicked();
    event->accept();
}

void TImageViewer::keyPressEvent(QKeyEvent *event)
{
    emit keyPressed(event);
    // Characters and unhandled keys stop here: nothing above the viewer acts on them.
    event->accept();
}

void TImageViewer::keyReleaseEvent(QKeyEvent *event)
{
    emit keyReleased(event);
    event->accept();
}

void TImageViewer::dragEnterEvent(QDragEnterEvent *event)
{
    // Entering is handled as a first move, so the same listeners decide whether the drag is
    // accepted.
    dragMoveEvent(event);
}

void TImageViewer::dragMoveEvent(QDragMoveEvent *event)
{
    // Ignored first: the drag is refused unless a slot connected to dragMoved accepts it.
    event->ignore();
    emit dragMoved(event);
}

void TImageViewer::dropEvent(QDropEvent *event)
{
    emit dropped(event);
}

void TImageViewer::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // The signal follows Qt's own handling of the enter event.
    emit mouseEntered();
}

void TImageViewer::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    emit mouseLeft();
}
