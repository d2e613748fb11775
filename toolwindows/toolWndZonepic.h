#pragma once

#include "AreaColorTarget.h"
#include "Color.h"
#include "DockingForm.h"
#include "QORArea.h"
#include "QORAreas.h"

#include <QPointer>

#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QMimeData;
class QToolBar;
class QWidget;
class TColorHistory;
class TCurrentColor;
class TPictureHost;
class TZonepicAreaList;
class TZonepicItem;

// "Zonepic Areas": the areas of the open picture, and where a colour reaches an area,
// whether dropped on a row or on the picture, typed or pasted as a code, or clicked
// with a row's paint button. The main window is reached only through its picture host.
class TtoolWndZonepic : public TDockingForm, public TAreaColorTarget
{
    Q_OBJECT

public:
    TtoolWndZonepic(QWidget *owner, TPictureHost &host);
    ~TtoolWndZonepic() override;

    // Binds the areas of the open picture (none when no picture is open) and rebuilds
    // the rows when they differ from the present ones.
    void SetAreas(TQORAreas *areas);
    TQORAreas *Areas() const noexcept { return FQORAreas; }
    // Rebuilds the rows: one per area, in collection order.
    void RefreshAreaList();
    // Appends the row of an area that a selection has just made.
    void AddAreaItem(TQORArea::Id id);

    // Applies `color` (clNone removes the colour) to the item's area and recolours the
    // Colorize picture. `sender` is the area list when a code was typed into a row.
    void ZonepicAreaList1ItemQORChanged(QObject *sender, TZonepicItem *item, TColor color);
    // TAreaColorTarget: the rows by index, for the colour-list dialogs.
    int AreaItemCount() const override;
    TQORArea *AreaOfItem(int index) const override;
    void ApplyColorToItem(int index, TColor color) override;
    void RepaintAreaList() override;

    // Applies the first colour of a colour payload to the item's area.
    void DropColorOnItem(const QMimeData *data, TZonepicItem *item);
    // The same for the row showing the area; nothing when no row shows it.
    void DropColorOnItem(const QMimeData *data, TQORArea::Id areaId);

    // Applies `color` with its exact `code` to the selected row's area, as a colour
    // chosen in another window: nothing without a selected, unlocked area or, with
    // `colorizeOnly`, outside the Colorize tab; warning 1021 and a silent abort for an
    // area without rectangles. Not recorded in the history. True when applied.
    bool ApplyToSelectedArea(TColor color, const QString &code, bool colorizeOnly);

    // The colour window (default material, material names and items) and the history
    // (the newest colour for a paint click); either may be missing.
    void SetCurrentColorRole(TCurrentColor *current) noexcept { m_current = current; }
    void SetColorHistory(TColorHistory *history) noexcept { m_history = history; }

    // Whether applying a colour records it in the history and preview windows.
    bool AddToHistory() const noexcept { return FAddToHistory; }
    void SetAddToHistory(bool add) noexcept { FAddToHistory = add; }

    // Sets every action's enabled and checked state from the picture's state.
    void UpdateActions();

    // Handlers of the list.
    void ZonepicAreaList1SelectItem(TZonepicItem *item);
    void ZonepicAreaList1VisibleClick(TZonepicItem *item);
    void ZonepicAreaList1DblClick();
    QMimeData *ZonepicAreaList1StartDrag(TZonepicItem &item);
    bool ZonepicAreaList1DragOver(QObject *source, const QMimeData *data, QPoint client);
    void ZonepicAreaList1DragDrop(QObject *source, const QMimeData *data, QPoint client);
    void ZonepicAreaList1PaintClick(TZonepicItem *item);

    // Actions.
    void NewZonepic1Execute();
    void DeleteZonepic1Execute();
    void Properties1Execute();
    void LockAll1Execute(bool locked);
    void MoveAreaUpExecute();
    void MoveAreaDownExecute();
    void MergeVisible1Execute();
    void ClearColor1Execute();
    void ApplyAll1Execute();
    void EditCopy1Execute();
    void EditPaste1Execute();
    void FormulateColor1Execute();
    // The scheme report and the colour-chip report of the coloured areas, modal.
    void GenerateReport1Execute();
    void GenerateChip1Execute();
    void mnuZonepicPopupPopup();

    QWidget *Panel1 = nullptr;
    QCheckBox *chkLockAll = nullptr;
    QLabel *imgLockAll = nullptr;
    TZonepicAreaList *ZonepicAreaList1 = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QMenu *mnuZonepicPopup = nullptr;

    QAction *NewZonepic1 = nullptr;
    QAction *DeleteZonepic1 = nullptr;
    QAction *Properties1 = nullptr;
    QAction *LockAll1 = nullptr;
    QAction *GenerateReport1 = nullptr;
    QAction *EditCopy1 = nullptr;
    QAction *EditPaste1 = nullptr;
    QAction *MoveAreaUp = nullptr;
    QAction *MoveAreaDown = nullptr;
    QAction *MergeVisible1 = nullptr;
    QAction *GenerateChip1 = nullptr;
    QAction *FormulateColor1 = nullptr;
    QAction *ClearColor1 = nullptr;
    QAction *ApplyAll1 = nullptr;

signals:
    // A colour reached an area while FAddToHistory was set: the history and the preview
    // record it.
    void ColorRecorded(TColor color, const QString &code);
    // The colour window's views follow a colour applied here.
    void SyncViewsRequested(TColor color);

private:
    void buildActions();
    void buildControls();
    TZonepicItem *selectedItem() const;
    TQORArea *selectedArea() const;
    // Makes the areas ready for recolouring on several threads at once.
    void prepareAll(const std::vector<TQORArea::Id> &ids);
    // Warning 1021 and a silent abort for an area without rectangles.
    static void requireRectangles(const TQORArea &area);
    void recolor(const TQORArea &area, TColor color);
    void moveSelected(int step);

    TPictureHost &m_host;
    TCurrentColor *m_current = nullptr;
    TColorHistory *m_history = nullptr;
    QPointer<TQORAreas> FQORAreas;
    bool FAddToHistory = true;
    bool FCanFormulate = false;
    bool m_clipboardHasText = false;
    bool m_repaintPending = false;
};

// The one areas window, set by its constructor.
extern TtoolWndZonepic *toolWndZonepic;
