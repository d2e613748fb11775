/*
 * Builds the colour window and routes every colour pick and material choice through it. The
 * constructor lays out a tool bar with the material combo, a stack of four pages (sphere,
 * gradient, wheel, convert) driven by a tab bar, and a hidden status bar, then hooks each page's
 * end-of-change signal to a handler. Each handler calls pick, which goes through SetCurrentColor:
 * the colour reaches the history, the preview and, with AutoApply, the selected area, and then
 * SyncViews moves the other pages to it. The combo is filled from dmMain's industry and bitmap
 * datasets; choosing an item loads that material's picture into the sphere and gradient picker.
 * The last chosen item id is read from the registry in the constructor and written back in the
 * destructor.
 */
#include "toolWndColor.h"

#include "AwayFromGui.h"
#include "BitmapColorPicker.h"
#include "ColorHistory.h"
#include "ColorManager.h"
#include "ColorPreview.h"
#include "ColorSelector.h"
#include "ColorWheel.h"
#include "CompactTabStyle.h"
#include "CoordinateFrame.h"
#include "D3DSphere.h"
#include "D3DSphereThread.h"
#include "DownloadMaterialsDlg.h"
#include "GradientFrame.h"
#include "MaterialListModel.h"
#include "UpdateMaterialsDlg.h"
#include "frmColorConvert.h"
#include "Help.h"
#include "MessageDlg.h"
#include "NearestColor.h"
#include "Options.h"
#include "PictureHost.h"
#include "PictureUpdates.h"
#include "QORArea.h"
#include "QORComboBoxEx.h"
#include "Registry.h"
#include "SphereFrame.h"
#include "StringTable.h"
#include "SwatchColor.h"
#include "WaitCursor.h"
#include "ZoomBMP.h"
#include "dmMain.h"
#include "toolWndZonepic.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

using namespace tw;

TtoolWndColor *toolWndColor = nullptr;

namespace {

// itemKind reads the kind back from the item's indent field, so these two values are also the
// items' indents.
constexpr int kIndustryKind = 0;
constexpr int kMaterialKind = 1;

// Field names of the industry and bitmap datasets read below.
const QString kCategoryID = QStringLiteral("CategoryID");
const QString kCategory = QStringLiteral("Category");
const QString kBitmapID = QStringLiteral("BitmapID");
const QString kDescription = QStringLiteral("Description");
const QString kIsFull = QStringLiteral("IsFull");
const QString kBitmap = QStringLiteral("Bitmap");
const QString kDefault = QStringLiteral("Default");

// Help contexts of the pages, in tab order.
constexpr int kPageHelp[] = {1141, 1142, 1143, 1145};

// Switches `flag` off until the returned guard ends, also on an exception.
auto switchedOff(bool &flag)
{
    const bool was = flag;
    flag = false;
    // The guard holds `flag` by reference, so the bool must outlive it. It restores the earlier
    // value, not true: a flag that was already false stays false when the guard ends.
    return qScopeGuard([&flag, was] { flag = was; });
}

// Used wherever a pick has no typed code of its own, so the area and preview are given a code made
// from the colour.
QString codeOf(TColor color)
{
    QString code;
    TColorManager::TColortoQOR(color, code, true);
    return code;
}

} // namespace

// `host` is kept as a reference in m_host, so it must outlive the window.
TtoolWndColor::TtoolWndColor(QWidget *owner, TPictureHost &host, const QString &dataPath)
    : TDockingForm(owner, QStringLiteral("toolWndColor"), QSize(291, 339))
    , m_host(host)
{
    setWindowTitle(QStringLiteral("Color Palette"));
    SetHelpContext(1140);
    SetAcceptsClients(false);
    // Not sizeable below its designed size; a restore from the roll-up gives that size back.
    SetNormalMinimumSize(QSize(293, 344));
    buildControls();
    sphFrame1->SetShowFineness(true);

    // The key is opened without being created; when it or the value is missing, FLastSphere stays
    // -1 and ReloadMaterials selects the first combo item instead.
    TRegistry registry;
    if (registry.OpenKey(GetRegistryBaseKey() + QLatin1String(kSettingsKey), false))
        FLastSphere = ReadIntegerDef(registry, QLatin1String(kLastSphere), -1);

    // A data module made before this window (by a test, on its own bus) is used as it is;
    // otherwise the window makes and owns the program's one.
    if (dmMain) {
        m_module = dmMain;
    } else {
        m_module = new TdmMain(dataPath, this);
        m_ownsModule = true;
    }
    // Set on the module in either case; the destructor clears it on a module it does not own, so a
    // module left alive cannot call back into a destroyed window.
    m_module->OnIndustriesMissing = [this](TdmMain &m) { IndustriesMissing(m); };
    toolWndColor = this;
}

TtoolWndColor::~TtoolWndColor()
{
    // Writes the id of the current item, industry or material alike; with no current item the
    // stored value is left as it was.
    const int index = cbExMaterials->currentIndex();
    if (index >= 0) {
        TRegistry registry;
        if (registry.OpenKey(GetRegistryBaseKey() + QLatin1String(kSettingsKey), true)) {
            registry.WriteInteger(QLatin1String(kLastSphere), itemId(index));
            registry.Flush();
        }
    }
    // m_module is a QPointer, so a module already destroyed elsewhere is null here and neither
    // branch touches it.
    if (m_ownsModule)
        delete m_module;
    else if (m_module)
        m_module->OnIndustriesMissing = nullptr;
    // Cleared only while it still points here, so a newer window that replaced it keeps the
    // global.
    if (toolWndColor == this)
        toolWndColor = nullptr;
}

void TtoolWndColor::buildControls()
{
    auto *layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar1 = new QToolBar(ClientArea());
    ToolBar1->setIconSize(QSize(16, 16));
    cbExMaterials = new TQORComboBoxEx(ToolBar1);
    cbExMaterials->setObjectName(QStringLiteral("cbExMaterials"));
    cbExMaterials->setMaxVisibleItems(8);
    // Narrow enough that the darken and lighten buttons stay on the tool bar.
    cbExMaterials->setMinimumContentsLength(14);
    m_materials = new TMaterialListModel(4, this);
    m_materials->Attach(*cbExMaterials);
    cbExMaterials->installEventFilter(this);
    // QComboBox::activated fires only on a user's choice, not on setCurrentIndex; code that
    // selects an item itself must call cbExMaterialsClick, as ReloadMaterials and SelectMaterial
    // do.
    connect(cbExMaterials, &QComboBox::activated, this, [this] { guarded([&] { cbExMaterialsClick(); }); });
    ToolBar1->addWidget(cbExMaterials);
    ToolBar1->addSeparator();
    UpdateMaterials1 = new QAction(style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("Update Materials..."), this);
    UpdateMaterials1->setToolTip(QStringLiteral("Update Materials"));
    connect(UpdateMaterials1, &QAction::triggered, this, [this] { guarded([&] { UpdateMaterials(); }); });
    ToolBar1->addAction(UpdateMaterials1);
    ToolBar1->addSeparator();
    GetDarkerColor = new QAction(style()->standardIcon(QStyle::SP_ArrowDown), QStringLiteral("Darken"), this);
    GetDarkerColor->setToolTip(QStringLiteral("Darken"));
    GetLighterColor = new QAction(style()->standardIcon(QStyle::SP_ArrowUp), QStringLiteral("Lighten"), this);
    GetLighterColor->setToolTip(QStringLiteral("Lighten"));
    connect(GetDarkerColor, &QAction::triggered, this, [this] { guarded([&] { GetDarkerColorExecute(); }); });
    connect(GetLighterColor, &QAction::triggered, this, [this] { guarded([&] { GetLighterColorExecute(); }); });
    ToolBar1->addAction(GetDarkerColor);
    ToolBar1->addAction(GetLighterColor);
    // The tool buttons that show the two actions.
    ToolButton4 = ToolBar1->widgetForAction(GetDarkerColor);
    ToolButton7 = ToolBar1->widgetForAction(GetLighterColor);
    layout->addWidget(ToolBar1);

    pgcMain = new QStackedWidget(ClientArea());
    sphFrame1 = new TsphFrame(pgcMain);
    sphFrame1->setObjectName(QStringLiteral("sphFrame1"));
    frmGradient1 = new TfrmGradient(pgcMain);
    frmGradient1->setObjectName(QStringLiteral("frmGradient1"));
    frmColorWheel1 = new TfrmColorWheel(pgcMain);
    frmColorWheel1->setObjectName(QStringLiteral("frmColorWheel1"));
    pgcMain->addWidget(sphFrame1);
    pgcMain->addWidget(frmGradient1);
    frmColorConvert1 = new TfrmColorConvert(pgcMain);
    frmColorConvert1->setObjectName(QStringLiteral("frmColorConvert1"));
    // Pages are added as sphere 0, gradient 1, wheel 2, convert 3, matching the tab captions and
    // kPageHelp; tabsMainChange uses the tab index as the page index, so the three orders must
    // stay the same.
    pgcMain->addWidget(frmColorWheel1);
    pgcMain->addWidget(frmColorConvert1);
    layout->addWidget(pgcMain, 1);

    tabsMain = new QTabBar(ClientArea());
    tabsMain->setObjectName(QStringLiteral("tabsMain"));
    tabsMain->setShape(QTabBar::RoundedSouth);
    for (const char *caption : {"Sphere", "Gradient", "Coordinate", "Convert"})
        tabsMain->addTab(QLatin1String(caption));
    // The window is not sizeable: the four captions show whole, without scroll arrows.
    TCompactTabStyle::Apply(tabsMain);
    tabsMain->setUsesScrollButtons(false);
    connect(tabsMain, &QTabBar::currentChanged, this, [this](int index) { guarded([&] { tabsMainChange(index); }); });
    layout->addWidget(tabsMain);

    sbSelection = new QStatusBar(ClientArea());
    sbSelection->setObjectName(QStringLiteral("sbSelection"));
    sbSelection->setSizeGripEnabled(false);
    // Stays hidden; LoadMaterial still writes the chosen material's line into it.
    sbSelection->hide();
    layout->addWidget(sbSelection);

    // Each page's pick updates the other pages but not the one it came from; see SphereEndChange
    // and the handlers after it.
    connect(sphFrame1->Sphere1, &TD3DSphere::endChanged, this,
            [this] { guarded([&] { SphereEndChange(sphFrame1->Sphere1->GetCurrRGB()); }); });
    connect(sphFrame1->ZoomBMP1, &TZoomBMP::endChanged, this,
            [this] { guarded([&] { SphereEndChange(sphFrame1->ZoomBMP1->GetCurrRGB()); }); });
    connect(frmGradient1->BitmapColorPicker1, &TBitmapColorPicker::endChanged, this,
            [this] { guarded([&] { GradientEndChange(frmGradient1->BitmapColorPicker1->GetSelectedColor()); }); });
    connect(frmColorWheel1->ColorSelector1, &TColorSelector::endChanged, this,
            [this] { guarded([&] { ShadeEndChange(frmColorWheel1->ColorSelector1->GetSelectedColor()); }); });
    connect(frmColorConvert1->btnApply, &QPushButton::clicked, this, [this] { guarded([&] { ConvertApplyClick(); }); });
}

bool TtoolWndColor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cbExMaterials && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // F1, or F12 with any modifier, is taken from the combo and consumed; every other key
        // reaches the combo as usual.
        if (key->key() == Qt::Key_F1 || (key->key() == Qt::Key_F12 && key->modifiers() != Qt::NoModifier)) {
            cbExMaterialsKeyDown(key);
            return true;
        }
    }
    return TDockingForm::eventFilter(watched, event);
}

// --- Window ---------------------------------------------------------------------------

void TtoolWndColor::btnMinimizeClick()
{
    SetMinimized(!Minimized());
}

void TtoolWndColor::FormShow()
{
    TDockingForm::FormShow();
    // The reload is handed to runWhenNotWaiting rather than run inside the show.
    runWhenNotWaiting(this, [this] { guarded([&] { ReloadMaterials(); }); });
}

void TtoolWndColor::FormHide()
{
    // Only a thread that exists and is running is suspended.
    if (TD3DSphereThread *thread = sphFrame1->Sphere1->RotationThread(); thread && !thread->Suspended())
        thread->Suspend();
}

void TtoolWndColor::FormKeyDown(QKeyEvent *event)
{
    // Sphere shortcuts work only while the sphere page shows and Ctrl is held; Ctrl+= is taken as
    // well as Ctrl++ for keyboards where plus shares the equals key.
    if (pgcMain->currentIndex() == 0 && (event->modifiers() & Qt::ControlModifier)) {
        QAction *action = nullptr;
        switch (event->key()) {
        case Qt::Key_Left: action = sphFrame1->RotateLeftAction; break;
        case Qt::Key_Up: action = sphFrame1->RotateUpAction; break;
        case Qt::Key_Right: action = sphFrame1->RotateRightAction; break;
        case Qt::Key_Down: action = sphFrame1->RotateDownAction; break;
        case Qt::Key_Plus:
        case Qt::Key_Equal: action = sphFrame1->ZoomInAction; break;
        case Qt::Key_Minus: action = sphFrame1->ZoomOutAction; break;
        default: break;
        }
        if (action) {
            action->trigger();
            event->accept();
            return;
        }
    }
    TDockingForm::FormKeyDown(event);
}

void TtoolWndColor::cbExMaterialsKeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelpContext(HelpContext());
        return;
    }
    // Goes to the base handler, not to this class's FormKeyDown, so Ctrl+F12 on the combo never
    // reaches the sphere shortcuts.
    TDockingForm::FormKeyDown(event);
}

void TtoolWndColor::tabsMainChange(int index)
{
    // Guards kPageHelp and the stack against -1, which QTabBar sends when its last tab goes.
    if (index < 0 || index >= pgcMain->count())
        return;
    pgcMain->setCurrentIndex(index);
    // Darken and lighten exist for the sphere and gradient pages only; the Execute methods check
    // the same page limit.
    GetDarkerColor->setVisible(index <= 1);
    GetLighterColor->setVisible(index <= 1);
    SetHelpContext(kPageHelp[index]);
}

// --- Materials ------------------------------------------------------------------------

void TtoolWndColor::IndustriesMissing(TdmMain &module)
{
    // Every window that opens the libraries lands here, at each show; the offer is made
    // once a run, and an answer, No included, stands until the next start.
    if (FMaterialsOffered)
        return;
    FMaterialsOffered = true;
    // Any answer but Yes ends here, and FMaterialsOffered is already set, so it is not asked
    // again.
    if (ShowMessageDlgRes(1005, TMsgDlgType::mtConfirmation, TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo) != mrYes)
        return;
    TDownloadMaterialsDlg dialog(module, this);
    dialog.exec();
    // Only libraries that opened are worth a cache: an empty one would hide the offer.
    if (!module.cdsIndustries.Active())
        return;
    // The cache file is chosen before saving, so the save goes to it.
    module.SetIndustriesCacheFile();
    module.cdsIndustries.SaveToFile();
}

void TtoolWndColor::ReloadMaterials()
{
    if (!dmMain)
        return;
    dmMain->OpenIndustries();
    FillMaterials();
    // Example: FLastSphere 12 found only as an industry selects that industry. If 12 is also a
    // material, the material wins. If it is neither, LoadMaterial(12, true) finds no material
    // item, so it resets the preview and asks 1009.
    if (FLastSphere != -1) {
        // An industry without a full material was the last choice: it comes back as such.
        const int industry = findItem(FLastSphere, kIndustryKind);
        if (findItem(FLastSphere, kMaterialKind) < 0 && industry >= 0) {
            // Restored, not chosen: like a restored material it leaves the selected area alone.
            const auto restore = switchedOff(FApplyToArea);
            cbExMaterials->setCurrentIndex(industry);
            cbExMaterialsClick();
        } else {
            LoadMaterial(FLastSphere, true);
        }
    } else if (cbExMaterials->count() > 0) {
        cbExMaterials->setCurrentIndex(0);
        cbExMaterialsClick();
    }
}

void TtoolWndColor::FillMaterials()
{
    // Reset, so a cache without a Default bitmap leaves -1.
    FDefaultSphereID = -1;
    // No combo signal reaches listeners while the list is replaced and its index set.
    const QSignalBlocker blocker(cbExMaterials);
    QList<TMaterialItem> items;
    if (dmMain && dmMain->cdsIndustries.Active()) {
        TClientDataSet &industries = dmMain->cdsIndustries;
        TClientDataSet &bitmaps = dmMain->cdsBitmaps;
        const QIcon industryIcon = style()->standardIcon(QStyle::SP_DirIcon);
        const QIcon materialIcon = style()->standardIcon(QStyle::SP_FileIcon);
        items.reserve(industries.RecordCount());
        // Each industry is followed by the bitmap records the bitmap dataset holds while that
        // industry is current, which gives the industry-then-materials order LoadMaterial relies
        // on.
        for (industries.First(); !industries.Eof(); industries.Next()) {
            items.append({industries.value(kCategory).toString(), kIndustryKind, industryIcon,
                          industries.value(kCategoryID).toInt()});
            if (!bitmaps.Active())
                continue;
            for (bitmaps.First(); !bitmaps.Eof(); bitmaps.Next()) {
                const int id = bitmaps.value(kBitmapID).toInt();
                items.append({bitmaps.value(kDescription).toString(), kMaterialKind, materialIcon, id});
                // No break: when several bitmaps are marked Default, the last one read wins.
                if (bitmaps.value(kDefault).toBool())
                    FDefaultSphereID = id;
            }
        }
    }
    // With the industries closed the list is empty, and the combo ends with index -1.
    m_materials->SetItems(std::move(items));
    // As a combo filled item by item: the first item is the current one.
    cbExMaterials->setCurrentIndex(m_materials->rowCount() > 0 ? 0 : -1);
}

int TtoolWndColor::itemKind(int index) const
{
    return m_materials->Item(index).indent;
}

int TtoolWndColor::itemId(int index) const
{
    return m_materials->Item(index).materialId;
}

int TtoolWndColor::findItem(int id, int kind) const
{
    return m_materials->Find(id, kind);
}

void TtoolWndColor::resetPreview()
{
    if (m_preview)
        m_preview->ShowNoTexture();
}

void TtoolWndColor::cbExMaterialsClick()
{
    int index = cbExMaterials->currentIndex();
    // With no item, nothing is loaded and no area is changed.
    if (index < 0) {
        FLastSphere = -1;
        return;
    }
    if (itemKind(index) == kMaterialKind)
        LoadMaterial(itemId(index), true);
    else
        SelectIndustry(itemId(index));
    // An industry may have given way to its full material.
    index = cbExMaterials->currentIndex();
    const int id = index >= 0 ? itemId(index) : -1;
    // Only a user's choice writes the sphere into the selected area; SetModified is called only
    // when the id really changes, e.g. area 7 and material 9 sets 9, while choosing 9 again does
    // nothing.
    if (FApplyToArea) {
        if (TQORArea *area = m_host.GetSelectedArea(); area && area->GetSphereID() != id) {
            area->SetSphereID(id);
            m_host.SetModified();
        }
    }
    // May be the full material's id rather than the industry's, which is what the destructor
    // saves.
    FLastSphere = id;
}

void TtoolWndColor::SelectIndustry(int categoryId)
{
    // The preview is cleared only on a change of industry, not each time the same one is chosen.
    if (categoryId != FPreviewIndustry) {
        FPreviewIndustry = categoryId;
        resetPreview();
    }
    if (!dmMain || !dmMain->cdsIndustries.Active() || !dmMain->cdsIndustries.Locate(kCategoryID, categoryId)) {
        AskUpdateMaterials(1009);
        return;
    }
    TClientDataSet &bitmaps = dmMain->cdsBitmaps;
    if (!bitmaps.Active())
        return;
    // The first bitmap with a non-zero IsFull is loaded without an industry search; LoadMaterial
    // moves the combo to it. Without one, the combo stays on the industry and nothing is loaded.
    for (bitmaps.First(); !bitmaps.Eof(); bitmaps.Next()) {
        if (bitmaps.value(kIsFull).toInt() != 0) {
            LoadMaterial(bitmaps.value(kBitmapID).toInt(), false);
            return;
        }
    }
}

void TtoolWndColor::LoadMaterial(int bitmapId, bool searchIndustries)
{
    // The wait cursor lasts until the method returns, on every path.
    const TWaitCursor wait;
    if (!dmMain || !dmMain->cdsIndustries.Active()) {
        AskUpdateMaterials(1009);
        return;
    }
    TClientDataSet &industries = dmMain->cdsIndustries;
    TClientDataSet &bitmaps = dmMain->cdsBitmaps;
    if (searchIndustries) {
        // The combo lists every industry before its materials, as the cache holds them: the
        // first industry that holds the material is the one above the material's first item.
        // Found there, not by moving through every industry of the cache.
        int industryItem = findItem(bitmapId, kMaterialKind);
        while (industryItem >= 0 && itemKind(industryItem) != kIndustryKind)
            --industryItem;
        // Example: items [industry 3, material 10, material 11, industry 4, material 12]; bitmapId
        // 12 is at index 4, the walk back stops at index 3, and category 4 is located.
        const bool found = industryItem >= 0 && industries.Locate(kCategoryID, itemId(industryItem))
                           && bitmaps.Active() && bitmaps.Locate(kBitmapID, bitmapId);
        if (!found) {
            resetPreview();
            AskUpdateMaterials(1009);
            return;
        }
        // Read after Locate, so it is the industry just found.
        const int category = industries.value(kCategoryID).toInt();
        if (category != FPreviewIndustry) {
            FPreviewIndustry = category;
            resetPreview();
        }
    }
    // Also needed without the industry search, when this is the only lookup; a missing bitmap asks
    // with 1008 and a missing industry asks with 1009.
    if (!bitmaps.Active() || !bitmaps.Locate(kBitmapID, bitmapId)) {
        AskUpdateMaterials(1008);
        return;
    }
    const int index = findItem(bitmapId, kMaterialKind);
    // A bitmap found in the data but not listed in the combo changes nothing on screen.
    if (index < 0)
        return;
    cbExMaterials->setCurrentIndex(index);
    // The industry named is the record the industry dataset is on; without the search that is
    // whatever record it holds, as set by SelectIndustry's Locate.
    sbSelection->showMessage(FormatStr(
        LoadStr(1007), {bitmaps.value(kDescription).toString(), industries.value(kCategory).toString()}));
    const QImage picture = TPictureUpdates::StoredPicture(bitmaps.value(kBitmap));
    // An empty stored picture leaves the sphere and picker showing the earlier one, while the
    // combo and status line already name this material.
    if (picture.isNull())
        return;
    sphFrame1->FMaterialBitmap = picture;
    sphFrame1->Sphere1->SetMaterialBMP(picture);
    frmGradient1->BitmapColorPicker1->SetPicture(picture);
}

void TtoolWndColor::AskUpdateMaterials(int messageId)
{
    // Yes runs UpdateMaterials through the action, as the tool bar button does.
    if (ShowMessageDlgRes(messageId, TMsgDlgType::mtConfirmation, TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo) == mrYes)
        UpdateMaterials1->trigger();
}

void TtoolWndColor::UpdateMaterials()
{
    if (!dmMain)
        return;
    TUpdateMaterialsDlg dialog(this);
    // Only an accepted dialog saves the cache and refills the combo.
    if (dialog.exec() != QDialog::Accepted)
        return;
    dmMain->SetIndustriesCacheFile();
    dmMain->cdsIndustries.SaveToFile();
    // Taken before FillMaterials, which moves the combo to its first item.
    const int index = cbExMaterials->currentIndex();
    const int id = index >= 0 ? itemId(index) : -1;
    const int kind = index >= 0 ? itemKind(index) : -1;
    FillMaterials();
    // The refilled combo keeps the item the sphere shows, if it is still there.
    const QSignalBlocker blocker(cbExMaterials);
    // The sphere is not reloaded and FLastSphere is left alone; only the combo's current item is
    // put back.
    cbExMaterials->setCurrentIndex(index >= 0 ? findItem(id, kind) : -1);
}

void TtoolWndColor::SelectMaterial(int id)
{
    // The current item is not chosen again, so its picture is not reloaded.
    if (id == GetSphereID())
        return;
    const int index = findItem(id, -1);
    if (index < 0)
        return;
    // Selected from code: the selected area keeps its own sphere id.
    const auto restore = switchedOff(FApplyToArea);
    cbExMaterials->setCurrentIndex(index);
    cbExMaterialsClick();
}

int TtoolWndColor::GetSphereID() const
{
    const int index = cbExMaterials->currentIndex();
    // The current item's id, whether it is an industry or a material; -1 with no item.
    return index >= 0 ? itemId(index) : -1;
}

QString TtoolWndColor::GetMaterialName(int id) const
{
    const int index = findItem(id, -1);
    return index >= 0 ? m_materials->Item(index).caption : QString();
}

QList<TMaterialItem> TtoolWndColor::MaterialItems() const
{
    return m_materials->Items();
}

int TtoolWndColor::MaterialIndex() const
{
    return cbExMaterials->currentIndex();
}

// --- The current colour ----------------------------------------------------------------

void TtoolWndColor::SetCurrentColor(TColor color, const QString &pickedCode, TSyncViews views)
{
    // The order is history, preview, area, then the pages; the pages come last and get
    // FCurrentColor.
    FCurrentColor = color;
    if (m_history) {
        m_history->AddColor(color);
        // The history entry just added gets the picked code as its caption.
        if (!pickedCode.isEmpty() && m_history->Count() > 0)
            m_history->SetNewestCaption(pickedCode);
    }
    if (m_preview) {
        if (!pickedCode.isEmpty())
            m_preview->SetPreviewCode(pickedCode);
        else
            m_preview->SetPreviewColor(color);
    }
    // The exact code reaches the area, not one derived again from the screen colour.
    if (m_areas && Options && Options->AutoApply)
        m_areas->ApplyToSelectedArea(color, pickedCode.isEmpty() ? codeOf(color) : pickedCode, false);
    SyncViews(FCurrentColor, views);
}

void TtoolWndColor::SyncViews(TColor color, TSyncViews views)
{
    // Callers using the default empty flags update no page.
    if (!views)
        return;
    // svAll covers the sphere, gradient and wheel; the convert page is never moved.
    const bool all = views.testFlag(TSyncView::svAll);
    if (all || views.testFlag(TSyncView::svSphere)) {
        sphFrame1->Sphere1->SetCurrRGB(color);
        sphFrame1->Sphere1->SetToFront();
    }
    if (all || views.testFlag(TSyncView::svGradient)) {
        TBitmapColorPicker *picker = frmGradient1->BitmapColorPicker1;
        // Laid out first, so DrawingRect below is the rectangle the page will show.
        layOutPage(frmGradient1);
        picker->SetSelectedColor(color);
        // The nearest picture pixel, moved to the control pixel that shows it.
        if (const std::optional<QPoint> p = NearestColor::NearestPixel(picker->Picture(), color)) {
            const QPoint at = NearestColor::ControlPixel(*p, picker->Picture().size(), picker->DrawingRect());
            picker->AdjustSelector(at.x(), at.y());
        }
    }
    if (all || views.testFlag(TSyncView::svWheel)) {
        // The wheel goes to the nearest colour first; the selector's variation index then sets the
        // page's radio group.
        frmColorWheel1->ColorWheel1->GetNearestColor(color);
        const int variation = frmColorWheel1->ColorSelector1->SetToNearestColor(color);
        frmColorWheel1->SetRadioGroup1Index(variation);
    }
}

void TtoolWndColor::layOutPage(QWidget *page)
{
    // The stack lays out only the page it shows; a page shown later is given now the
    // rectangle it will have then, so that positions mapped into it stay where they are.
    if (page == pgcMain->currentWidget())
        return;
    // The page gets the stack's content rectangle, and its layout the page's, before any mapping.
    page->setGeometry(pgcMain->contentsRect());
    if (QLayout *layout = page->layout())
        layout->setGeometry(page->contentsRect());
}

void TtoolWndColor::pick(TColor color, TSyncViews follow)
{
    // Always passes a code made from the colour, so the preview takes the code and the area
    // receives the same code.
    SetCurrentColor(color, codeOf(color), follow);
}

void TtoolWndColor::SphereEndChange(TColor color)
{
    // Each handler follows the views other than its own page.
    pick(color, TSyncView::svGradient | TSyncView::svWheel);
}

void TtoolWndColor::GradientEndChange(TColor color)
{
    pick(color, TSyncView::svSphere | TSyncView::svWheel);
}

void TtoolWndColor::ShadeEndChange(TColor color)
{
    pick(color, TSyncView::svSphere | TSyncView::svGradient);
}

void TtoolWndColor::ConvertApplyClick()
{
    // The typed result moves all three colour pages.
    pick(frmColorConvert1->GetResultColor(), TSyncView::svAll);
}

void TtoolWndColor::applyLighterOrDarker(TColor found)
{
    // A default TColor means no shade was found: a warning shows and the current colour stays.
    if (found == TColor()) {
        ShowMessageDlgRes(1074, TMsgDlgType::mtWarning, TMsgDlgBtn::mbOK);
        return;
    }
    // The wheel is not moved by a darker or lighter step.
    pick(found, TSyncView::svSphere | TSyncView::svGradient);
}

void TtoolWndColor::GetDarkerColorExecute()
{
    // Wheel and convert pages are ignored, the same limit that hides the actions in
    // tabsMainChange; the step starts from FCurrentColor, not from the page's own selection.
    if (pgcMain->currentIndex() > 1)
        return;
    applyLighterOrDarker(sphFrame1->FindDarker(FCurrentColor));
}

void TtoolWndColor::GetLighterColorExecute()
{
    if (pgcMain->currentIndex() > 1)
        return;
    applyLighterOrDarker(sphFrame1->FindLighter(FCurrentColor));
}
