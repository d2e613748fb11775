#pragma once

#include "Color.h"
#include "QORArea.h"
#include "ZonepicItems.h"

#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QPoint>

#include <functional>
#include <vector>

class QLineEdit;
class QMimeData;
class QScrollBar;

// What the button column of the list offers: the main window's edit tab.
enum class TVNMode { Original = 0, Prepare = 1, Colorize = 2 };

// Where a point lies on the list.
enum class TZonepicHit {
    Button = 1,   // the visibility or paint button of a row
    Row = 3,      // elsewhere on a row
    Code = 4,     // the code box of a row
    Nowhere = 5,  // below the last row
};

// The owner-drawn list of the open picture's areas: per row a button column (eye in
// Prepare, brush or lock in Colorize), the area's name and a box in the area's colour
// with its QOR Code, which a click opens for typing. The list changes only an area's
// Visible, Selected and QOR; everything else goes to the host through signals.
//
// Coordinates called "client" are relative to the inside of the frame; rows are drawn
// into one buffer, 32 pixels a row, of which the scroll bar shows a part.
class TZonepicAreaList : public QFrame
{
    Q_OBJECT

public:
    static constexpr int RowHeight = 32;

    // The padlock of locked rows, also shown by the windows that lock areas.
    static const QImage &LockGlyph();

    // Decides what a drag of the selected row carries; none starts no drag.
    using StartDragHandler = std::function<QMimeData *(TZonepicItem &item)>;
    // Whether a drop of `data` from `source` may land at the client point.
    using DragOverHandler = std::function<bool(QObject *source, const QMimeData *data, QPoint client)>;
    // Carries out a drag that a handler's payload started (tests replace it).
    using DragRunner = std::function<void(QMimeData *data)>;

    explicit TZonepicAreaList(QWidget *parent = nullptr);
    ~TZonepicAreaList() override;

    TZonepicItems &Items() noexcept { return m_items; }
    const TZonepicItems &Items() const noexcept { return m_items; }
    void SetZonepicItems(const TZonepicItems &items);

    // The first item whose area is selected, or none.
    TZonepicItem *GetSelected() const;
    // Makes `item`'s area the only selected one (none deselects all).
    void SetSelected(TZonepicItem *item);

    // Hits in client coordinates.
    TZonepicItem *GetItemAt(int x, int y) const;
    TZonepicHit GetHitTestInfoAt(int x, int y) const;
    TZonepicHit GetHitTestInfoAt(const TZonepicItem *item, int x, int y) const;

    TVNMode Mode() const noexcept { return m_mode; }
    void SetMode(TVNMode mode);

    // Closes the code editor without applying it.
    void CancelEdit();
    // Applies the editor's code to the area it was opened for.
    void ApplyEditorCode();
    // The code editor: none before the first click on a row.
    QLineEdit *Editor() const noexcept { return m_editor; }
    bool IsEditing() const;

    // Background of the rows (the window colour unless set).
    QColor Color() const;
    void SetColor(const QColor &color);
    int BorderWidth() const noexcept { return m_borderWidth; }
    void SetBorderWidth(int width);

    // The hint of the row last under the pointer ("\n\r" between lines).
    const QString &Hint() const noexcept { return m_hint; }
    bool ShowHint() const noexcept { return m_showHint; }
    void SetShowHint(bool show) noexcept { m_showHint = show; }

    void SetOnStartDrag(StartDragHandler handler) { m_startDrag = std::move(handler); }
    void SetOnDragOver(DragOverHandler handler) { m_dragOver = std::move(handler); }
    void SetDragRunner(DragRunner runner) { m_dragRunner = std::move(runner); }

    // Client rectangle (widget coordinates) and the point conversions.
    QRect ClientRect() const;
    QPoint ClientToWidget(QPoint client) const { return client + ClientRect().topLeft(); }
    QPoint WidgetToClient(QPoint widget) const { return widget - ClientRect().topLeft(); }

    QScrollBar *ScrollBar() const noexcept { return m_scrollBar; }
    // The rows in view as drawn: the list from the scroll position down, one client
    // height at most, in the buffer's width (drawn first when a change is pending or the
    // list scrolled). Only these rows are ever drawn.
    const QImage &PaintBuffer() const;
    int CalcBitmapHeight() const noexcept { return int(m_items.Count()) * RowHeight; }

    // Lays the rows out at once and draws them on the next paint: a burst of changes
    // (a colour list applied row by row) draws the rows once.
    void Repaint();
    // Lays out and draws the rows now.
    void BuildPaintBufferBmp();

    QSize sizeHint() const override { return {212, 97}; }

signals:
    void OnVisibleClick(TZonepicItem *item);
    void OnSelectItem(TZonepicItem *item);
    // A code typed into a row: `item`'s area has the code, `color` its screen colour.
    void OnItemQORChanged(TZonepicItem *item, TColor color);
    void OnPaintClick(TZonepicItem *item);
    void OnDblClick();
    void OnDragDrop(QObject *source, const QMimeData *data, QPoint client);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TZonepicItems;
    // Rows were added, removed or moved: no row is found until the next layout.
    void forgetRows() noexcept
    {
        m_rows.clear();
        m_bufferStale = true;
    }
    // Row rectangles, buffer size and scroll bar.
    void layoutRows();
    void drawRows() const;
    void BuildInplaceEditor();
    void EditorExit();
    void layoutScrollBar();
    int scrollPosition() const;
    // The row's button rectangle B and code rectangle C (buffer coordinates, inclusive).
    static QRect buttonRect(const QRect &row);
    static QRect codeRect(const QRect &row);
    void drawPressedButton(const TZonepicItem &item);
    void UpdateHint(QPoint client, QPoint global);
    bool acceptsDrop(QDropEvent *event) const;
    void focusList();

    TZonepicItems m_items;
    // The rows in view, drawn from the rows' state when first needed after a change.
    mutable QImage m_buffer;
    mutable bool m_bufferStale = false;
    // The scroll position the buffer was drawn at.
    mutable int m_bufferPosition = 0;
    // The whole list: the buffer's width and every row's height.
    QSize m_bufferSize;
    // The items that take a row, top to bottom.
    std::vector<TZonepicItem *> m_rows;
    QScrollBar *m_scrollBar = nullptr;
    QLineEdit *m_editor = nullptr;
    bool m_editorExitAttached = true;
    // The area the editor was opened for, and the text it started with.
    TQORArea::Id m_editAreaId = 0;
    QString m_editStartText;
    TVNMode m_mode = TVNMode::Original;
    QPoint m_downPos;
    bool m_leftDown = false;
    // The row drawn pushed in until the button is released (buffer coordinates).
    QRect m_pressedButton;
    TQORArea::Id m_hintAreaId = 0;
    QString m_hint;
    bool m_showHint = true;
    QColor m_color;
    int m_borderWidth = 0;
    StartDragHandler m_startDrag;
    DragOverHandler m_dragOver;
    DragRunner m_dragRunner;
};
