#pragma once

#include <QWidget>

class QToolButton;
class TBaseToolWindowForm;
class TTinyButton;

// The caption that a floating tool window draws itself: its title, the roll-up button
// and a close button. Pressing it starts moving the window; releasing it over another
// tool window docks there.
class TToolWindowTitleBar : public QWidget
{
    Q_OBJECT

public:
    explicit TToolWindowTitleBar(TBaseToolWindowForm *window);

    TTinyButton *MinimizeButton() const noexcept { return m_minimize; }
    QToolButton *CloseButton() const noexcept { return m_close; }

    // The area in which a press counts as a press on the roll-up button: its rectangle
    // grown by 3 pixels on every side, edges included.
    QRect MinimizeHitArea() const;

    // The title as the caption shows it: whole wherever the window takes its smallest
    // size from its layout, cut short only where a window is narrower.
    QString ShownCaption() const;

    QSize sizeHint() const override;
    // Room for the whole title beside the buttons; a tab host's title, which lists its
    // tabs, may be cut short.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QRect captionRect() const;

    TBaseToolWindowForm *m_window;
    TTinyButton *m_minimize;
    QToolButton *m_close;
};
