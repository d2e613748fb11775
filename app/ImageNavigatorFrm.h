#pragma once

#include <QImage>
#include <QWidget>

class TImageViewer;

// The viewer's overview: the whole picture with the visible part as a red
// rectangle that can be dragged to scroll the viewer.
class TImageNavigatorFrm : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize ClientSize{148, 129};

    explicit TImageNavigatorFrm(TImageViewer *viewer);

    void SetPicture(const QImage &picture) { m_picture = picture; }
    // The visible part of the viewer in picture pixels; set before showing.
    void SetSourceViewRect(const QRect &rect) { m_sourceViewRect = rect; }

    QWidget *pbImage() const noexcept { return m_paintBox; }
    QRect pictureRect() const noexcept { return m_pictureRect; }
    QRect viewRect() const noexcept { return m_viewRect; }
    double scale() const noexcept { return m_scale; }

    bool HotTrack = true;
    bool AutoClose = false;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FitPicture();
    void paintBox();
    void mouseDown(QMouseEvent *event);
    void mouseMove(QMouseEvent *event);
    void mouseUp(QMouseEvent *event);
    void ScrollViewer();

    TImageViewer *m_viewer;
    QWidget *m_paintBox;
    QImage m_picture;
    QRect m_pictureRect;
    double m_aspect = 1.0;
    double m_scale = 100.0;
    QRect m_viewRect;
    QRect m_sourceViewRect;
    bool m_dragging = false;
    QPoint m_grab;
};
