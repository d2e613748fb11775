/*
 * Implements the Zonepic Areas tool window: a list whose rows each point at an area in the
 * collection given to SetAreas, with a lock checkbox, a context menu and a toolbar. Every action
 * and list signal runs its handler through guarded(), and UpdateActions sets what is enabled from
 * the picture host's mode, the selected row and a cached clipboard flag, each time the event loop
 * is about to wait. Applying a colour always ends in ZonepicAreaList1ItemQORChanged, which
 * switches the host to Colorize and recolours the area into the viewer's bitmap. Mode switches,
 * dialogs and background work can rebuild the rows, so the handlers keep area ids and look areas
 * up again afterwards. Merge Visible unites the visible areas' regions, on worker threads when
 * they are large, and redoes the union until the set of areas stops changing.
 */
#include "toolWndZonepic.h"

#include "ClientDataSet.h"
#include "ColorChipDlg.h"
#include "ColorHistory.h"
#include "ColorManager.h"
#include "CurrentColor.h"
#include "DragColorObject.h"
#include "Exception.h"
#include "ImageViewer.h"
#include "MessageDlg.h"
#include "Mixwell.h"
#include "Options.h"
#include "PictureHost.h"
#include "ParallelBands.h"
#include "PreparedArea.h"
#include "QORAreas.h"
#include "Regions.h"
#include "QORColorModel.h"
#include "ReportFormV2.h"
#include "StringTable.h"
#include "Termination.h"
#include "UserInterface.h"
#include "ZonepicAreaList.h"
#include "ZonepicPropsDlg.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <vector>

// Set by the constructor; the destructor clears it only while it still points at that window, so a
// second window does not null out the first.
TtoolWndZonepic *toolWndZonepic = nullptr;

namespace {

// The wait cursor and the viewer's bitmap lock of one application, undone on every path;
// the recolour repaints only the part of the view it changed.
class TApplyGuard
{
public:
    // The wait cursor is pushed before the bitmap is locked, and the destructor undoes the two in
    // reverse order.
    explicit TApplyGuard(TImageViewer *viewer)
        : m_viewer(viewer)
    {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        if (m_viewer)
            m_viewer->LockBitmap();
    }
    ~TApplyGuard()
    {
        // The viewer is held through QPointer, so a viewer destroyed during the application reads
        // as null here and only the cursor is restored.
        if (m_viewer)
            m_viewer->UnlockBitmap(false);
        QGuiApplication::restoreOverrideCursor();
    }
    TApplyGuard(const TApplyGuard &) = delete;
    TApplyGuard &operator=(const TApplyGuard &) = delete;

private:
    QPointer<TImageViewer> m_viewer;
};

// Sets a flag for a scope and puts it back, also when an exception passes.
class TFlagGuard
{
public:
    // The flag is held by reference, so it must outlive the guard; nested guards each put back the
    // value they found.
    TFlagGuard(bool &flag, bool value)
        : m_flag(flag)
        , m_old(flag)
    {
        m_flag = value;
    }
    ~TFlagGuard() { m_flag = m_old; }
    TFlagGuard(const TFlagGuard &) = delete;
    TFlagGuard &operator=(const TFlagGuard &) = delete;

private:
    bool &m_flag;
    bool m_old;
};


} // namespace

// The actions are built before the controls because buildControls puts them into the menu and the
// toolbar. Built the other way round, every menu entry would still be null and the menu loop would
// add only separators.
TtoolWndZonepic::TtoolWndZonepic(QWidget *owner, TPictureHost &host)
    : TDockingForm(owner, QStringLiteral("toolWndZonepic"), QSize(389, 244))
    , m_host(host)
{
    setWindowTitle(QStringLiteral("Zonepic Areas"));
    SetHelpContext(1121);
    buildActions();
    buildControls();

    // Asking the clipboard can mean a round trip to its owner: once per change.
    auto readClipboard = [this] {
        // Any exception from asking the clipboard leaves m_clipboardHasText at its last value
        // instead of escaping the signal.
        try {
            const QMimeData *data = QGuiApplication::clipboard()->mimeData();
            m_clipboardHasText = data && data->hasText();
        } catch (...) {
            // The state stays as it was.
        }
    };
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, readClipboard);
    // dataChanged fires only on later changes, so the flag is read once now to start out right.
    readClipboard();
    // Other windows change the picture's state directly: the actions catch up whenever
    // the event loop runs dry.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TtoolWndZonepic::UpdateActions);

    toolWndZonepic = this;
    // Runs before any area collection is set, so everything that needs areas starts out disabled.
    UpdateActions();
}

TtoolWndZonepic::~TtoolWndZonepic()
{
    if (toolWndZonepic == this)
        toolWndZonepic = nullptr;
}

void TtoolWndZonepic::buildActions()
{
    // A null execute gives an action with no triggered handler: LockAll1 is driven by the
    // checkbox's clicked signal instead.
    auto make = [this](const QString &caption, void (TtoolWndZonepic::*execute)()) {
        auto *action = new QAction(caption, this);
        if (execute)
            connect(action, &QAction::triggered, this, [this, execute] { guarded([&] { (this->*execute)(); }); });
        return action;
    };
    NewZonepic1 = make(QStringLiteral("&New Zonepic Area"), &TtoolWndZonepic::NewZonepic1Execute);
    DeleteZonepic1 = make(QStringLiteral("&Delete Zonepic Area"), &TtoolWndZonepic::DeleteZonepic1Execute);
    Properties1 = make(QStringLiteral("&Properties..."), &TtoolWndZonepic::Properties1Execute);
    // No caption: its enabled and checked states serve only as the source that UpdateActions
    // copies onto chkLockAll.
    LockAll1 = make(QString(), nullptr);
    LockAll1->setCheckable(true);
    GenerateReport1 = make(QStringLiteral("Generate Report..."), &TtoolWndZonepic::GenerateReport1Execute);
    EditCopy1 = make(QStringLiteral("&Copy QOR"), &TtoolWndZonepic::EditCopy1Execute);
    EditPaste1 = make(QStringLiteral("&Paste QOR Code"), &TtoolWndZonepic::EditPaste1Execute);
    MoveAreaUp = make(QStringLiteral("Move Area Up"), &TtoolWndZonepic::MoveAreaUpExecute);
    MoveAreaDown = make(QStringLiteral("Move Area Down"), &TtoolWndZonepic::MoveAreaDownExecute);
    MergeVisible1 = make(QStringLiteral("&Merge Visible"), &TtoolWndZonepic::MergeVisible1Execute);
    GenerateChip1 = make(QStringLiteral("Generate Harmony Report"), &TtoolWndZonepic::GenerateChip1Execute);
    FormulateColor1 = make(QStringLiteral("&Formulate Color..."), &TtoolWndZonepic::FormulateColor1Execute);
    ClearColor1 = make(QStringLiteral("&Clear Color"), &TtoolWndZonepic::ClearColor1Execute);
    ApplyAll1 = make(QStringLiteral("&Apply All Colors"), &TtoolWndZonepic::ApplyAll1Execute);
}

void TtoolWndZonepic::buildControls()
{
    auto *layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel1 = new QWidget(ClientArea());
    auto *panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(4, 2, 4, 2);
    chkLockAll = new QCheckBox(Panel1);
    imgLockAll = new QLabel(Panel1);
    imgLockAll->setPixmap(QPixmap::fromImage(TZonepicAreaList::LockGlyph()));
    panelLayout->addWidget(chkLockAll);
    panelLayout->addWidget(imgLockAll);
    panelLayout->addStretch();
    // clicked fires only on user interaction, never on setChecked, so the syncing in UpdateActions
    // does not lock or unlock areas.
    connect(chkLockAll, &QCheckBox::clicked, this, [this](bool checked) {
        guarded([&] { LockAll1Execute(checked); });
    });
    layout->addWidget(Panel1);

    ZonepicAreaList1 = new TZonepicAreaList(ClientArea());
    layout->addWidget(ZonepicAreaList1, 1);
    // The drag callbacks return values to the list (the payload and whether a drop is accepted),
    // so they are called directly and not through guarded.
    ZonepicAreaList1->SetOnStartDrag([this](TZonepicItem &item) { return ZonepicAreaList1StartDrag(item); });
    ZonepicAreaList1->SetOnDragOver([this](QObject *source, const QMimeData *data, QPoint client) {
        return ZonepicAreaList1DragOver(source, data, client);
    });
    connect(ZonepicAreaList1, &TZonepicAreaList::OnSelectItem, this,
            [this](TZonepicItem *item) { guarded([&] { ZonepicAreaList1SelectItem(item); }); });
    connect(ZonepicAreaList1, &TZonepicAreaList::OnVisibleClick, this,
            [this](TZonepicItem *item) { guarded([&] { ZonepicAreaList1VisibleClick(item); }); });
    connect(ZonepicAreaList1, &TZonepicAreaList::OnPaintClick, this,
            [this](TZonepicItem *item) { guarded([&] { ZonepicAreaList1PaintClick(item); }); });
    connect(ZonepicAreaList1, &TZonepicAreaList::OnItemQORChanged, this, [this](TZonepicItem *item, TColor color) {
        // The list itself is passed as the sender, which makes ZonepicAreaList1ItemQORChanged also
        // emit SyncViewsRequested for an edit made in a row.
        guarded([&] { ZonepicAreaList1ItemQORChanged(ZonepicAreaList1, item, color); });
    });
    connect(ZonepicAreaList1, &TZonepicAreaList::OnDblClick, this,
            [this] { guarded([&] { ZonepicAreaList1DblClick(); }); });
    connect(ZonepicAreaList1, &TZonepicAreaList::OnDragDrop, this,
            [this](QObject *source, const QMimeData *data, QPoint client) {
                guarded([&] { ZonepicAreaList1DragDrop(source, data, client); });
            });

    mnuZonepicPopup = new QMenu(this);
    // The static_cast is needed for the braced list to deduce QAction *; each null entry becomes a
    // separator.
    for (QAction *action : {NewZonepic1, static_cast<QAction *>(nullptr), MoveAreaUp, MoveAreaDown,
                            static_cast<QAction *>(nullptr), MergeVisible1, static_cast<QAction *>(nullptr),
                            ClearColor1, FormulateColor1, static_cast<QAction *>(nullptr), ApplyAll1,
                            static_cast<QAction *>(nullptr), EditCopy1, EditPaste1,
                            static_cast<QAction *>(nullptr), DeleteZonepic1, static_cast<QAction *>(nullptr),
                            Properties1}) {
        if (action)
            mnuZonepicPopup->addAction(action);
        else
            mnuZonepicPopup->addSeparator();
    }
    mnuZonepicPopup->setDefaultAction(Properties1);
    // The menu recomputes FCanFormulate just before it shows, which is the only place that flag is
    // refreshed.
    connect(mnuZonepicPopup, &QMenu::aboutToShow, this, [this] { guarded([&] { mnuZonepicPopupPopup(); }); });
    ZonepicAreaList1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ZonepicAreaList1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The list reports the position in its own coordinates; popup needs global ones.
        mnuZonepicPopup->popup(ZonepicAreaList1->mapToGlobal(pos));
    });

    // Added to the layout last, so the toolbar sits below the area list.
    ToolBar1 = new QToolBar(ClientArea());
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->addAction(NewZonepic1);
    ToolBar1->addAction(Properties1);
    ToolBar1->addAction(DeleteZonepic1);
    ToolBar1->addSeparator();
    ToolBar1->addAction(GenerateReport1);
    layout->addWidget(ToolBar1);
}

TZonepicItem *TtoolWndZonepic::selectedItem() const
{
    return ZonepicAreaList1->GetSelected();
}

// Null both when no row is selected and when the selected row has no area.
TQORArea *TtoolWndZonepic::selectedArea() const
{
    TZonepicItem *item = selectedItem();
    return item ? item->GetQORArea() : nullptr;
}

// --- Areas -------------------------------------------------------------------------

void TtoolWndZonepic::SetAreas(TQORAreas *areas)
{
    // Setting the same collection again does nothing, and the rows are not rebuilt either.
    if (areas == FQORAreas)
        return;
    // Drops every connection from the old collection to this window, including the areaChanged
    // handler below.
    if (FQORAreas)
        disconnect(FQORAreas, nullptr, this, nullptr);
    FQORAreas = areas;
    if (FQORAreas) {
        // An area changed elsewhere (selected on the picture, renamed, locked): the rows
        // are drawn again once for a burst of changes.
        connect(FQORAreas, &TQORAreas::areaChanged, this, [this] {
            // Coalesces bursts: ten areaChanged signals in one pass of the event loop queue a
            // single repaint, and the flag clears when that repaint runs.
            if (m_repaintPending)
                return;
            m_repaintPending = true;
            // The queued call has this window as its context, so it is dropped if the window is
            // destroyed before it runs.
            QMetaObject::invokeMethod(this, [this] {
                m_repaintPending = false;
                ZonepicAreaList1->Repaint();
                UpdateActions();
            }, Qt::QueuedConnection);
        });
    }
    // Runs for a null collection too, which leaves the list empty.
    RefreshAreaList();
}

void TtoolWndZonepic::RefreshAreaList()
{
    // Rows are rebuilt one per area, in collection order; BeginUpdate and EndUpdate lay out the
    // list once for the whole rebuild.
    TZonepicItems &items = ZonepicAreaList1->Items();
    items.BeginUpdate();
    items.Clear();
    if (FQORAreas) {
        for (qsizetype i = 0; i < FQORAreas->Count(); ++i)
            items.Add().SetQORArea(&FQORAreas->GetItem(i));
    }
    items.EndUpdate();
    UpdateActions();
}

void TtoolWndZonepic::AddAreaItem(TQORArea::Id id)
{
    // Unknown ids and areas that already have a row are ignored, so a repeated call adds no
    // duplicate row.
    TQORArea *area = FQORAreas ? FQORAreas->FindById(id) : nullptr;
    if (!area || ZonepicAreaList1->Items().FindByAreaId(id))
        return;
    ZonepicAreaList1->Items().Add().SetQORArea(area);
    UpdateActions();
}

// --- Applying colours --------------------------------------------------------------

void TtoolWndZonepic::requireRectangles(const TQORArea &area)
{
    // An area with no rectangles cannot be recoloured: the message is shown and EAbort unwinds the
    // caller. Callers run this before changing the area's code, so a refused area keeps its state.
    if (area.GetRectangles().Count() > 0)
        return;
    ShowMessageDlgRes(1021, TMsgDlgType::mtWarning, TMsgDlgBtn::mbOK);
    throw EAbort();
}

void TtoolWndZonepic::recolor(const TQORArea &area, TColor color)
{
    TImageViewer *viewer = m_host.viewer();
    const QImage &original = m_host.originalBitmap();
    // Masks and analysis depend on the area and the picture only: the area keeps them.
    const std::shared_ptr<const TPreparedArea> prepared = area.Prepared(original);
    // Without a viewer the host's Colorize picture is recoloured as a separate image and then
    // stored back.
    if (!viewer) {
        QImage working = m_host.GetColorizeBitmap();
        if (prepared)
            prepared->Recolor(original, working, color);
        m_host.SetColorizeBitmap(working);
        return;
    }
    // The working picture is the one the viewer shows: the Colorize picture, written
    // where it is. The host lets go of its share of the same pixels meanwhile, or the
    // first write would copy the whole picture.
    QImage &working = viewer->Bitmap();
    if (prepared) {
        // QImage shares pixels implicitly; while the host also holds them, the first write into
        // the viewer's image would detach and copy the whole picture.
        m_host.SetColorizeBitmap(QImage());
        try {
            prepared->Recolor(original, working, color);
        } catch (...) {
            // On failure the host is handed the partly written image before the exception goes on,
            // so host and viewer share the same pixels again.
            m_host.SetColorizeBitmap(working);
            throw;
        }
    }
    // After success the host shares the viewer's pixels again without copying them.
    m_host.SetColorizeBitmap(working);
    if (prepared)
        viewer->RepaintPictureRect(prepared->bounds());
}

// The one path every colour application takes. A locked area or a row without an area is skipped
// silently, while an area without rectangles is refused with a message.
void TtoolWndZonepic::ZonepicAreaList1ItemQORChanged(QObject *sender, TZonepicItem *item, TColor color)
{
    TQORArea *area = item ? item->GetQORArea() : nullptr;
    if (!area || area->GetLocked())
        return;
    requireRectangles(*area);
    const TQORArea::Id id = area->id();
    // Switching to Colorize can rebuild the rows, so the area pointer is looked up again by id
    // just below.
    if (m_host.editMode() != TPictureHost::emColorize)
        m_host.SetEditMode(TPictureHost::emColorize);
    // The mode change may have rebuilt the rows.
    area = FQORAreas ? FQORAreas->FindById(id) : nullptr;
    if (!area)
        return;
    {
        // The guard's scope ends before SyncViewsRequested, so the cursor is restored and the
        // bitmap unlocked before other views react.
        const TApplyGuard guard(m_host.viewer());
        // ApplyToSelectedArea and ClearColor1Execute turn this flag off, so only the other paths
        // record the colour and its code.
        if (FAddToHistory)
            emit ColorRecorded(color, area->GetQOR());
        recolor(*area, color);
        m_host.SetModified();
    }
    // Callers that pass nullptr emit SyncViewsRequested themselves or not at all;
    // ApplyToSelectedArea does not.
    if (sender == ZonepicAreaList1)
        emit SyncViewsRequested(color);
}

// Returns false and changes nothing when no area is selected, when it is locked, or when
// colorizeOnly is set and the host is not in Colorize; otherwise it stores the code and applies
// the colour without a history entry.
bool TtoolWndZonepic::ApplyToSelectedArea(TColor color, const QString &code, bool colorizeOnly)
{
    TZonepicItem *item = selectedItem();
    TQORArea *area = item ? item->GetQORArea() : nullptr;
    if (!area || area->GetLocked())
        return false;
    if (colorizeOnly && m_host.editMode() != TPictureHost::emColorize)
        return false;
    // An in-place edit still open on the row would otherwise write its text over the code set
    // here.
    ZonepicAreaList1->CancelEdit();
    requireRectangles(*area);
    const TFlagGuard noHistory(FAddToHistory, false);
    area->SetQOR(code);
    ZonepicAreaList1ItemQORChanged(nullptr, item, color);
    return true;
}

// The row count is narrowed to int for callers; the index checks below use the same count.
int TtoolWndZonepic::AreaItemCount() const
{
    return int(ZonepicAreaList1->Items().Count());
}

// Out-of-range indexes, negative ones included, give null rather than reaching GetItem.
TQORArea *TtoolWndZonepic::AreaOfItem(int index) const
{
    if (index < 0 || index >= AreaItemCount())
        return nullptr;
    return ZonepicAreaList1->Items().GetItem(index).GetQORArea();
}

// Indexes out of range are ignored; in range, the colour is applied without the list as sender, so
// no SyncViewsRequested is emitted.
void TtoolWndZonepic::ApplyColorToItem(int index, TColor color)
{
    if (index < 0 || index >= AreaItemCount())
        return;
    ZonepicAreaList1ItemQORChanged(nullptr, &ZonepicAreaList1->Items().GetItem(index), color);
}

void TtoolWndZonepic::RepaintAreaList()
{
    ZonepicAreaList1->Repaint();
}

void TtoolWndZonepic::DropColorOnItem(const QMimeData *data, TZonepicItem *item)
{
    // No colour payload, an empty one, or a null row ends here without a message.
    const auto colors = TDragColorObject::colorsFrom(data);
    if (!colors || colors->empty() || !item)
        return;
    // Only the first dragged colour is used; any further colours in the payload are ignored.
    const TDragColor &first = colors->front();
    const TColor color = TColorManager::QORtoTColor(first.Code, true);
    ZonepicAreaList1->CancelEdit();
    TQORArea *area = item->GetQORArea();
    // A locked area keeps its colour and its code.
    if (!area || area->GetLocked())
        return;
    requireRectangles(*area);
    // The code and the material name are stored before applying, so the history entry and the
    // rebuilt row captions show the dropped colour.
    area->SetQOR(first.Code);
    area->SetOriginalMaterialName(first.Name);
    ZonepicAreaList1ItemQORChanged(nullptr, item, color);
    emit SyncViewsRequested(color);
    // Rows are rebuilt so their captions show the new code.
    RefreshAreaList();
}

// An id with no row in the list does nothing.
void TtoolWndZonepic::DropColorOnItem(const QMimeData *data, TQORArea::Id areaId)
{
    if (TZonepicItem *item = ZonepicAreaList1->Items().FindByAreaId(areaId))
        DropColorOnItem(data, item);
}

void TtoolWndZonepic::ZonepicAreaList1PaintClick(TZonepicItem *item)
{
    // Outside Colorize a paint click does nothing; inside, it reapplies the area's own stored
    // colour.
    if (m_host.editMode() != TPictureHost::emColorize || !item)
        return;
    TQORArea *area = item->GetQORArea();
    if (!area)
        return;
    TColor color = area->GetColor();
    // Without automatic apply an uncoloured area takes the newest history colour with
    // that entry's code.
    if (color == clNone && Options && !Options->AutoApply && m_history && m_history->Count() > 0) {
        // Entry 0 is the newest: with history colours A (newest) then B, the area takes A and A's
        // caption as its code.
        color = m_history->ColorAt(0);
        area->SetQOR(m_history->CaptionAt(0));
    }
    if (color == clNone)
        return;
    ZonepicAreaList1ItemQORChanged(nullptr, item, color);
    emit SyncViewsRequested(color);
}

// --- List handlers -----------------------------------------------------------------

void TtoolWndZonepic::ZonepicAreaList1SelectItem(TZonepicItem *item)
{
    // A null item passes null on to the host.
    m_host.SelectArea(item ? item->GetQORArea() : nullptr);
    UpdateActions();
}

void TtoolWndZonepic::ZonepicAreaList1VisibleClick(TZonepicItem *item)
{
    // The picture is repainted so the changed visibility shows on it.
    if (item && item->GetQORArea())
        m_host.RepaintPicture();
}

void TtoolWndZonepic::ZonepicAreaList1DblClick()
{
    // Actions are otherwise refreshed only when the event loop is idle, so their enabled state is
    // brought up to date before Properties1 is tested.
    UpdateActions();
    if (Properties1->isEnabled())
        Properties1->trigger();
}

QMimeData *TtoolWndZonepic::ZonepicAreaList1StartDrag(TZonepicItem &item)
{
    const TQORArea *area = item.GetQORArea();
    if (!area)
        return nullptr;
    auto *payload = new TDragColorObject;
    // The material name is preferred; an area without one is dragged under its channel name.
    const QString name = area->GetOriginalMaterialName().isEmpty() ? area->GetChannelName()
                                                                    : area->GetOriginalMaterialName();
    // The dragged code is the row's code, not read from the area.
    payload->AddColor(name, item.GetQOR(), QString());
    return payload;
}

bool TtoolWndZonepic::ZonepicAreaList1DragOver(QObject *source, const QMimeData *data, QPoint client)
{
    // Only colour payloads can be dropped; anything else is refused before the row is looked up.
    const auto colors = TDragColorObject::colorsFrom(data);
    if (!colors || colors->empty())
        return false;
    TZonepicItem *row = ZonepicAreaList1->GetItemAt(client.x(), client.y());
    const TQORArea *area = row ? row->GetQORArea() : nullptr;
    if (!area || area->GetLocked())
        return false;
    // A row is not dropped on itself.
    return !(source == ZonepicAreaList1 && row == selectedItem());
}

// The source is not needed here: DropColorOnItem applies its own lock and rectangle checks.
void TtoolWndZonepic::ZonepicAreaList1DragDrop(QObject *, const QMimeData *data, QPoint client)
{
    TZonepicItem *row = ZonepicAreaList1->GetItemAt(client.x(), client.y());
    if (row && row->GetQORArea())
        DropColorOnItem(data, row);
}

// --- Actions -----------------------------------------------------------------------

void TtoolWndZonepic::UpdateActions()
{
    // Every enabled state is derived from these values, read once per call.
    const bool hasImage = m_host.hasImage();
    const TPictureHost::TEditMode mode = m_host.editMode();
    const bool prepare = mode == TPictureHost::emPrepare;
    TZonepicItem *item = selectedItem();
    const TQORArea *area = item ? item->GetQORArea() : nullptr;
    const bool coloured = area && area->GetColor() != clNone;
    const qsizetype count = ZonepicAreaList1->Items().Count();
    // -1 when nothing is selected, which fails both move tests below.
    const qsizetype index = item ? item->Index() : -1;
    const bool hasAreas = FQORAreas && FQORAreas->Count() > 0;
    bool anyVisible = false;
    if (FQORAreas) {
        // The scan stops at the first visible area.
        for (qsizetype i = 0; i < FQORAreas->Count() && !anyVisible; ++i)
            anyVisible = FQORAreas->GetItem(i).GetVisible();
    }

    // New, Delete, the moves and Merge Visible need an image and Prepare mode; Properties needs
    // only a selected row.
    NewZonepic1->setEnabled(hasImage && prepare && FQORAreas);
    DeleteZonepic1->setEnabled(item && hasImage && prepare);
    Properties1->setEnabled(item != nullptr);
    // Locking is offered only in Colorize and only for a row with an area.
    const bool lockable = area && mode == TPictureHost::emColorize;
    LockAll1->setEnabled(lockable);
    LockAll1->setChecked(lockable && area->GetLocked());
    {
        // No signal from the checkbox escapes while it is made to match LockAll1.
        const QSignalBlocker blocker(chkLockAll);
        chkLockAll->setEnabled(LockAll1->isEnabled());
        chkLockAll->setChecked(LockAll1->isChecked());
    }
    MoveAreaUp->setEnabled(item && hasImage && prepare && index > 0);
    // With 4 rows the last has index 3, and 3 < 4 - 1 fails, so it cannot move down.
    MoveAreaDown->setEnabled(item && hasImage && prepare && index >= 0 && index < count - 1);
    MergeVisible1->setEnabled(hasImage && prepare && anyVisible);
    ClearColor1->setEnabled(coloured && !area->GetLocked());
    ApplyAll1->setEnabled(hasAreas);
    EditCopy1->setEnabled(coloured);
    // The lock is read from the row, and the clipboard state from the cached flag, not from the
    // clipboard itself.
    EditPaste1->setEnabled(item && m_clipboardHasText && !item->GetLocked());
    // FCanFormulate stays false until the context menu has been opened once.
    FormulateColor1->setEnabled(coloured && FCanFormulate);
    GenerateReport1->setEnabled(hasAreas);
    GenerateChip1->setEnabled(hasAreas);
}

namespace {

// What a report row takes from a coloured area.
struct TReportArea
{
    // Refers to the collection's area, so a row is valid only during the append call that receives
    // it.
    const TQORArea &area;
    QString code;
    QString material;
};

// Calls `append` for every area with a colour, in collection order; refuses (1114)
// when no printer is installed and (1041) when no area has a colour.
template <typename Append>
void appendColouredAreas(TQORAreas *areas, const TCurrentColor *colours, Append append)
{
    // A null collection skips the loop and ends in the same message and abort as a collection
    // without a coloured area.
    bool any = false;
    for (qsizetype i = 0; areas && i < areas->Count(); ++i) {
        const TQORArea &area = areas->GetItem(i);
        const TColor colour = area.GetColor();
        if (colour == clNone)
            continue;
        QString code = area.GetQOR();
        // An area with a colour but no stored code is reported under a code derived from the
        // colour.
        if (code.isEmpty())
            TColorManager::TColortoQOR(colour, code, true);
        // Without a current-colour role the material column is empty.
        append(TReportArea{area, code, colours ? colours->GetMaterialName(area.GetSphereID()) : QString()});
        any = true;
    }
    if (!any) {
        ShowMessageDlgRes(1041, TMsgDlgType::mtWarning, TMsgDlgBtn::mbOK);
        throw EAbort();
    }
}

void requirePrinter()
{
    // Checked before any report window is built.
    if (userInterface().printerNames().isEmpty()) {
        ShowMessageDlgRes(1114, TMsgDlgType::mtWarning, TMsgDlgBtn::mbOK);
        throw EAbort();
    }
}

QImage currentPicture(const TPictureHost &host)
{
    // Without a viewer the report gets a null image.
    return host.viewer() ? host.viewer()->bitmap() : QImage();
}

} // namespace

void TtoolWndZonepic::GenerateReport1Execute()
{
    requirePrinter();
    TReportFormV2 form(this, currentPicture(m_host), m_host.documentFileName());
    // An abort from appendColouredAreas unwinds before exec, so the form is never shown when no
    // area has a colour.
    appendColouredAreas(FQORAreas, m_current, [&](const TReportArea &row) {
        form.Model().AppendRow(row.area.GetChannelName(), row.material, row.code, row.area.GetComments(),
                               row.area.GetOriginalMaterialName());
    });
    // The data set's cursor is put on the first row before the form is shown.
    form.cdsReportData().First();
    form.exec();
}

void TtoolWndZonepic::GenerateChip1Execute()
{
    requirePrinter();
    TColorChipDlg form(this, currentPicture(m_host));
    appendColouredAreas(FQORAreas, m_current, [&](const TReportArea &row) {
        form.AppendRow(row.area.GetChannelName(), row.material, row.code, row.area.GetOriginalMaterialName());
    });
    form.cdsReportData().First();
    form.exec();
}

void TtoolWndZonepic::mnuZonepicPopupPopup()
{
    // IsMixwellInstalled is asked only here, as the menu opens.
    FCanFormulate = IsMixwellInstalled();
    UpdateActions();
}

void TtoolWndZonepic::NewZonepic1Execute()
{
    if (!FQORAreas)
        return;
    // Runs before anything changes, so a refusal there leaves the areas as they were.
    FQORAreas->CheckRoomForArea();
    // Every other area is deselected so only the new one ends up selected.
    for (qsizetype i = 0; i < FQORAreas->Count(); ++i)
        FQORAreas->GetItem(i).SetSelected(false);
    // The name is derived from the count plus one: with 3 areas, UniqueAreaName(4).
    const QString name = FQORAreas->UniqueAreaName(FQORAreas->Count() + 1);
    TQORArea &area = FQORAreas->Add();
    area.SetChannelName(name);
    // -1 when there is no current-colour role to give a default sphere.
    area.SetSphereID(m_current ? m_current->DefaultSphereID() : -1);
    area.SetSelected(true);
    ZonepicAreaList1->Items().Add().SetQORArea(&area);
    m_host.SetModified();
    UpdateActions();
}

void TtoolWndZonepic::DeleteZonepic1Execute()
{
    TZonepicItem *item = selectedItem();
    TQORArea *area = item ? item->GetQORArea() : nullptr;
    if (!area || !FQORAreas)
        return;
    const TQORArea::Id id = area->id();
    // The %s placeholder of the loaded text is replaced with the area's channel name.
    const QString text = LoadStr(1022).replace(QLatin1String("%s"), area->GetChannelName());
    if (ShowMessageDlg(text, TMsgDlgType::mtWarning, TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo) != mrYes)
        return;
    // Found again by id: the question ran an event loop.
    const qsizetype areaIndex = FQORAreas ? FQORAreas->IndexOfId(id) : -1;
    if (areaIndex < 0)
        return;
    FQORAreas->Delete(areaIndex);
    TZonepicItems &items = ZonepicAreaList1->Items();
    // Walked backwards so a deletion does not shift rows not yet visited; every row for the id is
    // removed.
    for (qsizetype i = items.Count() - 1; i >= 0; --i) {
        if (items.GetItem(i).areaId() == id)
            items.Delete(i);
    }
    ZonepicAreaList1->Repaint();
    m_host.SetModified();
    m_host.RepaintPicture();
    UpdateActions();
}

void TtoolWndZonepic::Properties1Execute()
{
    TQORArea *area = selectedArea();
    if (!area || !FQORAreas)
        return;
    const QString oldName = area->GetChannelName();
    const TQORArea::Id id = area->id();
    // The dialog edits the collection by id, not through the area pointer.
    TZonepicPropsDlg dialog(*FQORAreas, id, m_current ? m_current->MaterialItems() : QList<TMaterialItem>(),
                            m_current ? m_current->GetSphereID() : -1, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_host.SetModified();
    // Rows are rebuilt, so `area` is not used afterwards; the renamed area is found again by id.
    RefreshAreaList();
    const TQORArea *after = FQORAreas ? FQORAreas->FindById(id) : nullptr;
    // Names are compared ignoring case, and the picture is repainted only when area labels are
    // shown.
    if (after && after->GetChannelName().toLower() != oldName.toLower() && Options && Options->ShowAreaLabels)
        m_host.RepaintPicture();
}

void TtoolWndZonepic::LockAll1Execute(bool locked)
{
    // Locks or unlocks the selected row only; with no selection only the actions are refreshed.
    if (TZonepicItem *item = selectedItem())
        item->SetLocked(locked);
    UpdateActions();
}

void TtoolWndZonepic::moveSelected(int step)
{
    TZonepicItem *item = selectedItem();
    const TQORArea *area = item ? item->GetQORArea() : nullptr;
    if (!area || !FQORAreas)
        return;
    // The row index and the collection index may differ, so both moves are range-checked; a move
    // past either end does nothing.
    const qsizetype from = item->Index();
    const qsizetype to = from + step;
    const qsizetype areaFrom = FQORAreas->IndexOfId(area->id());
    if (to < 0 || to >= ZonepicAreaList1->Items().Count() || areaFrom < 0 || areaFrom + step < 0
        || areaFrom + step >= FQORAreas->Count())
        return;
    // The collection and the rows are moved by the same step, keeping both in the same relative
    // order.
    FQORAreas->Move(areaFrom, areaFrom + step);
    ZonepicAreaList1->Items().Move(from, to);
    m_host.SetModified();
    m_host.RepaintPicture();
    UpdateActions();
}

void TtoolWndZonepic::MoveAreaUpExecute()
{
    moveSelected(-1);
}

void TtoolWndZonepic::MoveAreaDownExecute()
{
    moveSelected(1);
}

namespace {

// What Merge Visible unites: the target area first, then every other visible area of
// the rows from the last to the first, each with its rectangles and the region it had
// built (none where it had none yet).
struct TMergedAreas
{
    // The region is kept only where the area had built one; otherwise the rectangles stand in for
    // it.
    struct TShape
    {
        TQORArea::Id id = 0;
        TRectCollection rects;
        std::optional<QRegion> region;
    };
    std::vector<TShape> shapes;
    QSize picture;

    // The rectangles the union works through.
    qsizetype rectCount() const noexcept
    {
        qsizetype count = 0;
        for (const TShape &shape : shapes)
            count += shape.region ? shape.region->rectCount() : shape.rects.Count();
        return count;
    }
    // The same areas with the same rectangles.
    bool operator==(const TMergedAreas &other) const noexcept
    {
        return std::equal(shapes.begin(), shapes.end(), other.shapes.begin(), other.shapes.end(),
                          [](const TShape &a, const TShape &b) { return a.id == b.id && a.rects == b.rects; });
    }
};

// The target is the selected row's area when it is visible, else the first visible one.
TMergedAreas mergedAreas(TZonepicItems &items, const TZonepicItem *selected, const TQORAreas &areas)
{
    const TZonepicItem *target = selected && selected->GetQORArea() && selected->GetQORArea()->GetVisible()
                                     ? selected
                                     : nullptr;
    for (qsizetype i = 0; i < items.Count() && !target; ++i) {
        const TQORArea *area = items.GetItem(i).GetQORArea();
        if (area && area->GetVisible())
            target = &items.GetItem(i);
    }
    TMergedAreas merged;
    if (!target)
        return merged;
    merged.picture = areas.PictureSize();
    // Each shape is copied, so the union can run on other threads while the areas are edited.
    const auto take = [&merged](const TQORArea &area) {
        TMergedAreas::TShape shape{area.id(), area.GetRectangles(), std::nullopt};
        if (const QRegion *kept = area.keptRegion())
            shape.region = *kept;
        merged.shapes.push_back(std::move(shape));
    };
    take(*target->GetQORArea());
    // The target was taken first, so it is skipped here by identity.
    for (qsizetype i = items.Count() - 1; i >= 0; --i) {
        const TZonepicItem &item = items.GetItem(i);
        const TQORArea *area = item.GetQORArea();
        if (&item != target && area && area->GetVisible())
            take(*area);
    }
    return merged;
}

// The union of the merged areas and its rectangles: for any thread.
struct TUnitedAreas
{
    QRegion region;
    TRectCollection rects;
};

// Regions are copied, not moved, so the snapshot stays intact for the comparison after the union.
TUnitedAreas unite(const TMergedAreas &merged)
{
    // Regions of thousands of areas are united pairwise, not each into the growing
    // whole; an area with millions of rectangles takes part as the region it keeps.
    std::vector<QRegion> regions;
    regions.reserve(merged.shapes.size());
    for (const TMergedAreas::TShape &shape : merged.shapes)
        regions.push_back(shape.region ? *shape.region : shape.rects.regionInside(merged.picture));
    TUnitedAreas united;
    united.region = tw::balancedUnion(std::move(regions));
    // The rectangles are rebuilt from the united region so the target gets both forms of the same
    // shape.
    united.rects.appendRegion(united.region);
    return united;
}

} // namespace

// Does nothing without a collection or without any visible area.
void TtoolWndZonepic::MergeVisible1Execute()
{
    if (!FQORAreas)
        return;
    TZonepicItems &items = ZonepicAreaList1->Items();
    TMergedAreas merged = mergedAreas(items, selectedItem(), *FQORAreas);
    if (merged.shapes.empty())
        return;
    TUnitedAreas united;
    for (;;) {
        // A small union runs here on the UI thread; nothing can change the areas meanwhile, so no
        // second snapshot is taken.
        if (merged.rectCount() <= TPictureHost::kRectsCombinedAtOnce) {
            united = unite(merged);
            break;
        }
        {
            // Making areas ready ahead would take the cores the union needs, for shapes
            // about to change.
            const TQORAreas::TAheadPause pause(FQORAreas);
            m_host.RunSelectionWork([&] { united = unite(merged); });
        }
        // Areas changed, shown or hidden while the union was made: made again of the
        // areas as they are now.
        TMergedAreas now = mergedAreas(items, selectedItem(), *FQORAreas);
        // Equal means the union just made matches the areas as they are now; otherwise the loop
        // unites the new snapshot.
        if (now == merged)
            break;
        merged = std::move(now);
        if (merged.shapes.empty())
            return;
    }
    // The front shape is always the target, so the union is stored into it below.
    TQORArea *targetArea = FQORAreas->FindById(merged.shapes.front().id);
    // The rows are laid out once, after the last deletion.
    items.BeginUpdate();
    {
        // Ends the update on every path, also when a deletion throws.
        const struct TEndUpdate
        {
            TZonepicItems &items;
            ~TEndUpdate() { items.EndUpdate(); }
        } endUpdate{items};
        // Walked backwards; the target, rows without an area and areas not in the united snapshot
        // are kept, so an area added during the union survives.
        for (qsizetype i = items.Count() - 1; i >= 0; --i) {
            const TQORArea *area = items.GetItem(i).GetQORArea();
            if (!area || area == targetArea
                || std::none_of(merged.shapes.begin(), merged.shapes.end(),
                                [id = area->id()](const TMergedAreas::TShape &shape) { return shape.id == id; }))
                continue;
            // The collection index is found before the row is deleted, and the area is deleted
            // last.
            const qsizetype areaIndex = FQORAreas->IndexOfId(area->id());
            items.Delete(i);
            FQORAreas->Delete(areaIndex);
        }
    }
    // The target takes the union and is invalidated so its prepared data is built again from the
    // new shape.
    targetArea->SetShape(united.rects, united.region);
    targetArea->InvalidateArea();
    ZonepicAreaList1->Repaint();
    m_host.SetModified();
    m_host.RepaintPicture();
    UpdateActions();
}

void TtoolWndZonepic::ClearColor1Execute()
{
    TZonepicItem *item = selectedItem();
    TQORArea *area = item ? item->GetQORArea() : nullptr;
    // Nothing to clear on a locked or uncoloured area.
    if (!area || area->GetLocked() || area->GetColor() == clNone)
        return;
    const TQORArea::Id id = area->id();
    {
        const TFlagGuard noHistory(FAddToHistory, false);
        // The list is passed as the sender, so SyncViewsRequested(clNone) is emitted; the cleared
        // colour is not added to the history.
        ZonepicAreaList1ItemQORChanged(ZonepicAreaList1, item, clNone);
    }
    // Applying can rebuild the rows, so the area is found again by id before its code and material
    // are cleared.
    area = FQORAreas ? FQORAreas->FindById(id) : nullptr;
    if (!area)
        return;
    area->SetOriginalMaterialName(QString());
    area->SetQOR(QString());
    area->SetSphereID(-1);
    RefreshAreaList();
}

// Rows are chosen by their own colour; each is painted through ZonepicAreaList1PaintClick, which
// does nothing outside Colorize.
void TtoolWndZonepic::ApplyAll1Execute()
{
    // By id: applying switches modes and may rebuild the rows on the way.
    std::vector<TQORArea::Id> ids;
    TZonepicItems &items = ZonepicAreaList1->Items();
    for (qsizetype i = 0; i < items.Count(); ++i) {
        if (items.GetItem(i).GetColor() != clNone)
            ids.push_back(items.GetItem(i).areaId());
    }
    // Prepared side by side first, so the painting loop below mostly finds ready areas.
    prepareAll(ids);
    for (const TQORArea::Id id : ids) {
        // Thousands of areas on a large picture take a while: an end asked for meanwhile
        // does not wait for the rest.
        if (TerminationRequested())
            return;
        if (TZonepicItem *item = ZonepicAreaList1->Items().FindByAreaId(id))
            ZonepicAreaList1PaintClick(item);
    }
}

// Outside Colorize nothing is prepared; locked areas and areas without rectangles are skipped
// because they are never painted.
void TtoolWndZonepic::prepareAll(const std::vector<TQORArea::Id> &ids)
{
    // After opening a document or editing areas in Prepare none of them is ready; made
    // ready one at a time, each area's few row bands leave most threads idle, so the
    // areas are made ready side by side first. Each area keeps its own.
    if (m_host.editMode() != TPictureHost::emColorize || !FQORAreas)
        return;
    std::vector<const TQORArea *> areas;
    for (const TQORArea::Id id : ids) {
        const TQORArea *area = FQORAreas->FindById(id);
        if (area && !area->GetLocked() && area->GetRectangles().Count() > 0)
            areas.push_back(area);
    }
    const QImage &original = m_host.originalBitmap();
    // Each thread reads the end between its areas, as the applying loop does.
    tw::forEachBand(0, int(areas.size()), 1, [&](int first, int last) {
        for (int i = first; i < last && !TerminationRequested(); ++i)
            areas[std::size_t(i)]->Prepared(original);
    });
}

// Copies nothing when no area is selected or it has no colour.
void TtoolWndZonepic::EditCopy1Execute()
{
    const TQORArea *area = selectedArea();
    if (area && area->GetColor() != clNone)
        QGuiApplication::clipboard()->setText(area->GetQOR());
}

void TtoolWndZonepic::EditPaste1Execute()
{
    // Surrounding whitespace is trimmed before the code is checked.
    QString text = QGuiApplication::clipboard()->text().trimmed();
    ZonepicAreaList1->CancelEdit();
    TZonepicItem *item = selectedItem();
    TQORArea *area = item ? item->GetQORArea() : nullptr;
    if (!area || area->GetLocked())
        return;
    // Runs before the text is checked, so an area without rectangles gets that message even for an
    // invalid code.
    requireRectangles(*area);
    // The symbol check lets through texts that do not decode: such a code is refused
    // before it reaches the area.
    TColor color = clNone;
    bool valid = TQORColorModel::IsValid(text);
    if (valid) {
        try {
            color = TColorManager::QORtoTColor(text, true);
        } catch (...) {
            valid = false;
        }
    }
    // The area is left untouched when the code is refused.
    if (!valid)
        throw Exception(LoadStr(1111));
    area->SetQOR(text);
    // The list is passed as the sender, so the pasted colour is also sent to the other views and
    // recorded in the history.
    ZonepicAreaList1ItemQORChanged(ZonepicAreaList1, item, color);
    RefreshAreaList();
}

// Does nothing for an uncoloured area; otherwise the area's stored code is handed to RunMixwell.
void TtoolWndZonepic::FormulateColor1Execute()
{
    const TQORArea *area = selectedArea();
    if (area && area->GetColor() != clNone)
        RunMixwell(area->GetQOR());
}
