#pragma once

#include "Color.h"
#include "MaterialListModel.h"

#include <QDialog>
#include <QFlags>

class QAction;
class QActionGroup;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;
class TAreaColorTarget;
class TColorGradient;
class TColorHistory;
class TColorSlider;
class TCurrentColor;
class TfrmGradient;
class TGraphicView;
class TQORComboBoxEx;

// "Add New Color": one colour from a typed code or the gradient, a material picture, the
// colour history or the areas of the picture; its code is read after OK.
class TChooseColorDlg : public QDialog
{
    Q_OBJECT

public:
    enum TSyncSourceItem { scGradient = 1, scCode = 2 };
    Q_DECLARE_FLAGS(TSyncSource, TSyncSourceItem)

    // The colour window (its material combo), the history and the areas window; each may
    // be missing, and its page then stays empty.
    TChooseColorDlg(QWidget *owner, TCurrentColor *currentColor = nullptr, TColorHistory *history = nullptr,
                    TAreaColorTarget *areas = nullptr);
    ~TChooseColorDlg() override;

    // clNone when the source has no colour (nothing selected, no picture).
    TColor GetChosenColor() const;
    // Empty when the source has no colour.
    QString GetChosenCode() const;

    int HelpContext() const noexcept { return m_helpContext; }

    void cbSourceChange();
    void cbExMaterialsClick();
    void Copy1Execute();
    // Enables OK and Copy from the chosen source.
    void UpdateActions();

    QComboBox *cbSource = nullptr;
    QStackedWidget *pgcSource = nullptr;
    QLineEdit *edtQOR = nullptr;
    TColorGradient *ColorGradient1 = nullptr;
    TColorSlider *ColorSlider1 = nullptr;
    QToolButton *btnCopy = nullptr;
    TQORComboBoxEx *cbExMaterials = nullptr;
    TfrmGradient *frmGradient1 = nullptr;
    TGraphicView *GraphicView1 = nullptr;
    TGraphicView *GraphicView2 = nullptr;
    QMenu *mnuViewStyle = nullptr;
    QActionGroup *ViewStyles = nullptr;
    QAction *Copy1 = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;

    // Roles of the material combo's items.
    static constexpr int IdRole = TMaterialListModel::IdRole;
    // 0 for an industry, 1 for a material.
    static constexpr int ImageRole = TMaterialListModel::IndentRole;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillMaterials();
    void fillHistory();
    void fillAreas();
    void showPicture(int bitmapId, bool searchAll);
    void synchronize();
    TGraphicView *currentView() const;

    TCurrentColor *m_currentColor;
    // The items of cbExMaterials.
    TMaterialListModel *m_materials = nullptr;
    TColorHistory *m_history;
    TAreaColorTarget *m_areas;
    TSyncSource FSyncSource;
    bool FUpdating = false;
    TColor FMaterialColor = clNone;
    int m_helpContext = 2021;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TChooseColorDlg::TSyncSource)
