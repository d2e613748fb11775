#pragma once

#include "CurrentColor.h"
#include "DockingForm.h"

#include <QPointer>

class QAction;
class QLabel;
class QStackedWidget;
class QStatusBar;
class QTabBar;
class QToolBar;
class TColorHistory;
class TColorPreview;
class TPictureHost;
class TQORComboBoxEx;
class TMaterialListModel;
class TdmMain;
class TfrmColorConvert;
class TfrmColorWheel;
class TfrmGradient;
class TsphFrame;
class TtoolWndZonepic;

// "Color Palette": where the user picks a colour, on the material sphere, on a picture
// of the material, on the colour wheel, or by typing it. A picked colour becomes the
// program's current colour. The window owns the main data module and never docks.
class TtoolWndColor : public TDockingForm, public TCurrentColor
{
    Q_OBJECT

public:
    static constexpr char kSettingsKey[] = "\\ColorTools";
    static constexpr char kLastSphere[] = "LastSphere";
    static constexpr int ReloadMaterialsMessage = 2025;

    // `dataPath` is the writable data folder of the material cache, with a trailing
    // separator.
    TtoolWndColor(QWidget *owner, TPictureHost &host, const QString &dataPath);
    ~TtoolWndColor() override;

    // The windows a current colour reaches; each may be missing.
    void SetColorHistory(TColorHistory *history) noexcept { m_history = history; }
    void SetColorPreview(TColorPreview *preview) noexcept { m_preview = preview; }
    void SetAreasWindow(TtoolWndZonepic *areas) { m_areas = areas; }

    // TCurrentColor.
    void SetCurrentColor(TColor color, const QString &pickedCode = {}, TSyncViews views = {}) override;
    TColor CurrentColor() const override { return FCurrentColor; }
    void SyncViews(TColor color, TSyncViews views) override;
    void SelectMaterial(int id) override;
    int GetSphereID() const override;
    QString GetMaterialName(int id) const override;
    int DefaultSphereID() const override { return FDefaultSphereID; }
    QList<TMaterialItem> MaterialItems() const override;
    int MaterialIndex() const override;

    bool IsDockable() const override { return false; }
    bool FormDockOver() const override { return false; }

    void ReloadMaterials();
    void FillMaterials();
    void cbExMaterialsClick();
    void SelectIndustry(int categoryId);
    void LoadMaterial(int bitmapId, bool searchIndustries);
    void AskUpdateMaterials(int messageId);
    void IndustriesMissing(TdmMain &module);
    void tabsMainChange(int index);
    void btnMinimizeClick();
    void GetLighterColorExecute();
    void GetDarkerColorExecute();
    // The frames' picks.
    void SphereEndChange(TColor color);
    void GradientEndChange(TColor color);
    void ShadeEndChange(TColor color);
    void ConvertApplyClick();
    void UpdateMaterials();
    void FormKeyDown(QKeyEvent *event) override;
    void cbExMaterialsKeyDown(QKeyEvent *event);
    void FormHide() override;

    int LastSphere() const noexcept { return FLastSphere; }
    int PreviewIndustry() const noexcept { return FPreviewIndustry; }

    QToolBar *ToolBar1 = nullptr;
    TQORComboBoxEx *cbExMaterials = nullptr;
    QStackedWidget *pgcMain = nullptr;
    TsphFrame *sphFrame1 = nullptr;
    TfrmGradient *frmGradient1 = nullptr;
    TfrmColorWheel *frmColorWheel1 = nullptr;
    TfrmColorConvert *frmColorConvert1 = nullptr;
    QTabBar *tabsMain = nullptr;
    QStatusBar *sbSelection = nullptr;
    QAction *GetLighterColor = nullptr;
    QAction *GetDarkerColor = nullptr;
    QAction *UpdateMaterials1 = nullptr;
    QWidget *ToolButton4 = nullptr;
    QWidget *ToolButton7 = nullptr;

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void pick(TColor color, TSyncViews follow);
    void layOutPage(QWidget *page);
    void applyLighterOrDarker(TColor found);
    // The combo index of the first item of that kind (0 industry, 1 material) and id.
    int findItem(int id, int kind) const;
    int itemKind(int index) const;
    int itemId(int index) const;
    void resetPreview();

    TPictureHost &m_host;
    // The items of cbExMaterials.
    TMaterialListModel *m_materials = nullptr;
    QPointer<TdmMain> m_module;
    bool m_ownsModule = false;
    TColorHistory *m_history = nullptr;
    TColorPreview *m_preview = nullptr;
    QPointer<TtoolWndZonepic> m_areas;
    TColor FCurrentColor;
    int FLastSphere = -1;
    int FDefaultSphereID = -1;
    int FPreviewIndustry = -1;
    bool FApplyToArea = true;
    // The first-run offer to download the material libraries has been made this run.
    bool FMaterialsOffered = false;
};

// The one colour window, set by its constructor.
extern TtoolWndColor *toolWndColor;
