/*
 * Draws a push-button panel with a centred glyph and tracks the left mouse button itself. A press
 * draws the button pressed, moves keep it drawn pressed only while the pointer is inside, and a
 * release inside calls Click, which toggles Checked and emits clicked. The drawn state is kept
 * apart from the checked state so that tracking can show the button pressed without checking it;
 * setDrawnPressed repaints only when the drawn state changes.
 */
#include "TinyButton.h"

#include "SmallCaptionMetrics.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace {

// Pixmaps are compared by cacheKey: copies of one pixmap count as the same, while two separately
// loaded pixmaps of equal content count as different.
bool sameGlyphs(const QList<QPixmap> &a, const QList<QPixmap> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].cacheKey() != b[i].cacheKey())
            return false;
    }
    return true;
}

} // namespace

TTinyButton::TTinyButton(QWidget *parent)
    : QWidget(parent)
{
    resize(tw::metrics::SmallButtonWidth, tw::metrics::SmallButtonHeight);
}

QSize TTinyButton::sizeHint() const
{
    return {tw::metrics::SmallButtonWidth, tw::metrics::SmallButtonHeight};
}

void TTinyButton::SetChecked(bool checked)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    setDrawnPressed(checked);
    emit checkedChanged(checked);
}

void TTinyButton::SetImageList(const QList<QPixmap> &imageList)
{
    if (sameGlyphs(imageList, m_imageList))
        return;
    m_imageList = imageList;
    // New glyphs drop any drawn state left from tracking and show the checked state.
    m_drawnPressed = m_checked;
    update();
}

void TTinyButton::Click()
{
    SetChecked(!m_checked);
    emit clicked();
}

void TTinyButton::DrawControl(QPainter &painter, bool pressed) const
{
    QStyleOptionButton option;
    option.initFrom(this);
    option.state |= pressed ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, this);

    // A missing or null glyph leaves only the panel. For example, a 16-pixel glyph on a
    // 23-pixel-wide button starts at x = (23 - 16) / 2 = 3.
    const int glyph = pressed ? 0 : 1;
    if (glyph < m_imageList.size() && !m_imageList[glyph].isNull()) {
        const QPixmap &pixmap = m_imageList[glyph];
        // The device-independent size centres a high-DPI pixmap by its logical size rather than by
        // its pixel count.
        const QSize size = pixmap.deviceIndependentSize().toSize();
        const QPoint topLeft((width() - size.width()) / 2, (height() - size.height()) / 2);
        painter.drawPixmap(topLeft, pixmap);
    }
}

void TTinyButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    DrawControl(painter, m_drawnPressed);
}

void TTinyButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_tracking = true;
    // A checked button is already drawn pressed.
    if (!m_checked)
        setDrawnPressed(true);
}

void TTinyButton::mouseMoveEvent(QMouseEvent *event)
{
    // Leaving the button while the button is held draws it raised, even when it is checked; coming
    // back in draws it pressed again.
    if (m_tracking)
        setDrawnPressed(rect().contains(event->position().toPoint()));
}

void TTinyButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Other buttons, and releases that were not preceded by a tracked press, go to the base class.
    if (event->button() != Qt::LeftButton || !m_tracking) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_tracking = false;
    if (rect().contains(event->position().toPoint())) {
        Click();
    } else {
        // Released outside: no click, and a checked button must not stay drawn raised
        // because the pointer left it while pressed.
        setDrawnPressed(m_checked);
    }
}

void TTinyButton::setDrawnPressed(bool pressed)
{
    if (pressed == m_drawnPressed)
        return;
    m_drawnPressed = pressed;
    update();
}
