/*
 * Implements the viewer's floating overview: the picture scaled into a fixed paint box, with the
 * viewer's visible part drawn as a red rectangle. Showing the window fits the picture and scales
 * the visible rectangle to it. The paint box's own events are filtered here to paint it and to
 * drag that rectangle. Dragging scrolls the viewer while the mouse moves when HotTrack is set, and
 * always on release. Losing activation hides the window.
 */
#include "ImageNavigatorFrm.h"

#include "ImageViewer.h"

#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace {
// The lowered panel's bevel and border around the paint box.
constexpr int FrameWidth = 3;
} // namespace

TImageNavigatorFrm::TImageNavigatorFrm(TImageViewer *viewer)
    : QWidget(viewer, Qt::Tool | Qt::FramelessWindowHint)
    , m_viewer(viewer)
{
    setWindowTitle(QStringLiteral("Image navigator"));
    // The size is fixed, so the paint box is always 142 x 123 inside the 3-pixel bevel.
    setFixedSize(ClientSize);
    auto *panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setGeometry(rect());
    m_paintBox = new QWidget(panel);
    m_paintBox->setObjectName(QStringLiteral("pbImage"));
    // The paint box sits inside the sunken bevel, so its coordinates start at the picture's
    // top-left corner.
    m_paintBox->setGeometry(rect().adjusted(FrameWidth, FrameWidth, -FrameWidth, -FrameWidth));
    m_paintBox->setMouseTracking(true);
    m_paintBox->installEventFilter(this);
}

void TImageNavigatorFrm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A drag cut short by hiding does not carry over into the next showing.
    m_dragging = false;
    FitPicture();
}

void TImageNavigatorFrm::FitPicture()
{
    const int bw = m_paintBox->width(), bh = m_paintBox->height();
    const int pw = m_picture.width(), ph = m_picture.height();
    int w = pw, h = ph;
    // Without a picture, the picture rectangle fills the whole box.
    if (pw <= 0 || ph <= 0) {
        w = bw;
        h = bh;
    } else if (bw < pw || bh < ph) {
        m_aspect = double(pw) / ph;
        if (pw > ph) {
            w = bw;
            h = int(std::trunc(bw / m_aspect));
            if (h > bh) {
                h = bh;
                w = int(std::trunc(bh * m_aspect));
            }
        } else {
            h = bh;
            w = int(std::trunc(bh * m_aspect));
            if (w > bw) {
                w = bw;
                h = int(std::trunc(bw / m_aspect));
            }
        }
    }
    m_pictureRect = QRect(0, 0, w, h);
    // The percentage of the picture the box shows: 142 of 1000 pixels gives 14.2.
    m_scale = pw > 0 ? w * 100.0 / pw : 100.0;
    auto scaled = [this](int v) { return int(std::trunc(v * m_scale * 0.01)); };
    const int left = scaled(m_sourceViewRect.x()), top = scaled(m_sourceViewRect.y());
    const int right = scaled(m_sourceViewRect.x() + m_sourceViewRect.width());
    const int bottom = scaled(m_sourceViewRect.y() + m_sourceViewRect.height());
    // The viewer's visible part is scaled the same way and clipped to the drawn picture.
    m_viewRect = QRect(left, top, right - left, bottom - top) & m_pictureRect;
    m_paintBox->update();
}

void TImageNavigatorFrm::paintBox()
{
    QPainter p(m_paintBox);
    p.fillRect(m_paintBox->rect(), palette().window());
    if (!m_picture.isNull())
        p.drawImage(m_pictureRect, m_picture);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::red, 2));
    p.drawRect(m_viewRect);
}

void TImageNavigatorFrm::mouseDown(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && m_viewRect.contains(pos)) {
        m_dragging = true;
        // The press's offset inside the rectangle is kept, so the rectangle follows the pointer
        // without its corner jumping to it.
        m_grab = pos - m_viewRect.topLeft();
    }
}

void TImageNavigatorFrm::mouseMove(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (!m_dragging) {
        m_paintBox->setCursor(m_viewRect.contains(pos) ? Qt::OpenHandCursor : Qt::ArrowCursor);
        return;
    }
    const QRect moved = m_viewRect.translated(pos - m_grab - m_viewRect.topLeft());
    // A move that would leave the picture is refused and the grab offset re-based, so the
    // rectangle waits at the edge and follows again from wherever the pointer then is.
    if (!m_pictureRect.contains(moved)) {
        m_grab = pos - m_viewRect.topLeft();
        return;
    }
    m_viewRect = moved;
    m_paintBox->update();
    if (HotTrack)
        ScrollViewer();
}

void TImageNavigatorFrm::mouseUp(QMouseEvent *)
{
    m_dragging = false;
    ScrollViewer();
    if (AutoClose)
        close();
}

void TImageNavigatorFrm::ScrollViewer()
{
    if (m_scale <= 0)
        return;
    // Back from box pixels to picture pixels by the inverse scale; the viewer then maps them to
    // workspace pixels, which are the scroll bars' values.
    const QPoint picture(int(std::trunc(m_viewRect.left() * 100.0 / m_scale)),
                         int(std::trunc(m_viewRect.top() * 100.0 / m_scale)));
    const QPoint workspace = m_viewer->ImageToWorkspace(picture);
    m_viewer->horizontalScrollBar()->setValue(workspace.x());
    m_viewer->verticalScrollBar()->setValue(workspace.y());
}

void TImageNavigatorFrm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Clicking anywhere else deactivates the tool window and so hides it.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        hide();
}

bool TImageNavigatorFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_paintBox)
        return QWidget::eventFilter(watched, event);
    // The paint box's paint and mouse events are handled here and consumed; all others go the
    // usual way.
    switch (event->type()) {
    case QEvent::Paint:
        paintBox();
        return true;
    case QEvent::MouseButtonPress:
        mouseDown(static_cast<QMouseEvent *>(event));
        return true;
    case QEvent::MouseMove:
        mouseMove(static_cast<QMouseEvent *>(event));
        return true;
    case QEvent::MouseButtonRelease:
        mouseUp(static_cast<QMouseEvent *>(event));
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}
