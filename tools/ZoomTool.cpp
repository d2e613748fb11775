/*
 * Keeps the viewer's zoom and the shared zoom box in step, and turns mouse gestures into zooms. A
 * click, or a drag under 16 pixels on both sides, steps the zoom by a factor and scrolls so the
 * clicked point is centred. A larger drag with the zoom-in tool zooms to the dragged rectangle.
 * The zoom-out tool, or the zoom-in tool with Alt held, always steps out. Every key and mouse
 * event refreshes the cursor from Alt. The zoom-in tool connects the toolbar's signals once, and
 * the destructor disconnects them.
 */
#include "ZoomTool.h"

#include "Exception.h"
#include "ImageViewer.h"
#include "MessageDlg.h"
#include "PictureHost.h"
#include "ToolCursors.h"
#include "frmToolToolBars.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QToolBar>

#include <algorithm>

namespace {

// A marquee smaller than this on both sides is a click.
constexpr int kClickSize = 16;

void showZoom(TZoomToolBar &bar, double zoom)
{
    if (bar.cbZoom)
        bar.cbZoom->setEditText(ZoomText(zoom));
}

// The text of the zoom box without its first "%".
QString withoutPercent(QString text)
{
    // Only the first "%" goes: "100%" becomes "100", and " 50 % " becomes "50".
    const qsizetype percent = text.indexOf(QLatin1Char('%'));
    if (percent >= 0)
        text.remove(percent, 1);
    return text.trimmed();
}

} // namespace

QString ZoomText(double zoom)
{
    // Example: 150 gives "150.00", then "150." and "150%"; 12.5 gives "12.50" and then "12.5%".
    // The '.' check keeps zeros before the point, as in 100, from being chopped.
    QString text = QString::number(zoom, 'f', 2);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text + QLatin1Char('%');
}

void ApplyZoom(TPictureHost &host, TZoomToolBar &bar, double zoom)
{
    TImageViewer *viewer = host.viewer();
    if (!host.hasImage() || !viewer)
        return;
    // The box then shows the viewer's zoom as read back after the call, not the value requested.
    if (viewer->zoom() != zoom)
        viewer->SetZoom(zoom);
    showZoom(bar, viewer->zoom());
}

void FitOnScreen(TPictureHost &host, TZoomToolBar &bar)
{
    TImageViewer *viewer = host.viewer();
    if (!host.hasImage() || !viewer)
        return;
    viewer->ZoomToFit();
    showZoom(bar, viewer->zoom());
}

TZoomTool::TZoomTool(TPictureHost &host, TfrmToolToolBars &toolBars, bool zoomIn)
    : TBaseDrawingTool(host)
    , m_bar(toolBars.tbZoom)
    , FZoomIn(zoomIn)
{
    SetShortCut(QKeyCombination(Qt::Key_Z));
    SetNavigation(true);
    // Initial cursor only; updateCursor changes it on each event as Alt changes.
    SetCursor(zoomIn ? ToolCursors::crZoomIn : ToolCursors::crZoomOut);
}

TZoomTool::~TZoomTool()
{
    // The lambdas hold references to the host, the bar and this tool, so their connections must
    // not outlive the tool.
    for (const QMetaObject::Connection &connection : m_connections)
        QObject::disconnect(connection);
}

QWidget *TZoomTool::GetToolbar() const
{
    return m_bar.bar;
}

void TZoomTool::PrepareCanvas(QPainter &canvas)
{
    // Width 0 with a cosmetic pen draws a one-pixel dotted line whatever the painter's transform.
    QPen pen(Qt::black, 0, Qt::DotLine);
    pen.setCosmetic(true);
    canvas.setPen(pen);
    canvas.setBrush(Qt::NoBrush);
}

void TZoomTool::BindToolbar()
{
    // Both zoom tools share the bar; only the zoom-in tool, created first, binds it.
    if (!FZoomIn || !m_bar.bar)
        return;
    TPictureHost &host = Host();
    TZoomToolBar &bar = m_bar;
    // bar.bar is the context object, so each connection also ends when the toolbar is destroyed.
    m_connections.push_back(QObject::connect(bar.tbZoomActualPixels, &QAction::triggered, bar.bar,
                                             [&host, &bar] { ApplyZoom(host, bar, 100.0); }));
    m_connections.push_back(QObject::connect(bar.tbZoomFitOnScreen, &QAction::triggered, bar.bar,
                                             [&host, &bar] { FitOnScreen(host, bar); }));
    m_connections.push_back(
        QObject::connect(bar.cbZoom, &QComboBox::activated, bar.bar, [&host, &bar](int index) {
            bool ok = false;
            // A list item such as "25%" gives 25; text that fails to parse falls back to 100.
            const int zoom = withoutPercent(bar.cbZoom->itemText(index)).toInt(&ok);
            ApplyZoom(host, bar, ok ? zoom : 100);
        }));
    if (QLineEdit *edit = bar.cbZoom->lineEdit()) {
        // ZoomBoxEnter throws on text that is not a number, so it is called through guarded rather
        // than directly.
        m_connections.push_back(QObject::connect(edit, &QLineEdit::returnPressed, bar.bar,
                                                 [this] { guarded([this] { ZoomBoxEnter(); }); }));
    }
}

void TZoomTool::ZoomBoxEnter()
{
    TImageViewer *viewer = Host().viewer();
    if (!Host().hasImage() || !viewer)
        return;
    // Example: "150 %" becomes "150" and zooms to 150; "abc" throws with the text quoted.
    const QString text = withoutPercent(m_bar.cbZoom->currentText());
    bool ok = false;
    const double zoom = text.toDouble(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    if (zoom != viewer->zoom())
        viewer->SetZoom(zoom);
    showZoom(m_bar, viewer->zoom());
}

void TZoomTool::updateCursor(TShiftState shift) noexcept
{
    const bool out = !FZoomIn || shift.testFlag(TShiftStateFlag::ssAlt);
    SetCursor(out ? ToolCursors::crZoomOut : ToolCursors::crZoomIn);
}

void TZoomTool::KeyDown(int &key, TShiftState shift)
{
    updateCursor(shift);
    if (!FZoomIn || shift.testFlag(TShiftStateFlag::ssAlt))
        key = 0;
}

void TZoomTool::KeyUp(int &key, TShiftState shift)
{
    // Same handling as KeyDown, so releasing Alt brings back the zoom-in cursor.
    KeyDown(key, shift);
}

void TZoomTool::setMarquee(bool shown, QPoint end)
{
    // The old rectangle is taken before m_end changes, so both the old and the new areas repaint;
    // the 2-pixel margin covers the dotted pen.
    const QRect old = QRect(m_start, m_end).normalized();
    m_marqueeShown = shown;
    m_end = end;
    TImageViewer &viewer = Viewer();
    viewer.update(old.adjusted(-2, -2, 2, 2));
    viewer.update(QRect(m_start, m_end).normalized().adjusted(-2, -2, 2, 2));
}

void TZoomTool::MouseDown(Qt::MouseButton button, TShiftState shift, int x, int y)
{
    updateCursor(shift);
    // A double click starts no drag.
    if (button != Qt::LeftButton || shift.testFlag(TShiftStateFlag::ssDouble))
        return;
    m_pressed = true;
    m_start = QPoint(x, y);
    setMarquee(true, m_start);
}

void TZoomTool::MouseMove(TShiftState shift, int x, int y)
{
    updateCursor(shift);
    // The zoom-out tool records its press but draws no marquee; MouseUp still uses the release
    // point.
    if (m_pressed && FZoomIn)
        setMarquee(true, QPoint(x, y));
}

void TZoomTool::MouseUp(Qt::MouseButton button, TShiftState shift, int x, int y)
{
    updateCursor(shift);
    if (button != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    setMarquee(false, QPoint(x, y));
    TImageViewer &viewer = Viewer();
    const bool out = !FZoomIn || shift.testFlag(TShiftStateFlag::ssAlt);
    // Zooming out stops once the zoom is 10 or less, zooming in at TImageViewer::MaxZoom; the
    // marquee has already been hidden.
    if ((out && viewer.zoom() <= 10.0) || (!out && viewer.zoom() >= TImageViewer::MaxZoom))
        return;

    // from is the marquee's top-left corner shifted by the viewer's offsets, in the workspace
    // coordinates that WorkspaceToImage and ZoomAt take.
    const QPoint offset(viewer.GetOffsetX(), viewer.GetOffsetY());
    const QPoint from = QPoint(std::min(m_start.x(), x), std::min(m_start.y(), y)) + offset;
    const int width = std::abs(x - m_start.x());
    const int height = std::abs(y - m_start.y());
    // Example: a 10×12 drag counts as a click, while 40×5 is a marquee because one side reaches
    // 16. Zooming out always takes the click path.
    if ((width < kClickSize && height < kClickSize) || out) {
        // The point is fixed in image coordinates before zooming, so ImageToWorkspace afterwards
        // gives its new place to centre on.
        const QPoint corner = viewer.WorkspaceToImage(from);
        if (out)
            viewer.FactorZoomOut();
        else
            viewer.FactorZoomIn();
        const QPoint centre = viewer.ImageToWorkspace(corner);
        const QSize client = viewer.CalculateClientRect().size();
        // Qt's scroll bars end at maximum(), the last offset that still shows picture.
        QScrollBar *h = viewer.horizontalScrollBar();
        QScrollBar *v = viewer.verticalScrollBar();
        // Example: centre x 900 with a 600-pixel-wide client scrolls to 600, clamped to
        // 0..maximum().
        h->setValue(std::clamp(centre.x() - client.width() / 2, 0, h->maximum()));
        v->setValue(std::clamp(centre.y() - client.height() / 2, 0, v->maximum()));
        viewer.update();
    } else {
        viewer.ZoomAt(QRect(from, QSize(width, height)));
    }
    // Brings the box text into line with the zoom just reached.
    ApplyZoom(Host(), m_bar, viewer.zoom());
}

void TZoomTool::AfterPaint(QPainter *canvas)
{
    if (!m_marqueeShown || !canvas || !FZoomIn)
        return;
    // save/restore keeps the tool's pen and brush from affecting later painting.
    canvas->save();
    PrepareCanvas(*canvas);
    canvas->drawRect(QRect(m_start, m_end).normalized());
    canvas->restore();
}

void TZoomTool::Activate()
{
    // The bar is shared, so the glyph of whichever zoom tool is active is the one shown.
    if (m_bar.imgZoomIn)
        m_bar.imgZoomIn->setVisible(FZoomIn);
    if (m_bar.imgZoomOut)
        m_bar.imgZoomOut->setVisible(!FZoomIn);
    TBaseDrawingTool::Activate();
}

void TZoomTool::Deactivate()
{
    // Clearing the press means a release after switching tools performs no zoom.
    m_pressed = false;
    m_marqueeShown = false;
    TBaseDrawingTool::Deactivate();
}
