/*
 * Keeps the colour history in m_list and mirrors it as items of a TGraphicView, with the newest
 * entry at index 0. AddColor applies each change reported by m_list to the view, moving or
 * inserting items. The view's selection drives copying, formulating, dragging, and
 * double-clicking, which applies the colour to an area and shows it in the preview. The view style
 * is read from the registry at construction and written back in the destructor. Action states are
 * refreshed each time the event loop is about to wait.
 */
#include "toolWndHistory.h"

#include "ColorPreview.h"
#include "CurrentColor.h"
#include "DragColorObject.h"
#include "GraphicView.h"
#include "MessageDlg.h"
#include "Mixwell.h"
#include "Options.h"
#include "Registry.h"
#include "toolWndZonepic.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

// Set by the constructor; the destructor clears it only while it still points at that instance.
TtoolWndHistory *toolWndHistory = nullptr;

namespace {

// An entry's picture: one pixel of its colour, stretched by the view into its cell. A
// 64 x 64 swatch per entry would hold 16 KiB for what one pixel says.
QImage swatch(TColor color)
{
    QImage image(1, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, color.toQRgb());
    return image;
}

int maxHistoryColors()
{
    // 32 while no Options object exists.
    return Options ? Options->MaxHistoryColors : 32;
}

} // namespace

TtoolWndHistory::TtoolWndHistory(QWidget *owner)
    : TDockingForm(owner, QStringLiteral("toolWndHistory"), QSize(292, 177))
{
    setWindowTitle(QStringLiteral("Color History"));
    SetHelpContext(1133);
    buildControls();
    LoadDisplayMode();
    // Run after LoadDisplayMode so the checked view action matches the style that was loaded.
    AllUpdate();
    // The thread's event loop emits aboutToBlock before each wait, so the action states follow the
    // selection without a selection signal.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TtoolWndHistory::UpdateActions);
    toolWndHistory = this;
    // Sets the initial state before the first wait.
    UpdateActions();
}

TtoolWndHistory::~TtoolWndHistory()
{
    SaveDisplayMode();
    if (toolWndHistory == this)
        toolWndHistory = nullptr;
}

void TtoolWndHistory::buildControls()
{
    auto make = [this](const QString &caption) { return new QAction(caption, this); };
    TextOnly1 = make(QStringLiteral("&Text Only"));
    SmallThumbnail1 = make(QStringLiteral("&Small Thumbnail"));
    LargeThumbnail1 = make(QStringLiteral("&Large Thumbnail"));
    SmallList1 = make(QStringLiteral("S&mall List"));
    LargeList1 = make(QStringLiteral("L&arge List"));
    // The tags run from dsText upward: TextOnly1 is dsText and LargeList1 is dsText + 4.
    // LoadDisplayMode accepts only dsText through dsLargeList.
    int tag = dsText;
    for (QAction *view : {TextOnly1, SmallThumbnail1, LargeThumbnail1, SmallList1, LargeList1}) {
        view->setData(tag++);
        view->setCheckable(true);
        connect(view, &QAction::triggered, this, [this, view] { guarded([&] { AllExecute(view); }); });
    }
    EditCopy1 = make(QStringLiteral("&Copy QOR"));
    EditCopy1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    EditCopy1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(EditCopy1, &QAction::triggered, this, [this] { guarded([&] { EditCopy1Execute(); }); });
    FormulateColor1 = make(QStringLiteral("&Formulate Color..."));
    connect(FormulateColor1, &QAction::triggered, this, [this] { guarded([&] { FormulateColor1Execute(); }); });

    auto *layout = new QHBoxLayout(ClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel2 = new QWidget(ClientArea());
    auto *panel2Layout = new QVBoxLayout(Panel2);
    panel2Layout->setContentsMargins(5, 5, 5, 5);
    GraphicView1 = new TGraphicView(Panel2);
    GraphicView1->setObjectName(QStringLiteral("GraphicView1"));
    GraphicView1->SetMultiSelect(true);
    GraphicView1->SetDragMode(TGraphicView::dmAutomatic);
    GraphicView1->SetOnStartDrag([this](TGraphicView &) { return GraphicView1StartDrag(); });
    connect(GraphicView1, &TGraphicView::doubleClicked, this, [this] { guarded([&] { GraphicView1DblClick(); }); });
    GraphicView1->addAction(EditCopy1);
    panel2Layout->addWidget(GraphicView1);
    layout->addWidget(Panel2, 1);

    mnuPopup = new QMenu(this);
    mnuPopup->addAction(EditCopy1);
    mnuPopup->addSeparator();
    mnuPopup->addAction(FormulateColor1);
    connect(mnuPopup, &QMenu::aboutToShow, this, [this] { guarded([&] { mnuPopupPopup(); }); });
    GraphicView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(GraphicView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { mnuPopup->popup(GraphicView1->mapToGlobal(pos)); });

    Panel1 = new QWidget(ClientArea());
    auto *panel1Layout = new QVBoxLayout(Panel1);
    panel1Layout->setContentsMargins(2, 5, 2, 5);
    ppMore = new QMenu(this);
    for (QAction *view : {TextOnly1, SmallThumbnail1, LargeThumbnail1, SmallList1, LargeList1})
        ppMore->addAction(view);
    btnMore = new QToolButton(Panel1);
    btnMore->setObjectName(QStringLiteral("btnMore"));
    btnMore->setArrowType(Qt::DownArrow);
    btnMore->setAutoRaise(true);
    connect(btnMore, &QToolButton::clicked, this,
            [this] { ppMore->popup(btnMore->mapToGlobal(QPoint(0, btnMore->height()))); });
    panel1Layout->addWidget(btnMore);
    panel1Layout->addStretch();
    layout->addWidget(Panel1);
}

// --- TColorHistory --------------------------------------------------------------------

void TtoolWndHistory::AddColor(TColor color)
{
    // A positive movedFrom is an existing entry moved to the front. A negative value is a new
    // entry, with `dropped` of the oldest entries removed from the end first. Zero leaves the view
    // unchanged. For example, with 32 items and dropped = 1, the last item is deleted before the
    // insert, so the view keeps 32.
    const TColorHistoryList::Change change = m_list.AddColor(color, maxHistoryColors());
    TGraphicItems &items = GraphicView1->Items();
    items.BeginUpdate();
    if (change.movedFrom > 0) {
        // The view's item moves with its selection state.
        const bool selected = items.GetItem(change.movedFrom).Selected();
        items.Delete(change.movedFrom);
        TGraphicItem &item = items.Insert(0);
        item.SetCaption(m_list.At(0).caption);
        item.SetBitmap(swatch(m_list.At(0).color));
        item.SetSelected(selected);
    } else if (change.movedFrom < 0) {
        for (qsizetype n = 0; n < change.dropped; ++n)
            items.Delete(items.Count() - 1);
        TGraphicItem &item = items.Insert(0);
        item.SetCaption(m_list.At(0).caption);
        item.SetBitmap(swatch(m_list.At(0).color));
    }
    items.EndUpdate();
}

// Does nothing on an empty history. Otherwise the list and the view's item 0 get the same caption.
void TtoolWndHistory::SetNewestCaption(const QString &code)
{
    if (m_list.Count() == 0)
        return;
    m_list.SetNewestCaption(code);
    GraphicView1->Items().GetItem(0).SetCaption(code);
}

int TtoolWndHistory::Count() const
{
    return int(m_list.Count());
}

// The index is not checked here, so callers must keep it within 0..Count() - 1.
TColor TtoolWndHistory::ColorAt(int index) const
{
    return m_list.At(index).color;
}

QString TtoolWndHistory::CaptionAt(int index) const
{
    return m_list.At(index).caption;
}

// --- Settings -------------------------------------------------------------------------

void TtoolWndHistory::LoadDisplayMode()
{
    TRegistry registry;
    // With no settings key the view falls back to the small list. With a key but no valid value,
    // the view keeps its current style.
    if (!registry.OpenKey(GetRegistryBaseKey() + QLatin1String(kSettingsKey), false)) {
        GraphicView1->SetStyle(dsSmallList);
        return;
    }
    // A style the view does not have counts as no value.
    const std::optional<int> mode = registry.ReadInteger(QLatin1String(kDisplayMode));
    if (mode && *mode >= dsText && *mode <= dsLargeList)
        GraphicView1->SetStyle(*mode);
}

void TtoolWndHistory::SaveDisplayMode()
{
    TRegistry registry;
    // true creates the key if it is missing. If opening still fails, the style is not saved.
    if (!registry.OpenKey(GetRegistryBaseKey() + QLatin1String(kSettingsKey), true))
        return;
    registry.WriteInteger(QLatin1String(kDisplayMode), GraphicView1->Style());
    registry.Flush();
}

// --- Handlers -------------------------------------------------------------------------

void TtoolWndHistory::AllExecute(QAction *action)
{
    // The actions are not in an exclusive group, so AllUpdate unchecks the others.
    GraphicView1->SetStyle(action->data().toInt());
    AllUpdate();
}

void TtoolWndHistory::AllUpdate()
{
    for (QAction *view : {TextOnly1, SmallThumbnail1, LargeThumbnail1, SmallList1, LargeList1})
        view->setChecked(view->data().toInt() == GraphicView1->Style());
}

void TtoolWndHistory::UpdateActions()
{
    EditCopy1->setEnabled(GraphicView1->GetSelected() != nullptr);
    // FCanFormulate is false until the context menu has been shown once.
    FormulateColor1->setEnabled(FCanFormulate && GraphicView1->GetSelected() != nullptr);
}

qsizetype TtoolWndHistory::selectedIndex() const
{
    const TGraphicItem *item = GraphicView1->GetSelected();
    // With several items selected, copy, formulate and double-click use the one GetSelected
    // returns.
    return item ? item->Index() : -1;
}

void TtoolWndHistory::EditCopy1Execute()
{
    const qsizetype i = selectedIndex();
    if (i < 0)
        return;
    QGuiApplication::clipboard()->setText(m_list.At(i).caption);
}

void TtoolWndHistory::mnuPopupPopup()
{
    FCanFormulate = IsMixwellInstalled();
    UpdateActions();
}

void TtoolWndHistory::FormulateColor1Execute()
{
    const qsizetype i = selectedIndex();
    if (!FCanFormulate || i < 0)
        return;
    RunMixwell(m_list.At(i).caption);
}

TDragColorObject *TtoolWndHistory::GraphicView1StartDrag()
{
    auto *payload = new TDragColorObject();
    // Walks every selected item and skips those without a picture. If no colour is collected, the
    // payload is deleted and nullptr is returned.
    for (const TGraphicItem *item = GraphicView1->GetSelected(); item;
         item = GraphicView1->GetNextSelectedItem(item)) {
        if (item->Bitmap().isNull())
            continue;
        const QString &caption = m_list.At(item->Index()).caption;
        payload->AddColor(caption, caption, QString());
    }
    if (payload->Colors().empty()) {
        delete payload;
        return nullptr;
    }
    return payload;
}

void TtoolWndHistory::GraphicView1DblClick()
{
    const qsizetype i = selectedIndex();
    if (i < 0)
        return;
    const TColor color = m_list.At(i).color;
    const QString code = m_list.At(i).caption;
    // The entry's own code reaches the area, not one derived again from its colour.
    if (Options && Options->AutoApply && m_areas && m_areas->ApplyToSelectedArea(color, code, true)) {
        if (m_current)
            m_current->SyncViews(color, TSyncView::svAll);
        m_areas->RefreshAreaList();
    }
    if (m_preview)
        m_preview->SetPreviewCode(code);
}
