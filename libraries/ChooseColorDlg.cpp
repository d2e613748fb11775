/*
 * Builds a dialog that picks one colour from four sources, each on its own page of a stack: a
 * typed code with a hue slider and gradient, a material picture, the colour history, and the
 * coloured areas. The page shown is set from the source combo's index, and choosing a source
 * rebuilds that page. Each show the program asks for starts again on the code page. The code edit
 * and the gradient follow each other through synchronize. FUpdating stops synchronize from
 * re-entering, and FSyncSource records which of the two the user touched last. OK and Copy are
 * enabled from GetChosenColor, and after OK a caller reads the result with GetChosenCode.
 */
#include "ChooseColorDlg.h"

#include "AreaColorTarget.h"
#include "BitmapColorPicker.h"
#include "CodeColor.h"
#include "ColorGradient.h"
#include "ColorHistory.h"
#include "ColorManager.h"
#include "ColorSlider.h"
#include "CurrentColor.h"
#include "DialogLayout.h"
#include "GradientFrame.h"
#include "GraphicItem.h"
#include "GraphicView.h"
#include "Help.h"
#include "MessageDlg.h"
#include "PictureUpdates.h"
#include "QORArea.h"
#include "QORComboBoxEx.h"
#include "RGBModel.h"
#include "dmMain.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QVBoxLayout>

#include <optional>

namespace {

// Help contexts of pages 0 to 3 in order. cbSourceChange reads only the first three, and gives
// page 3 and any other index 2024.
constexpr int kHelpByPage[] = {2021, 2023, 2022, 2024};

// A 64 x 64 swatch of one colour, without outline.
QImage swatch(TColor color)
{
    // GetChosenColor reads the pixel at (32, 32) back from a swatch, so the size must stay above
    // 32 on both sides.
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(color.toQRgb()));
    return image;
}

// The colour of a complete code typed into the edit: rounded, or the nearest colour in
// gamut when the decoded one lies outside. None for a partial or undecodable code.
std::optional<TColor> typedColor(const QLineEdit &edit)
{
    // With an input mask the input is acceptable only when every required character is filled in,
    // so a partly typed code gives no colour.
    if (!edit.hasAcceptableInput())
        return std::nullopt;
    double r = 0, g = 0, b = 0;
    try {
        // Decoding reports failure by throwing, and the exception becomes no colour.
        TColorManager::QORtoRGB(edit.text(), r, g, b, true);
    } catch (const Exception &) {
        return std::nullopt;
    }
    if (TRGBModel::IsRGBOutOfGamut(r, g, b, false))
        return TRGBModel::FindInGamutRGB(r, g, b);
    // Each component is rounded half up: 127.5 becomes 128 and 127.4 stays 127.
    return TColor::fromRgb(int(r + 0.5), int(g + 0.5), int(b + 0.5));
}

} // namespace

TChooseColorDlg::TChooseColorDlg(QWidget *owner, TCurrentColor *currentColor, TColorHistory *history,
                                 TAreaColorTarget *areas)
    : QDialog(owner)
    , m_currentColor(currentColor)
    , m_history(history)
    , m_areas(areas)
{
    setWindowTitle(QStringLiteral("Add New Color"));

    cbSource = new QComboBox(this);
    cbSource->setObjectName(QStringLiteral("cbSource"));
    // The item order fixes the page indexes used below: 0 code, 1 materials, 2 history, 3 areas.
    cbSource->addItems({QStringLiteral("QOR Code and Color Gradient"), QStringLiteral("Materials"),
                        QStringLiteral("Color History"), QStringLiteral("Zonepic Areas List")});
    auto *sourceRow = new QHBoxLayout;
    auto *sourceLabel = new QLabel(QStringLiteral("&Source: "), this);
    sourceLabel->setBuddy(cbSource);
    sourceRow->addWidget(sourceLabel);
    sourceRow->addWidget(cbSource, 1);

    Copy1 = new QAction(QStringLiteral("&Copy"), this);
    Copy1->setObjectName(QStringLiteral("Copy1"));
    Copy1->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    // The shortcut works only while focus is inside this dialog.
    Copy1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(Copy1);

    pgcSource = new QStackedWidget(this);
    pgcSource->setObjectName(QStringLiteral("pgcSource"));

    // Page 0: a typed code and the gradient.
    auto *codePage = new QWidget(pgcSource);
    edtQOR = new QLineEdit(codePage);
    edtQOR->setObjectName(QStringLiteral("edtQOR"));
    // Three groups of four letters or digits, forced to upper case, with '_' shown for each blank.
    edtQOR->setInputMask(QStringLiteral(">NNNN-NNNN-NNNN;_"));
    // The filter makes the code the sync source when the edit gains focus.
    edtQOR->installEventFilter(this);
    btnCopy = new QToolButton(codePage);
    btnCopy->setAutoRaise(true);
    btnCopy->setDefaultAction(Copy1);
    ColorGradient1 = new TColorGradient(codePage);
    ColorGradient1->SetBorder(true);
    ColorSlider1 = new TColorSlider(codePage);
    // synchronize moves this slider to the hue of a typed colour.
    ColorSlider1->SetGradient(ColorGradient1);
    auto *codeLayout = new QGridLayout(codePage);
    auto *codeLabel = new QLabel(QStringLiteral("&QOR Code: "), codePage);
    codeLabel->setBuddy(edtQOR);
    codeLayout->addWidget(codeLabel, 0, 0);
    codeLayout->addWidget(edtQOR, 0, 1);
    codeLayout->addWidget(btnCopy, 0, 2);
    codeLayout->addWidget(ColorGradient1, 1, 0, 1, 2);
    codeLayout->addWidget(ColorSlider1, 1, 2);
    pgcSource->addWidget(codePage);

    // Page 1: a material picture.
    auto *materialPage = new QWidget(pgcSource);
    cbExMaterials = new TQORComboBoxEx(materialPage);
    cbExMaterials->setObjectName(QStringLiteral("cbExMaterials"));
    m_materials = new TMaterialListModel(4, this);
    m_materials->Attach(*cbExMaterials);
    frmGradient1 = new TfrmGradient(materialPage);
    auto *materialLayout = new QGridLayout(materialPage);
    materialLayout->addWidget(new QLabel(QStringLiteral("Material: "), materialPage), 0, 0);
    materialLayout->addWidget(cbExMaterials, 0, 1);
    materialLayout->addWidget(frmGradient1, 1, 0, 1, 2);
    pgcSource->addWidget(materialPage);

    // Pages 2 and 3: the history and the areas; a fifth page is never shown.
    mnuViewStyle = new QMenu(this);
    ViewStyles = new QActionGroup(this);
    const QString styles[] = {QStringLiteral("&Text Only"), QStringLiteral("&Small Thumbnail"),
                              QStringLiteral("&Large Thumbnail"), QStringLiteral("S&mall List"),
                              QStringLiteral("L&arge List")};
    // Each action carries its style number as data. The menu compares this number with the view's
    // Style() and hands it to SetStyle.
    for (int style = 0; style < 5; ++style) {
        QAction *action = mnuViewStyle->addAction(styles[style]);
        action->setCheckable(true);
        action->setData(style);
        ViewStyles->addAction(action);
    }
    // Builds one list page around a view, adds it to the stack and returns the view; the two calls
    // below make pages 2 and 3.
    const auto view = [this](const char *name) {
        auto *page = new QWidget(pgcSource);
        auto *graphicView = new TGraphicView(page);
        graphicView->setObjectName(QLatin1String(name));
        graphicView->SetStyle(dsSmallList);
        graphicView->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(graphicView, &QWidget::customContextMenuRequested, this, [this, graphicView](const QPoint &pos) {
            mnuViewStyle->popup(graphicView->mapToGlobal(pos));
        });
        auto *layout = new QVBoxLayout(page);
        layout->addWidget(graphicView);
        pgcSource->addWidget(page);
        return graphicView;
    };
    GraphicView1 = view("GraphicView1");
    GraphicView2 = view("GraphicView2");
    // Index 4 has no source item, so cbSourceChange never selects it, and currentView and
    // GetChosenColor treat it as empty.
    pgcSource->addWidget(new QWidget(pgcSource));

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnHelp = new QPushButton(QStringLiteral("&Help"), this);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(sourceRow);
    layout->addWidget(pgcSource, 1);
    layout->addLayout(buttonRow({btnOK, btnCancel, btnHelp}));

    connect(cbSource, &QComboBox::currentIndexChanged, this, [this] { guarded([this] { cbSourceChange(); }); });
    connect(cbExMaterials, &QComboBox::activated, this, [this] { guarded([this] { cbExMaterialsClick(); }); });
    connect(ColorGradient1, &TColorGradient::changed, this, [this] {
        // Changes that synchronize makes itself must not flow back into it.
        if (FUpdating)
            return;
        // Assigning replaces the flags, so only the gradient is the source and the code is
        // rewritten from it.
        FSyncSource = scGradient;
        guarded([this] { synchronize(); });
    });
    connect(edtQOR, &QLineEdit::textChanged, this, [this] {
        if (!FUpdating)
            guarded([this] { synchronize(); });
        // Runs even for text that synchronize sets, so Copy follows the code the gradient writes.
        UpdateActions();
    });
    connect(frmGradient1->BitmapColorPicker1, &TBitmapColorPicker::endChanged, this, [this] {
        // A picked point in the material picture becomes the chosen colour of page 1.
        FMaterialColor = frmGradient1->BitmapColorPicker1->GetSelectedColor();
        UpdateActions();
    });
    // The views tell nobody of a new selection: OK follows their clicks and keys.
    for (TGraphicView *graphicView : {GraphicView1, GraphicView2})
        graphicView->installEventFilter(this);
    connect(mnuViewStyle, &QMenu::aboutToShow, this, [this] {
        // Ticks the style of the view on the current page; on any other page no action is ticked.
        const TGraphicView *graphicView = currentView();
        for (QAction *action : ViewStyles->actions())
            action->setChecked(graphicView && graphicView->Style() == action->data().toInt());
    });
    connect(ViewStyles, &QActionGroup::triggered, this, [this](QAction *action) {
        if (TGraphicView *graphicView = currentView())
            graphicView->SetStyle(action->data().toInt());
    });
    connect(Copy1, &QAction::triggered, this, [this] { guarded([this] { Copy1Execute(); }); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelpContext(m_helpContext); });
    UpdateActions();
}

TChooseColorDlg::~TChooseColorDlg() = default;

void TChooseColorDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A show that comes from the window system keeps the page and its state; only a show the
    // program asks for starts over.
    if (event->spontaneous())
        return;
    {
        // Blocked so the index change does not call cbSourceChange a second time. The call below
        // runs it once, even when the index was already 0.
        const QSignalBlocker blocker(cbSource);
        cbSource->setCurrentIndex(0);
    }
    guarded([this] { cbSourceChange(); });
}

bool TChooseColorDlg::eventFilter(QObject *watched, QEvent *event)
{
    // Focusing the edit makes the code the sync source, so synchronize moves the gradient to the
    // typed code.
    if (watched == edtQOR && event->type() == QEvent::FocusIn)
        FSyncSource = scCode;
    if ((watched == GraphicView1 || watched == GraphicView2)
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress))
        QMetaObject::invokeMethod(this, &TChooseColorDlg::UpdateActions, Qt::QueuedConnection);
    return QDialog::eventFilter(watched, event);
}

TGraphicView *TChooseColorDlg::currentView() const
{
    // Only the history and areas pages have a view; every other page gives nullptr.
    switch (pgcSource->currentIndex()) {
    case 2: return GraphicView1;
    case 3: return GraphicView2;
    default: return nullptr;
    }
}

void TChooseColorDlg::cbSourceChange()
{
    const int page = cbSource->currentIndex();
    pgcSource->setCurrentIndex(page);
    // For example, page 2 gives kHelpByPage[2], which is 2022, and page 3 and -1 both give 2024.
    m_helpContext = page >= 0 && page < 3 ? kHelpByPage[page] : 2024;
    switch (page) {
    // Pages 1 to 3 are rebuilt from their source each time they are chosen, while page 0 keeps its
    // code and gradient.
    case 1: fillMaterials(); break;
    case 2: fillHistory(); break;
    case 3: fillAreas(); break;
    default: break;
    }
    UpdateActions();
}

void TChooseColorDlg::fillMaterials()
{
    // Emptied first, so any early return below leaves an empty combo.
    m_materials->SetItems({});
    if (!dmMain)
        return;
    // Opened on demand; if it is still not active afterwards, the page stays empty.
    if (!dmMain->cdsIndustries.Active())
        dmMain->OpenIndustries();
    tw::TClientDataSet &industries = dmMain->cdsIndustries;
    tw::TClientDataSet &bitmaps = dmMain->cdsBitmaps;
    if (!industries.Active())
        return;
    {
        // Blocked so filling the combo and selecting a row fire no signal of the combo;
        // cbExMaterialsClick is called once after the block instead.
        const QSignalBlocker blocker(cbExMaterials);
        QList<TMaterialItem> items;
        items.reserve(industries.RecordCount());
        // Row of the first material in the list, or -1 when there is none.
        int first = -1;
        // For example, an industry followed by two materials puts the industry at row 0 and the
        // materials at rows 1 and 2, and first becomes 1.
        for (industries.First(); !industries.Eof(); industries.Next()) {
            items.append({industries.value(QStringLiteral("Category")).toString(), 0, {},
                          industries.value(QStringLiteral("CategoryID")).toInt()});
            if (!bitmaps.Active())
                continue;
            for (bitmaps.First(); !bitmaps.Eof(); bitmaps.Next()) {
                // Materials sit one level in under their industry.
                if (first < 0)
                    first = int(items.size());
                items.append({bitmaps.value(QStringLiteral("Description")).toString(), 1, {},
                              bitmaps.value(QStringLiteral("BitmapID")).toInt()});
            }
        }
        m_materials->SetItems(std::move(items));
        if (m_materials->rowCount() == 0)
            return;
        // The current colour's material row is used when it lies within the list; otherwise the
        // first material is used, or row 0 when there is no material.
        const int current = m_currentColor ? m_currentColor->MaterialIndex() : -1;
        if (current >= 0 && current < m_materials->rowCount())
            cbExMaterials->setCurrentIndex(current);
        else
            cbExMaterials->setCurrentIndex(std::max(first, 0));
    }
    cbExMaterialsClick();
    // With no picture loaded, page 1 has no colour; cbSourceChange then disables OK from this.
    FMaterialColor = frmGradient1->BitmapColorPicker1->Picture().isNull()
                         ? clNone
                         : frmGradient1->BitmapColorPicker1->GetSelectedColor();
}

void TChooseColorDlg::cbExMaterialsClick()
{
    const int index = cbExMaterials->currentIndex();
    if (index < 0 || !dmMain)
        return;
    const QVariant id = cbExMaterials->itemData(index, IdRole);
    // A material row shows its own picture, searched for in whichever industry holds it.
    if (cbExMaterials->itemData(index, ImageRole).toInt() == 1) {
        showPicture(id.toInt(), true);
        return;
    }
    tw::TClientDataSet &industries = dmMain->cdsIndustries;
    tw::TClientDataSet &bitmaps = dmMain->cdsBitmaps;
    // An industry row shows the first bitmap located with IsFull set to 1, after the industry
    // record has been located.
    if (!industries.Locate(QStringLiteral("CategoryID"), id) || !bitmaps.Active())
        return;
    // An industry without a full picture keeps the picture shown.
    if (bitmaps.Locate(QStringLiteral("IsFull"), 1))
        showPicture(bitmaps.value(QStringLiteral("BitmapID")).toInt(), false);
}

void TChooseColorDlg::showPicture(int bitmapId, bool searchAll)
{
    tw::TClientDataSet &industries = dmMain->cdsIndustries;
    tw::TClientDataSet &bitmaps = dmMain->cdsBitmaps;
    // The scope guard restores the cursor on every return below, including the ones where the
    // search fails.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    if (searchAll) {
        bool found = false;
        // Steps through the industries from the first one and tries Locate on bitmaps at each,
        // stopping on the first where it succeeds, so industries stays on that row.
        for (industries.First(); !industries.Eof() && !found; ) {
            found = bitmaps.Active() && bitmaps.Locate(QStringLiteral("BitmapID"), bitmapId);
            if (!found)
                industries.Next();
        }
        if (!found)
            return;
    } else if (!bitmaps.Locate(QStringLiteral("BitmapID"), bitmapId)) {
        return;
    }
    // The combo follows the picture shown; blocked so no signal of the combo fires while its row
    // changes.
    if (const int item = m_materials->Find(bitmapId, 1); item >= 0) {
        const QSignalBlocker blocker(cbExMaterials);
        cbExMaterials->setCurrentIndex(item);
    }
    // A picture that does not load leaves the shown one.
    const QImage picture = TPictureUpdates::StoredPicture(bitmaps.value(QStringLiteral("Bitmap")));
    if (picture.isNull())
        return;
    frmGradient1->BitmapColorPicker1->SetPicture(picture);
    FMaterialColor = frmGradient1->BitmapColorPicker1->GetSelectedColor();
    UpdateActions();
}

void TChooseColorDlg::fillHistory()
{
    // Updates are held while the list is rebuilt, so the view is drawn once at the end.
    GraphicView1->setUpdatesEnabled(false);
    GraphicView1->Items().Clear();
    // A missing history leaves the view empty.
    for (int i = 0; m_history && i < m_history->Count(); ++i) {
        TGraphicItem &item = GraphicView1->Items().Add();
        item.SetCaption(m_history->CaptionAt(i));
        item.SetBitmap(swatch(m_history->ColorAt(i)));
    }
    GraphicView1->setUpdatesEnabled(true);
}

void TChooseColorDlg::fillAreas()
{
    GraphicView2->setUpdatesEnabled(false);
    GraphicView2->Items().Clear();
    for (int i = 0; m_areas && i < m_areas->AreaItemCount(); ++i) {
        const TQORArea *area = m_areas->AreaOfItem(i);
        const TColor color = area ? area->GetColor() : clNone;
        // Missing areas and areas without a colour are left out, so item i of the view need not be
        // area i.
        if (color == clNone)
            continue;
        TGraphicItem &item = GraphicView2->Items().Add();
        // The caption is the area's code, which GetChosenCode returns for this page.
        item.SetCaption(area->GetQOR());
        item.SetBitmap(swatch(color));
    }
    GraphicView2->setUpdatesEnabled(true);
}

void TChooseColorDlg::synchronize()
{
    // The scope guard clears the flag on every exit, including when a call inside throws.
    FUpdating = true;
    const auto done = qScopeGuard([this] { FUpdating = false; });
    // With no source set yet, before any focus on the edit or gradient change, nothing moves.
    if (FSyncSource.testFlag(scCode)) {
        // Partial or undecodable text moves nothing.
        if (const auto color = typedColor(*edtQOR)) {
            int h = 0, s = 0, v = 0;
            // The slider takes the hue and the gradient then takes the exact colour.
            TColorManager::TColortoHSV(*color, h, s, v);
            ColorSlider1->SetPosition(h);
            ColorGradient1->SetColor(*color);
        }
    } else if (FSyncSource.testFlag(scGradient)) {
        // Writing the text fires textChanged, whose synchronize call is skipped while FUpdating is
        // set.
        edtQOR->setText(codeOfColor(ColorGradient1->GetColor()));
    }
}

TColor TChooseColorDlg::GetChosenColor() const
{
    switch (pgcSource->currentIndex()) {
    case 0: return ColorGradient1->GetColor();
    case 1: return FMaterialColor;
    case 2:
    case 3: {
        // Pages 2 and 3 read the colour back from the centre pixel of the selected item's 64 x 64
        // swatch. No selection, or a bitmap of 32 pixels or less on either side, gives clNone.
        const TGraphicItem *item = currentView()->GetSelected();
        if (!item || item->Bitmap().width() <= 32 || item->Bitmap().height() <= 32)
            return clNone;
        return TColor::fromQRgb(item->Bitmap().pixel(32, 32));
    }
    default: return clNone;
    }
}

QString TChooseColorDlg::GetChosenCode() const
{
    // The source combo decides here, while GetChosenColor goes by the stacked page; cbSourceChange
    // sets the page from the combo.
    const int source = cbSource->currentIndex();
    if (source == 0) {
        // A complete, decodable typed code is returned as typed; otherwise the code is made from
        // the gradient's colour.
        if (typedColor(*edtQOR))
            return edtQOR->text();
        return codeOfColor(ColorGradient1->GetColor());
    }
    if (source == 2 || source == 3) {
        // On the list pages the selected item's caption is returned as the code.
        if (const TGraphicItem *item = currentView()->GetSelected())
            return item->Caption();
    }
    // Page 1, and list pages without a selection, end here; clNone gives an empty code.
    return codeOfColor(GetChosenColor());
}

void TChooseColorDlg::UpdateActions()
{
    const bool hasColor = GetChosenColor() != clNone;
    btnOK->setEnabled(hasColor);
    // Copy also needs some typed text: once the dashes are removed, the text must not be empty.
    Copy1->setEnabled(hasColor && !edtQOR->text().remove(QLatin1Char('-')).isEmpty());
}

void TChooseColorDlg::Copy1Execute()
{
    // Enabling is worked out again first, so a copy never follows a stale state, such as a
    // selection whose queued update has not run yet.
    UpdateActions();
    if (!Copy1->isEnabled())
        return;
    // The code of the chosen colour is copied, not the text of the edit.
    QGuiApplication::clipboard()->setText(codeOfColor(GetChosenColor()));
}
