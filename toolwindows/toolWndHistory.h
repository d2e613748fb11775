#pragma once

#include "ColorHistory.h"
#include "ColorHistoryList.h"
#include "DockingForm.h"

#include <QPointer>

class QAction;
class QMenu;
class QToolButton;
class TColorPreview;
class TCurrentColor;
class TDragColorObject;
class TGraphicView;
class TtoolWndZonepic;

// "Color History": the colours made current or applied, newest first, captioned with
// their codes. An entry can be dragged onto areas and colour windows, copied as a
// code, sent to the formulation program or applied again by a double click.
class TtoolWndHistory : public TDockingForm, public TColorHistory
{
    Q_OBJECT

public:
    static constexpr char kSettingsKey[] = "\\HistoryTools";
    static constexpr char kDisplayMode[] = "DisplayMode";

    explicit TtoolWndHistory(QWidget *owner);
    ~TtoolWndHistory() override;

    // The windows a double click reaches; each may be missing.
    void SetAreasWindow(TtoolWndZonepic *areas) { m_areas = areas; }
    void SetCurrentColorRole(TCurrentColor *current) noexcept { m_current = current; }
    void SetColorPreview(TColorPreview *preview) noexcept { m_preview = preview; }

    // TColorHistory. The limit is the option MaxHistoryColors as it is at each add.
    void AddColor(TColor color) override;
    void SetNewestCaption(const QString &code) override;
    int Count() const override;
    TColor ColorAt(int index) const override;
    QString CaptionAt(int index) const override;

    void LoadDisplayMode();
    void SaveDisplayMode();

    // Handlers.
    void AllExecute(QAction *action);
    void AllUpdate();
    void EditCopy1Execute();
    void FormulateColor1Execute();
    void mnuPopupPopup();
    TDragColorObject *GraphicView1StartDrag();
    void GraphicView1DblClick();
    void UpdateActions();

    QWidget *Panel1 = nullptr;
    QWidget *Panel2 = nullptr;
    QToolButton *btnMore = nullptr;
    TGraphicView *GraphicView1 = nullptr;
    QMenu *ppMore = nullptr;
    QMenu *mnuPopup = nullptr;

    QAction *TextOnly1 = nullptr;
    QAction *SmallThumbnail1 = nullptr;
    QAction *LargeThumbnail1 = nullptr;
    QAction *SmallList1 = nullptr;
    QAction *LargeList1 = nullptr;
    QAction *EditCopy1 = nullptr;
    QAction *FormulateColor1 = nullptr;

private:
    void buildControls();
    // The selected entry's index, -1 when none.
    qsizetype selectedIndex() const;

    TColorHistoryList m_list;
    QPointer<TtoolWndZonepic> m_areas;
    TCurrentColor *m_current = nullptr;
    TColorPreview *m_preview = nullptr;
    bool FCanFormulate = false;
};

// The one history window, set by its constructor.
extern TtoolWndHistory *toolWndHistory;
