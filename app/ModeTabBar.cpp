/*
 * A vertical tab bar whose tab changes by mouse press or navigation key can be vetoed by the
 * optional Changing callback, which mayChange consults; with no callback set every change passes.
 * Painting draws each tab's shape through the style with its text removed, then draws the caption
 * itself, turned upward, bold and coloured for the current tab. tabSizeHint lengthens tabs so the
 * bold caption always fits.
 */
#include "ModeTabBar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QWheelEvent>

TModeTabBar::TModeTabBar(QWidget *parent)
    : QTabBar(parent)
{
    setShape(QTabBar::RoundedWest);
    setFocusPolicy(Qt::StrongFocus);
    setDrawBase(false);
}

bool TModeTabBar::mayChange()
{
    return !Changing || Changing();
}

void TModeTabBar::mousePressEvent(QMouseEvent *event)
{
    const int index = tabAt(event->position().toPoint());
    // Only a left press on a different tab is vetoed; a press on the current tab, on empty space
    // or with another button always reaches QTabBar.
    if (event->button() == Qt::LeftButton && index >= 0 && index != currentIndex() && !mayChange()) {
        event->accept();
        return;
    }
    QTabBar::mousePressEvent(event);
}

void TModeTabBar::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        if (!mayChange()) {
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QTabBar::keyPressEvent(event);
}

void TModeTabBar::wheelEvent(QWheelEvent *event)
{
    // The wheel zooms the picture; it never turns the tabs.
    event->ignore();
}

QSize TModeTabBar::tabSizeHint(int index) const
{
    QSize size = QTabBar::tabSizeHint(index);
    // Room for the bold caption.
    QFont bold = font();
    bold.setBold(true);
    // On a west-side bar the caption runs along the tab's height, so the bold text's width plus 16
    // pixels of margin sets the minimum height.
    const int text = QFontMetrics(bold).horizontalAdvance(tabText(index)) + 16;
    size.setHeight(qMax(size.height(), text));
    return size;
}

void TModeTabBar::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab option;
        initStyleOption(&option, i);
        option.text.clear();
        painter.drawControl(QStyle::CE_TabBarTabShape, option);

        const QRect r = tabRect(i);
        const bool active = i == currentIndex();
        QFont font = this->font();
        font.setBold(active);
        painter.save();
        painter.setClipRect(r);
        painter.setFont(font);
        painter.setPen(active ? QColor::fromRgb(ActiveColor) : palette().color(QPalette::WindowText));
        // The caption reads upwards from the tab's bottom-left corner.
        const QPoint origin = active ? QPoint(r.left() + 3, r.bottom() - 5) : QPoint(r.left() + 2, r.bottom() - 2);
        painter.translate(origin);
        painter.rotate(-90);
        painter.drawText(QPoint(0, QFontMetrics(font).ascent()), tabText(i));
        painter.restore();
    }
}
