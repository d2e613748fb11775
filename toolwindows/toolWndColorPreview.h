#pragma once

#include "ClientDataSet.h"
#include "ColorPreview.h"
#include "DockingForm.h"
#include "TexturePreview.h"

#include <QImage>
#include <QPointer>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class TMaterialListModel;
class TQORComboBoxEx;
class TTiledImage;

// "Color Chip": the colour last chosen anywhere in the program with its code, as a
// plain swatch or on a material texture recoloured with it, and a warning sign when the
// code lies outside the screen's gamut. It keeps the local texture cache.
class TtoolWndColorPreview : public TDockingForm, public TColorPreview
{
    Q_OBJECT

public:
    static const QString kCacheFileName;
    static constexpr int LoadTexturesMessage = 1029;

    // `dataPath` is the writable data folder with a trailing separator.
    TtoolWndColorPreview(QWidget *owner, QString dataPath);
    ~TtoolWndColorPreview() override;

    // TColorPreview.
    void SetPreviewColor(TColor color) override;
    void SetPreviewCode(const QString &code) override;
    void ShowNoTexture() override;

    void ShowColor(TColor color);
    void LoadTextures();
    void OpenTextureCache(bool open, int industryId = -1);
    void FilterByIndustry(int industryId);
    void FillIndustries();
    void FillTextures(int industryId);
    void cbExMaterialsClick();
    void TextureClick(QAction *item);
    void EditCopy1Execute();
    void FormulateColor1Execute();
    void PopupMenu1Popup();
    void Updatetextures1Click();

    QString CacheFileName() const { return FDataPath + kCacheFileName; }
    const QString &CurrentCode() const noexcept { return FCurrentCode; }
    bool NoColorYet() const noexcept { return FNoColorYet; }
    const QImage &TextureBitmap() const noexcept { return FTextureBitmap; }
    bool TextureShown() const noexcept { return m_textureShown; }
    // The texture items of the texture menu, after "No texture".
    QList<QAction *> TextureItems() const;

    QWidget *Panel1 = nullptr;
    QWidget *Panel2 = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QToolBar *ToolBar2 = nullptr;
    TQORComboBoxEx *cbExMaterials = nullptr;
    QToolButton *tbTexture = nullptr;
    QLabel *lblQOR = nullptr;
    QLabel *pnlWarning = nullptr;
    QWidget *Shape1 = nullptr;
    QWidget *Shape2 = nullptr;
    TTiledImage *fcImgTexture = nullptr;
    QWidget *pnlPreview = nullptr;
    QMenu *ppmTextures = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Updatetextures1 = nullptr;
    QAction *Notexture1 = nullptr;
    QAction *EditCopy1 = nullptr;
    QAction *FormulateColor1 = nullptr;
    QActionGroup *textureGroup = nullptr;

    tw::TClientDataSet cdsTextures;

protected:
    void FormResize() override;
    void FormShow() override;
    void FormHide() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void setSwatchColor(TColor color);
    TColor swatchColor() const;
    void showTexture(bool shown);
    // Panel1's client is its whole rectangle: the swatch and texture are centred in it.
    void Panel1Resize();

    // The items of cbExMaterials: the industries.
    TMaterialListModel *m_industries = nullptr;
    const QString FDataPath;
    QImage FTextureBitmap;
    TTexturePreview m_texture;
    QString FCurrentCode;
    bool FNoColorYet = true;
    int FLastIndustryIndex = -1;
    bool FCanFormulate = false;
    bool m_textureShown = false;
    TColor m_swatch;
    QPointer<QAction> m_shownTexture;
};

// The one colour-preview window, set by its constructor.
extern TtoolWndColorPreview *toolWndColorPreview;
