/*
 * Custom caption for a tool window. It paints the title on the highlight colour of the active or
 * inactive palette, keeps the close button at the right edge on each resize, and then has the
 * window arrange its title buttons. Left-button presses, moves and releases are passed to the
 * window's caption-drag methods. A press inside the roll-up button's hit area also reports a
 * button press first. A right press is swallowed, and a double-click clicks the roll-up button.
 */
#include "ToolWindowTitleBar.h"

#include "BaseToolWindowForm.h"
#include "SmallCaptionMetrics.h"
#include "TabHostForm.h"
#include "TinyButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int kHitSlack = 3;
// The title's margin from the caption's left edge and from the buttons.
constexpr int kTextLeft = 4;
constexpr int kTextGap = 2;

} // namespace

TToolWindowTitleBar::TToolWindowTitleBar(TBaseToolWindowForm *window)
    : QWidget(window)
    , m_window(window)
    , m_minimize(new TTinyButton(this))
    , m_close(new QToolButton(this))
{
    // The caption is always exactly SmallCaptionHeight tall.
    setFixedHeight(tw::metrics::SmallCaptionHeight);
    setContextMenuPolicy(Qt::PreventContextMenu);
    // The caption takes the presses meant for the button itself, so that the slack
    // around it counts too.
    m_minimize->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_close->setAutoRaise(true);
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_close->setToolTip(tr("Close"));
    // The close button closes the owning window, not just the caption.
    connect(m_close, &QToolButton::clicked, window, &QWidget::close);
}

QSize TToolWindowTitleBar::sizeHint() const
{
    // Preferred width is four small button widths.
    return {4 * tw::metrics::SmallButtonWidth, tw::metrics::SmallCaptionHeight};
}

QSize TToolWindowTitleBar::minimumSizeHint() const
{
    // Floor of three button widths. A tab host keeps this floor, since its title may be cut short.
    int width = 3 * tw::metrics::SmallButtonWidth;
    if (!qobject_cast<const TTabHostForm *>(m_window)) {
        // The text's margins and the two buttons to its right, as ArrangeTitleButtons
        // places them.
        const int buttons = 2 * m_minimize->width() + 2;
        const int text = fontMetrics().horizontalAdvance(m_window->windowTitle());
        width = std::max(width, kTextLeft + text + kTextGap + buttons);
    }
    return {width, tw::metrics::SmallCaptionHeight};
}

QRect TToolWindowTitleBar::captionRect() const
{
    // The text stops kTextGap pixels left of the roll-up button, or of the close button when the
    // roll-up button is hidden. A negative width becomes 0.
    const int textRight = m_minimize->isVisible() ? m_minimize->x() - kTextGap : m_close->x() - kTextGap;
    return {kTextLeft, 0, std::max(0, textRight - kTextLeft), height()};
}

QString TToolWindowTitleBar::ShownCaption() const
{
    return fontMetrics().elidedText(m_window->windowTitle(), Qt::ElideRight, captionRect().width());
}

QRect TToolWindowTitleBar::MinimizeHitArea() const
{
    // For example, a 16×16 button at (100,2) gives a 22×22 hit area at (97,-1).
    return m_minimize->geometry().adjusted(-kHitSlack, -kHitSlack, kHitSlack, kHitSlack);
}

void TToolWindowTitleBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int size = tw::metrics::SmallCaptionHeight - 2;
    // A square of side SmallCaptionHeight−2, 1 pixel in from the top and right edges. The window
    // arranges its buttons only after the close button has its place.
    m_close->setGeometry(width() - size - 1, 1, size, size);
    m_window->ArrangeTitleButtons();
}

void TToolWindowTitleBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool active = m_window->isActiveWindow();
    painter.fillRect(rect(), palette().color(active ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
    painter.setPen(palette().color(active ? QPalette::Active : QPalette::Inactive, QPalette::HighlightedText));
    painter.drawText(captionRect(), Qt::AlignVCenter | Qt::AlignLeft, ShownCaption());
}

void TToolWindowTitleBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        event->accept(); // no window menu on a right click
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A press inside the hit area reports the button press and still starts a caption drag.
    if (m_minimize->isVisible() && MinimizeHitArea().contains(event->position().toPoint()))
        m_window->CaptionButtonPressed();
    m_window->BeginCaptionDrag(event->globalPosition().toPoint());
}

void TToolWindowTitleBar::mouseMoveEvent(QMouseEvent *event)
{
    // Moves count only while the left button is held.
    if (event->buttons() & Qt::LeftButton)
        m_window->MoveCaptionDrag(event->globalPosition().toPoint());
}

void TToolWindowTitleBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_window->EndCaptionDrag(event->globalPosition().toPoint());
}

void TToolWindowTitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Toggles the roll-up; a tool window is never maximized.
    if (event->button() == Qt::LeftButton)
        m_minimize->Click();
}
