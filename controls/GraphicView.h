#pragma once

#include "GraphicItems.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPalette>
#include <QPoint>

#include <functional>

class QFont;
class TDragColorObject;

enum TDisplayStyle { dsText, dsSmallThumbnails, dsLargeThumbnails, dsSmallList, dsLargeList };

// A scrolling list of items with a caption and a picture, in one of five styles, with
// single or multiple selection, a drag start when the pointer leaves the press point
// and a double-click signal. All items are laid out; only the visible part is drawn.
class TGraphicView : public QAbstractScrollArea
{
    Q_OBJECT
    Q_PROPERTY(int Style READ Style WRITE SetStyle)
    Q_PROPERTY(bool MultiSelect READ MultiSelect WRITE SetMultiSelect)
    Q_PROPERTY(bool BorderStyle READ BorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE SetBorderWidth)

public:
    enum TDragMode { dmManual, dmAutomatic };
    // Builds the payload of a drag; none starts no drag.
    using StartDragHandler = std::function<TDragColorObject *(TGraphicView &view)>;
    // Carries out a drag and owns the payload (tests replace it).
    using DragRunner = std::function<void(TDragColorObject *payload)>;

    explicit TGraphicView(QWidget *parent = nullptr);
    ~TGraphicView() override;

    TGraphicItems &Items() noexcept { return m_items; }
    const TGraphicItems &Items() const noexcept { return m_items; }
    void SetItems(const TGraphicItems &items) { m_items.Assign(items); }

    TDisplayStyle Style() const noexcept { return m_style; }
    void SetStyle(int style);
    bool MultiSelect() const noexcept { return m_multiSelect; }
    void SetMultiSelect(bool multiSelect) noexcept { m_multiSelect = multiSelect; }
    // true = a single sunken border, false = none.
    bool BorderStyle() const noexcept { return m_borderStyle; }
    void SetBorderStyle(bool single);
    int BorderWidth() const noexcept { return m_borderWidth; }
    void SetBorderWidth(int width);
    TDragMode DragMode() const noexcept { return m_dragMode; }
    void SetDragMode(TDragMode mode) noexcept { m_dragMode = mode; }
    void SetOnStartDrag(StartDragHandler handler) { m_onStartDrag = std::move(handler); }
    void SetDragRunner(DragRunner runner) { m_dragRunner = std::move(runner); }

    TGraphicItem *GetSelected() const;
    // The next selected item after `item` (from the start for none).
    TGraphicItem *GetNextSelectedItem(const TGraphicItem *item) const;
    // Makes `item` the only selected item (none clears the selection).
    void SetSelected(TGraphicItem *item);
    // Unselects every item without repainting.
    void ClearSelection();
    // The item at a viewport point.
    TGraphicItem *GetItemAt(int x, int y) const;

    // The size of the laid-out content and the point of it shown at the viewport's top left.
    QSize ContentSize() const noexcept { return m_content; }
    // The part of the client that shows content: the client less the shown bars.
    QSize ShownSize() const noexcept { return m_shown; }
    QPoint ScrollOffset() const;
    // The visible part as painted.
    QImage Render() const;

    // The collection's refresh: lays out again and repaints.
    void ItemsChanged();

    QSize sizeHint() const override { return {121, 97}; }

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void relayout();
    QSize clientSize() const;
    int widestCaption();

    TGraphicItems m_items;
    TDisplayStyle m_style = dsText;
    bool m_multiSelect = false;
    bool m_borderStyle = true;
    int m_borderWidth = 0;
    TDragMode m_dragMode = dmManual;
    StartDragHandler m_onStartDrag;
    DragRunner m_dragRunner;
    QPoint m_pressPoint;
    bool m_dragStarted = false;
    QSize m_content;
    QSize m_shown;
    int m_columns = 1;
    int m_widestCaption = 0;
};

namespace GraphicViewMath {

// Row height of the row styles, cell side of the thumbnail styles.
int Step(TDisplayStyle style);
bool IsThumbnails(TDisplayStyle style);

struct Layout
{
    QSize content;
    int columns = 1;
    bool horizontalBar = false;
    bool verticalBar = false;
};
// The content for n items in a client of `client` size: as wide as the client or the
// widest caption; narrowed by the bar when the height does not fit.
Layout LayoutFor(TDisplayStyle style, qsizetype n, QSize client, int widestCaption, int barExtent);
// Where item i lies in the content (inclusive QRect).
QRect ItemRect(TDisplayStyle style, qsizetype i, int columns, int contentWidth);
// The index of the item at a content point, or -1.
qsizetype IndexAt(TDisplayStyle style, qsizetype n, int columns, int contentWidth, QPoint p);

// The part `visible` (content coordinates) of the laid-out items.
QImage Render(const TGraphicItems &items, TDisplayStyle style, int columns, int contentWidth, const QRect &visible,
              const QPalette &palette, const QFont &font);

} // namespace GraphicViewMath
