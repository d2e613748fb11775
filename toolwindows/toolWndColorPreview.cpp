/*
 * Shows one colour as a plain swatch or as a tiled texture recoloured with it, together with its
 * QOR code, a copy command and a warning sign when the code had to be pulled into the screen's
 * gamut. The constructor defines the cache's fields, builds the controls and starts on white with
 * no texture. Showing the window loads the texture cache file from the data folder and fills the
 * industries combo. Choosing an industry filters the cache on MaterialID and rebuilds the texture
 * menu, and choosing a texture decodes its bitmap and recolours it. FNoColorYet, FCurrentCode and
 * m_swatch decide how a newly chosen texture is first drawn, and hiding the window closes the
 * cache.
 */
#include "toolWndColorPreview.h"

#include "AwayFromGui.h"
#include "ColorManager.h"
#include "Exception.h"
#include "MaterialListModel.h"
#include "MessageDlg.h"
#include "PictureUpdates.h"
#include "Mixwell.h"
#include "QORComboBoxEx.h"
#include "RGBModel.h"
#include "StringTable.h"
#include "TiledImage.h"
#include "UnreadFiles.h"
#include "UpdateTexturesDlg.h"
#include "dmMain.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QDir>
#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace tw;

// Set by the constructor; the destructor clears it only while it still points at that instance.
TtoolWndColorPreview *toolWndColorPreview = nullptr;

const QString TtoolWndColorPreview::kCacheFileName = QStringLiteral("texturedata.cds");

namespace {

const QString kImageID = QStringLiteral("ImageID");
const QString kMaterialID = QStringLiteral("MaterialID");
const QString kBitmap = QStringLiteral("Bitmap");
const QString kName = QStringLiteral("Name");

// A fresh list on each call, so both the constructor and the damaged-cache recovery in
// OpenTextureCache can move these definitions into cdsTextures.
std::vector<TFieldDef> textureFields()
{
    return {{kImageID, TFieldType::Integer, 0, true},
            {kMaterialID, TFieldType::Integer},
            {QStringLiteral("LastUpdate"), TFieldType::DateTime},
            {kBitmap, TFieldType::Blob},
            {kName, TFieldType::Text, 30}};
}

// Image 0 of the texture list: no texture.
QIcon noTextureIcon()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::red);
    painter.drawLine(1, 14, 14, 1);
    return QIcon(QPixmap::fromImage(image));
}

// The top-left 16 x 16 pixels, unscaled, on white where the picture is smaller.
QIcon cornerIcon(const QImage &picture)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawImage(QPoint(0, 0), picture, QRect(0, 0, 16, 16));
    return QIcon(QPixmap::fromImage(image));
}

// Callers take a null image to mean the stored blob could not be decoded.
QImage decodeBitmap(const QVariant &blob)
{
    return TPictureUpdates::StoredPicture(blob);
}

} // namespace

// buildControls must run before ShowNoTexture, which uses tbTexture, Notexture1 and fcImgTexture.
// The fields are defined first so the data set has its layout before any cache is opened.
TtoolWndColorPreview::TtoolWndColorPreview(QWidget *owner, QString dataPath)
    : TDockingForm(owner, QStringLiteral("toolWndColorPreview"), QSize(319, 350))
    , FDataPath(std::move(dataPath))
{
    setWindowTitle(QStringLiteral("Color Chip"));
    SetHelpContext(1195);
    for (TFieldDef &field : textureFields())
        cdsTextures.addField(std::move(field));
    buildControls();
    setSwatchColor(TColor::fromRgb(255, 255, 255));
    ShowNoTexture();
    toolWndColorPreview = this;
}

TtoolWndColorPreview::~TtoolWndColorPreview()
{
    if (toolWndColorPreview == this)
        toolWndColorPreview = nullptr;
}

void TtoolWndColorPreview::buildControls()
{
    EditCopy1 = new QAction(QStringLiteral("&Copy QOR"), this);
    EditCopy1->setToolTip(QStringLiteral("Copy QOR"));
    EditCopy1->setStatusTip(QStringLiteral("Copies the selection and puts it on the Clipboard"));
    EditCopy1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    // Ctrl+C acts only while focus is inside this window. The action stays disabled until a colour
    // or code is shown.
    EditCopy1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(EditCopy1, &QAction::triggered, this, [this] { guarded([&] { EditCopy1Execute(); }); });
    EditCopy1->setEnabled(false);
    addAction(EditCopy1);
    FormulateColor1 = new QAction(QStringLiteral("&Formulate Color..."), this);
    connect(FormulateColor1, &QAction::triggered, this, [this] { guarded([&] { FormulateColor1Execute(); }); });

    auto *layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel2 = new QWidget(ClientArea());
    auto *panel2Layout = new QVBoxLayout(Panel2);
    panel2Layout->setContentsMargins(0, 0, 0, 0);
    panel2Layout->setSpacing(0);
    ToolBar1 = new QToolBar(Panel2);
    cbExMaterials = new TQORComboBoxEx(ToolBar1);
    cbExMaterials->setObjectName(QStringLiteral("cbExMaterials"));
    cbExMaterials->setMaxVisibleItems(8);
    m_industries = new TMaterialListModel(0, this);
    m_industries->Attach(*cbExMaterials);
    // activated fires only on a user choice; FillIndustries changes the index itself and then
    // calls cbExMaterialsClick directly.
    connect(cbExMaterials, &QComboBox::activated, this, [this] { guarded([&] { cbExMaterialsClick(); }); });
    ToolBar1->addWidget(cbExMaterials);
    ToolBar1->addSeparator();
    ToolBar1->addWidget(new QLabel(QStringLiteral("Texture: "), ToolBar1));
    ppmTextures = new QMenu(this);
    Updatetextures1 = ppmTextures->addAction(QStringLiteral("&Update textures..."));
    Updatetextures1->setToolTip(QStringLiteral("Textures"));
    connect(Updatetextures1, &QAction::triggered, this, [this] { guarded([&] { Updatetextures1Click(); }); });
    ppmTextures->addSeparator();
    // Exclusive, so exactly one of "No texture" and the texture items is checked at any time.
    textureGroup = new QActionGroup(this);
    textureGroup->setExclusive(true);
    // The menu now holds "Update textures", a separator and "No texture" in that order;
    // TextureItems depends on exactly these three coming first.
    Notexture1 = ppmTextures->addAction(QStringLiteral("No texture"));
    Notexture1->setCheckable(true);
    Notexture1->setIcon(noTextureIcon());
    textureGroup->addAction(Notexture1);
    connect(Notexture1, &QAction::triggered, this, [this] { guarded([&] { ShowNoTexture(); }); });
    tbTexture = new QToolButton(ToolBar1);
    tbTexture->setObjectName(QStringLiteral("tbTexture"));
    tbTexture->setToolTip(QStringLiteral("Textures"));
    tbTexture->setMenu(ppmTextures);
    tbTexture->setPopupMode(QToolButton::InstantPopup);
    ToolBar1->addWidget(tbTexture);
    panel2Layout->addWidget(ToolBar1);

    ToolBar2 = new QToolBar(Panel2);
    ToolBar2->addWidget(new QLabel(QStringLiteral("QOR Code:  "), ToolBar2));
    lblQOR = new QLabel(ToolBar2);
    lblQOR->setObjectName(QStringLiteral("lblQOR"));
    lblQOR->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ToolBar2->addWidget(lblQOR);
    ToolBar2->addWidget(new QLabel(QStringLiteral("  "), ToolBar2));
    ToolBar2->addAction(EditCopy1);
    pnlWarning = new QLabel(ToolBar2);
    pnlWarning->setObjectName(QStringLiteral("pnlWarning"));
    pnlWarning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    pnlWarning->setToolTip(QStringLiteral("Out of the screen's gamut"));
    ToolBar2->addWidget(pnlWarning)->setVisible(false);
    pnlWarning->setVisible(false);
    panel2Layout->addWidget(ToolBar2);
    layout->addWidget(Panel2);

    Panel1 = new QWidget(ClientArea());
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    // Panel1 has no layout, so its resizes are caught in eventFilter to place its children by
    // hand.
    Panel1->installEventFilter(this);
    // Siblings created later paint above earlier ones. Shape1 therefore lies over Shape2, and the
    // texture and swatch lie over both.
    Shape2 = new QWidget(Panel1);
    Shape2->setAutoFillBackground(true);
    QPalette black = Shape2->palette();
    black.setColor(QPalette::Window, Qt::black);
    Shape2->setPalette(black);
    Shape1 = new QWidget(Panel1);
    Shape1->setAutoFillBackground(true);
    QPalette white = Shape1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Shape1->setPalette(white);
    fcImgTexture = new TTiledImage(Panel1);
    fcImgTexture->setObjectName(QStringLiteral("fcImgTexture"));
    pnlPreview = new QWidget(Panel1);
    pnlPreview->setObjectName(QStringLiteral("pnlPreview"));
    pnlPreview->setAutoFillBackground(true);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->addAction(EditCopy1);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(FormulateColor1);
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { guarded([&] { PopupMenu1Popup(); }); });
    pnlPreview->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pnlPreview, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(pnlPreview->mapToGlobal(pos)); });
    layout->addWidget(Panel1, 1);
}

// Skips the three fixed entries. For example, a menu with five actions yields its last two, and a
// menu with three or fewer yields an empty list.
QList<QAction *> TtoolWndColorPreview::TextureItems() const
{
    const QList<QAction *> all = ppmTextures->actions();
    return all.mid(3);
}

// --- Showing colours ------------------------------------------------------------------

void TtoolWndColorPreview::setSwatchColor(TColor color)
{
    // Kept apart from the palette so swatchColor returns exactly the colour that was given.
    m_swatch = color;
    QPalette palette = pnlPreview->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(color.toQRgb()));
    pnlPreview->setPalette(palette);
}

TColor TtoolWndColorPreview::swatchColor() const
{
    return m_swatch;
}

// The code is derived from the colour, so no gamut warning applies. FCurrentCode is cleared so a
// texture chosen later is recoloured from the swatch colour and not from an older code.
void TtoolWndColorPreview::SetPreviewColor(TColor color)
{
    pnlWarning->setVisible(false);
    QString code;
    TColorManager::TColortoQOR(color, code, true);
    lblQOR->setText(code);
    EditCopy1->setEnabled(true);
    FCurrentCode.clear();
    FNoColorYet = false;
    ShowColor(color);
}

// A code that maps outside the gamut is shown as FindInGamutRGB's nearest colour, with the warning
// sign. The code is kept in FCurrentCode so a texture chosen later redraws from the code. For
// example, r = 127.5 becomes 128 and r = 127.49 becomes 127.
void TtoolWndColorPreview::SetPreviewCode(const QString &code)
{
    double r = 0, g = 0, b = 0;
    TColorManager::QORtoRGB(code, r, g, b, true);
    TColor color;
    if (TRGBModel::IsRGBOutOfGamut(r, g, b, false)) {
        color = TRGBModel::FindInGamutRGB(r, g, b);
        pnlWarning->setVisible(true);
    } else {
        // In gamut: each channel lies within 0..255 and rounds half up.
        color = TColor::fromRgb(int(r + 0.5), int(g + 0.5), int(b + 0.5));
        pnlWarning->setVisible(false);
    }
    FCurrentCode = code;
    lblQOR->setText(code);
    // An empty code leaves nothing to copy.
    EditCopy1->setEnabled(!code.isEmpty());
    FNoColorYet = false;
    ShowColor(color);
}

void TtoolWndColorPreview::ShowColor(TColor color)
{
    setSwatchColor(color);
    // While the swatch is showing, or before any colour has arrived, only the swatch's palette
    // changes.
    if (m_textureShown && !FNoColorYet)
        fcImgTexture->SetPicture(m_texture.Recolor(color));
}

// The texture and the swatch share one rectangle, and exactly one of them is visible.
void TtoolWndColorPreview::showTexture(bool shown)
{
    m_textureShown = shown;
    fcImgTexture->setVisible(shown);
    pnlPreview->setVisible(!shown);
}

// Clearing m_shownTexture makes a failed texture click fall back to checking "No texture".
void TtoolWndColorPreview::ShowNoTexture()
{
    tbTexture->setIcon(Notexture1->icon());
    Notexture1->setChecked(true);
    m_shownTexture = nullptr;
    FTextureBitmap = QImage();
    m_texture.Clear();
    fcImgTexture->SetPicture(QImage());
    showTexture(false);
}

// --- Layout and showing -----------------------------------------------------------------

void TtoolWndColorPreview::FormResize()
{
    TDockingForm::FormResize();
    Panel1Resize();
}

bool TtoolWndColorPreview::eventFilter(QObject *watched, QEvent *event)
{
    // Always passed on to the base class, so the filter never consumes an event.
    if (watched == Panel1 && event->type() == QEvent::Resize)
        Panel1Resize();
    return TDockingForm::eventFilter(watched, event);
}

void TtoolWndColorPreview::Panel1Resize()
{
    // Shape2 fills the whole panel and Shape1 covers a band of layout.shapeHeight at the top.
    // Swatch and texture get the same rectangle, so switching between them keeps the position.
    const TPreviewLayout layout = PreviewLayout(Panel1->size());
    Shape1->setGeometry(0, 0, Panel1->width(), layout.shapeHeight);
    Shape2->setGeometry(0, 0, Panel1->width(), Panel1->height());
    pnlPreview->setGeometry(layout.swatch);
    fcImgTexture->setGeometry(layout.swatch);
}

void TtoolWndColorPreview::FormShow()
{
    TDockingForm::FormShow();
    runWhenNotWaiting(this, [this] { guarded([&] { LoadTextures(); }); });
}

void TtoolWndColorPreview::FormHide()
{
    // The next show reopens the cache through LoadTextures.
    OpenTextureCache(false);
}

void TtoolWndColorPreview::closeEvent(QCloseEvent *event)
{
    // Closing only hides the window, so the object and the global pointer stay valid.
    event->ignore();
    hide();
}

// --- Texture cache --------------------------------------------------------------------

void TtoolWndColorPreview::LoadTextures()
{
    // -1 as the filter matches only records stored with MaterialID -1. FillIndustries then selects
    // an industry and filters again.
    OpenTextureCache(true, -1);
    if (dmMain && !dmMain->cdsIndustries.Active())
        dmMain->OpenIndustries();
    FillIndustries();
}

// Closing needs no other argument. On opening, an existing file is loaded and must hold the four
// fields looked up by name. LastUpdate is not checked. If loading fails, the field layout is
// rebuilt and the error is shown, and the code falls through to create an empty data set. With no
// file, an empty data set is created as well.
void TtoolWndColorPreview::OpenTextureCache(bool open, int industryId)
{
    if (!open) {
        cdsTextures.Close();
        return;
    }
    const QString path = CacheFileName();
    if (QFileInfo::exists(path)) {
        try {
            cdsTextures.LoadFromFile(path);
            for (const QString &field : {kImageID, kMaterialID, kBitmap, kName}) {
                if (cdsTextures.fieldIndex(field) < 0)
                    throw EClientDataSetError(QStringLiteral("The file \"%1\" cannot be read: it has no field %2.")
                                                  .arg(QDir::toNativeSeparators(path), field));
            }
            // Set only after the file has passed the field check.
            cdsTextures.setFileName(path);
            FilterByIndustry(industryId);
            return;
        } catch (const EClientDataSetError &e) {
            // A damaged cache is reported and then treated as missing; the file stays
            // for the user to look at until the wizard writes a new one.
            cdsTextures.Close();
            cdsTextures.clearFields();
            for (TFieldDef &field : textureFields())
                cdsTextures.addField(std::move(field));
            ShowMessageDlg(e.message(), TMsgDlgType::mtError, TMsgDlgBtn::mbOK);
        }
    }
    // A data set that is already active is kept as it is, and its filter is left unchanged.
    if (!cdsTextures.Active()) {
        cdsTextures.CreateDataSet();
        FilterByIndustry(industryId);
    }
}

// Filtering is turned off while the predicate is replaced and then on again. industryId is
// captured by value, so each call fixes its own industry.
void TtoolWndColorPreview::FilterByIndustry(int industryId)
{
    cdsTextures.setFiltered(false);
    cdsTextures.setFilter([industryId](const TRecordView &record) {
        return record.value(kMaterialID).toInt() == industryId;
    });
    cdsTextures.setFiltered(true);
}

void TtoolWndColorPreview::FillIndustries()
{
    int index = 0;
    {
        // Signals are blocked while the model is replaced and the index is reset.
        const QSignalBlocker blocker(cbExMaterials);
        QList<TMaterialItem> items;
        if (dmMain && dmMain->cdsIndustries.Active()) {
            TClientDataSet &industries = dmMain->cdsIndustries;
            TClientDataSet &bitmaps = dmMain->cdsBitmaps;
            const QIcon industryIcon = style()->standardIcon(QStyle::SP_DirIcon);
            items.reserve(industries.RecordCount());
            for (industries.First(); !industries.Eof(); industries.Next()) {
                items.append({industries.value(QStringLiteral("Category")).toString(), 0, industryIcon,
                              industries.value(QStringLiteral("CategoryID")).toInt()});
                if (!bitmaps.Active())
                    continue;
                for (bitmaps.First(); !bitmaps.Eof(); bitmaps.Next()) {
                    if (bitmaps.value(QStringLiteral("Default")).toBool()) {
                        index = int(items.size()) - 1;
                        break;
                    }
                }
            }
        }
        m_industries->SetItems(std::move(items));
        cbExMaterials->setCurrentIndex(m_industries->rowCount() > 0 ? 0 : -1);
    }
    // With no industries the texture menu is left as it was.
    if (cbExMaterials->count() == 0)
        return;
    // The row the user last chose takes precedence over the row found from the Default bitmaps.
    if (FLastIndustryIndex != -1)
        index = FLastIndustryIndex;
    cbExMaterials->setCurrentIndex(index);
    // Called directly because setCurrentIndex does not emit activated.
    cbExMaterialsClick();
}

void TtoolWndColorPreview::cbExMaterialsClick()
{
    // -1 means nothing is selected, and the texture menu is then not rebuilt.
    FLastIndustryIndex = cbExMaterials->currentIndex();
    if (FLastIndustryIndex >= 0)
        FillTextures(cbExMaterials->currentData().toInt());
}

void TtoolWndColorPreview::FillTextures(int industryId)
{
    tbTexture->setIcon(Notexture1->icon());
    // Each action is removed from its group and its menu before deletion. m_shownTexture, a
    // QPointer, becomes null if its action is deleted here.
    for (QAction *item : TextureItems()) {
        textureGroup->removeAction(item);
        ppmTextures->removeAction(item);
        delete item;
    }
    // An open cache is only filtered again; otherwise it is opened with this industry's filter.
    if (cdsTextures.Active())
        FilterByIndustry(industryId);
    else
        OpenTextureCache(true, industryId);
    for (cdsTextures.First(); !cdsTextures.Eof(); cdsTextures.Next()) {
        QAction *item = ppmTextures->addAction(cdsTextures.value(kName).toString());
        item->setCheckable(true);
        item->setData(cdsTextures.value(kImageID).toInt());
        textureGroup->addAction(item);
        // An item whose bitmap is missing or does not decode is still listed without an icon, and
        // choosing it raises an error in TextureClick.
        if (!cdsTextures.isNull(kBitmap)) {
            const QImage picture = decodeBitmap(cdsTextures.value(kBitmap));
            if (!picture.isNull())
                item->setIcon(cornerIcon(picture));
        }
        // item stays valid for this connection because deleting the action in FillTextures also
        // removes the connection.
        connect(item, &QAction::triggered, this, [this, item] {
            guarded([&] {
                try {
                    TextureClick(item);
                } catch (...) {
                    // The texture shown stays checked.
                    (m_shownTexture ? m_shownTexture.data() : Notexture1)->setChecked(true);
                    throw;
                }
            });
        });
    }
}

void TtoolWndColorPreview::TextureClick(QAction *item)
{
    // The item's data holds the record's ImageID. Locate positions cdsTextures on that record for
    // the reads below.
    const int tag = item ? item->data().toInt() : 0;
    if (tag <= 0 || !cdsTextures.Active() || !cdsTextures.Locate(kImageID, tag))
        throw Exception(LoadStr(1040));
    if (cdsTextures.isNull(kBitmap))
        throw Exception(LoadStr(1039));
    // A picture that does not decode is no better than none.
    const QImage picture = decodeBitmap(cdsTextures.value(kBitmap));
    if (picture.isNull())
        throw Exception(LoadStr(1039));
    FTextureBitmap = picture;
    m_texture.SetTexture(FTextureBitmap);
    // Both redraw paths below go through ShowColor, which recolours only now that m_textureShown
    // is true. SetPreviewCode also re-evaluates the gamut warning, while SetPreviewColor hides it.
    showTexture(true);
    // Before any colour the texture shows as it is; the first colour recolours it.
    if (FNoColorYet)
        fcImgTexture->SetPicture(FTextureBitmap);
    else {
        // A full code has three groups of four symbols and two hyphens.
        if (FCurrentCode.size() < 14)
            SetPreviewColor(swatchColor());
        else
            SetPreviewCode(FCurrentCode);
    }
    tbTexture->setIcon(item->icon());
    item->setChecked(true);
    // Remembered so a later failed click can check this item again.
    m_shownTexture = item;
}

void TtoolWndColorPreview::Updatetextures1Click()
{
    // A cache that could not be read is read again first; while it cannot be, the wizard
    // would only fill an empty one to be written over it.
    if (!cdsTextures.Active() || tw::wasUnread(CacheFileName()))
        OpenTextureCache(true, -1);
    // The cache still cannot be read, so the wizard is not offered.
    if (tw::wasUnread(CacheFileName()))
        return;
    bool accepted = false;
    {
        TUpdateTexturesDlg dialog(this, cdsTextures);
        // The dialog works on every record, not only the current industry's, and saving also
        // happens unfiltered. The guard puts the filter back on any exit from this block,
        // including an exception.
        const bool filtered = cdsTextures.Filtered();
        cdsTextures.setFiltered(false);
        const auto restore = qScopeGuard([&] { cdsTextures.setFiltered(filtered); });
        accepted = dialog.exec() == QDialog::Accepted;
        if (accepted)
            cdsTextures.SaveToFile(CacheFileName());
    }
    // The menu offers what the cache now holds.
    if (accepted)
        LoadTextures();
}

// --- Commands -------------------------------------------------------------------------

void TtoolWndColorPreview::EditCopy1Execute()
{
    if (!lblQOR->text().isEmpty())
        QGuiApplication::clipboard()->setText(lblQOR->text());
}

void TtoolWndColorPreview::PopupMenu1Popup()
{
    // Checked again at each popup; FormulateColor1Execute relies on the value from the last popup.
    FCanFormulate = IsMixwellInstalled();
    EditCopy1->setEnabled(!lblQOR->text().isEmpty());
    FormulateColor1->setEnabled(FCanFormulate);
}

void TtoolWndColorPreview::FormulateColor1Execute()
{
    // Does nothing unless the last popup found the formulating program installed.
    if (FCanFormulate)
        RunMixwell(lblQOR->text());
}
