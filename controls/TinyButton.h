#pragma once

#include <QList>
#include <QPixmap>
#include <QWidget>

class QPainter;

// A small two-state push button showing a glyph: glyph 0 of its image list while it is
// drawn pressed, glyph 1 while raised. Each click toggles Checked, and the button stays
// pressed while checked. Every tool window uses one as its caption button.
class TTinyButton : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked NOTIFY checkedChanged)

public:
    explicit TTinyButton(QWidget *parent = nullptr);

    bool Checked() const noexcept { return m_checked; }
    void SetChecked(bool checked);

    // The glyphs; not tied to the button's lifetime (pixmaps are shared values).
    const QList<QPixmap> &ImageList() const noexcept { return m_imageList; }
    void SetImageList(const QList<QPixmap> &imageList);

    // Whether the button is currently drawn pushed in.
    bool DrawnPressed() const noexcept { return m_drawnPressed; }

    // Toggles Checked, then raises clicked(), as a click by the user does.
    void Click();

    // Draws the push-button frame and, when there are glyphs, the glyph centred in it.
    void DrawControl(QPainter &painter, bool pressed) const;

    QSize sizeHint() const override;

signals:
    void clicked();
    void checkedChanged(bool checked);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setDrawnPressed(bool pressed);

    QList<QPixmap> m_imageList;
    bool m_checked = false;
    bool m_drawnPressed = false;
    bool m_tracking = false;
};
