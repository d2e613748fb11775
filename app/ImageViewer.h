#pragma once

#include "ImageNavigatorFrm.h"

#include <QFlags>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QScrollBar;
class QSplitter;
class QToolButton;


// The zoomable picture control: its own copy of a picture shown at 1 to 1600 %,
// scroll bars, painting of the visible part only, and the mapping between picture
// pixels and workspace pixels (picture pixels x zoom / 100). Client pixels are
// workspace pixels minus the scroll offsets.
class TImageViewer : public QWidget
{
    Q_OBJECT

public:
    enum TImageViewerOption { ivShowNavigator = 0x1, ivShowUtilities = 0x2 };
    Q_DECLARE_FLAGS(TImageViewerOptions, TImageViewerOption)
    enum TImageNavigatorOption { ivHotTrack = 0x1, ivAutoClose = 0x2 };
    Q_DECLARE_FLAGS(TImageNavigatorOptions, TImageNavigatorOption)
    enum class TNavigatorBtnStyle { nbDefault, nbCustom };

    static constexpr double MinZoom = 1.0;
    static constexpr double MaxZoom = 1600.0;

    explicit TImageViewer(QWidget *parent = nullptr);
    ~TImageViewer() override;

    // Mapping; conversions truncate.
    QPoint WorkspaceToImage(QPoint p) const;
    QRect WorkspaceToImage(const QRect &r) const;
    QPoint ImageToWorkspace(QPoint p) const;
    QRect ImageToWorkspace(const QRect &r) const;
    int GetOffsetX() const;
    int GetOffsetY() const;

    double zoom() const noexcept { return m_zoom; }
    // Throws EInvalidOperation outside 1..1600.
    void SetZoom(double zoom);
    void ZoomToFit();
    void ZoomAt(const QRect &workspaceRect);
    void ZoomAt(double zoom, int x, int y);
    void FactorZoomIn();
    void FactorZoomOut();
    const QStringList &ZoomFactors() const noexcept { return m_zoomFactors; }
    void SetZoomFactors(const QStringList &factors);

    // The shown picture. Edits through Bitmap() are announced with BitmapChanged(),
    // which resets the picture rectangle and the zoom unless the bitmap is locked.
    const QImage &bitmap() const noexcept { return m_bitmap; }
    QImage &Bitmap() noexcept { return m_bitmap; }
    void SetBitmap(const QImage &bitmap);
    void BitmapChanged();
    void LockBitmap();
    void UnlockBitmap(bool repaint);
    bool isBitmapLocked() const noexcept { return m_locked; }
    void RepaintImage(bool invalidate = true);
    // Schedules a repaint of the part of the view that shows `picture` (picture pixels)
    // and nothing else.
    void RepaintPictureRect(const QRect &picture);

    void ScrollTo(int x, int y);
    // Rectangles with exclusive right and bottom, as QRect's width and height give them.
    QRect pictureRect() const noexcept { return m_pictureRect; }
    QRect workspaceRect() const noexcept { return m_workspaceRect; }
    QRect visibleRect() const noexcept { return m_visibleRect; }
    QRect CalculateClientRect() const;

    TImageViewerOptions Options() const noexcept { return m_options; }
    void SetOptions(TImageViewerOptions options);
    TImageNavigatorOptions NavigatorOptions() const noexcept { return m_navigatorOptions; }
    void SetNavigatorOptions(TImageNavigatorOptions options);
    TNavigatorBtnStyle NavigatorBtnStyle() const noexcept { return m_btnStyle; }
    void SetNavigatorBtnStyle(TNavigatorBtnStyle style);
    QIcon GetNavigatorBtnGlyph() const;
    void SetNavigatorBtnGlyph(const QIcon &glyph);

    // The parent for controls placed on the viewer's bottom bar.
    QWidget *UtilityPanel() const noexcept { return m_utilityPanel; }
    TImageNavigatorFrm *ImageNavigator() const noexcept { return m_navigator; }
    QScrollBar *horizontalScrollBar() const noexcept { return m_hBar; }
    QScrollBar *verticalScrollBar() const noexcept { return m_vBar; }
    // Shows the navigator as its button does.
    void ShowNavigator();

signals:
    void zoomChanged();
    // Called around painting; the bitmap is locked meanwhile. `exposed` is the part of
    // the client area being painted.
    void beforePaint(QPainter *painter, const QRect &exposed);
    void afterPaint(QPainter *painter, const QRect &exposed);
    // Between the two, for whoever draws over the picture: `strip`, a part of the
    // exposed area, has got its picture. At 100 % on a picture of the screen's own kind
    // the picture is drawn in strips of rows that fit the processor's cache, each
    // followed by this signal while its pixels are still there; otherwise the whole
    // exposed area is one strip. Strips come from the top down and cover the exposed
    // area once.
    void pictureStripPainted(QPainter *painter, const QRect &strip);
    void mouseEntered();
    void mouseLeft();
    // Mouse in client pixels.
    void mousePressed(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void mouseMoved(Qt::KeyboardModifiers shift, int x, int y);
    void mouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void doubleClicked();
    // Every key reaches these (also keys that would otherwise be shortcuts, unless Alt
    // is held); the viewer takes them whatever a receiver does.
    void keyPressed(QKeyEvent *event);
    void keyReleased(QKeyEvent *event);
    // A drag entering or moving over the picture: a receiver accepts it through the
    // event (refused unless one does); then a drop over it.
    void dragMoved(QDragMoveEvent *event);
    void dropped(QDropEvent *event);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The picture at 100 % inside `area` (client pixels), `target` its part the picture
    // covers, with the strips' signals.
    void paintAtFullSize(QPainter &p, const QRect &area, const QRect &target, QPoint offset);
    void SetVisibleRect(QRect rect);
    void UpdateVisibleRect();
    void ShowScrollBars(bool show);
    void layoutChildren();
    void layoutScrollBarPanel();
    void onHorizontalBar(int position);
    void onVerticalBar(int position);
    int barExtent() const;
    bool bottomPanelVisible() const;

    QImage m_bitmap;
    bool m_locked = false;
    double m_zoom = 100.0;
    QRect m_pictureRect;
    QRect m_workspaceRect;
    QRect m_visibleRect;
    QStringList m_zoomFactors;
    TImageViewerOptions m_options = TImageViewerOptions(ivShowNavigator | ivShowUtilities);
    TImageNavigatorOptions m_navigatorOptions = TImageNavigatorOptions(ivHotTrack);
    TNavigatorBtnStyle m_btnStyle = TNavigatorBtnStyle::nbDefault;
    bool m_barsShown = false;

    QWidget *m_bottomPanel = nullptr;
    QSplitter *m_splitter = nullptr;
    QWidget *m_utilityPanel = nullptr;
    QWidget *m_hBarPanel = nullptr;
    QWidget *m_buttonPanel = nullptr;
    QToolButton *m_navigatorButton = nullptr;
    QScrollBar *m_hBar = nullptr;
    QScrollBar *m_vBar = nullptr;
    QPointer<TImageNavigatorFrm> m_navigator;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TImageViewer::TImageViewerOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(TImageViewer::TImageNavigatorOptions)
