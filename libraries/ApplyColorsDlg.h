#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class QAction;
class QComboBox;
class QPushButton;
class QTableView;
class TAreaColorTarget;
class TApplyProgressDlg;

namespace tw {
class TClientDataSet;
class TClientDataSetModel;
} // namespace tw

// "Apply Colors to Image": one row per colour of a list (a harmony or a My Colors
// project), each enabled or not and aimed at a row of the areas window; "&Apply" recolours
// the chosen areas in one go.
class TApplyColorsDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int HelpContextId = 1131;

    // The areas window as the dialogs reach it; set once by the main window when it
    // creates its tool windows (none: no areas window, every row is skipped).
    static inline TAreaColorTarget *AreaTarget = nullptr;

    // Lists the rows of `dataSet` (code in `codeField`, name in `nameField`); the n-th
    // colour (from 0) is proposed for the n-th row of the areas window.
    TApplyColorsDlg(QWidget *owner, const QString &codeField, const QString &nameField, tw::TClientDataSet *dataSet,
                    TAreaColorTarget *areas = AreaTarget);
    ~TApplyColorsDlg() override;

    void Apply1Execute();
    void btnOKClick();
    void Copy1Execute();
    // Enables "&Apply" and "&Copy" from the dialog's state.
    void UpdateActions();

    bool PendingChanges() const noexcept { return FPendingChanges; }

    tw::TClientDataSet *cdsColorAssc = nullptr;
    tw::TClientDataSetModel *srcColorAssc = nullptr;
    QTableView *wwDBGrid1 = nullptr;
    // The eligible rows of the areas window: the entry shows the area's name and holds
    // the row's index.
    QComboBox *wwDbcAreas = nullptr;
    QAction *Apply1 = nullptr;
    QAction *Copy1 = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;
    QPushButton *btnApply = nullptr;

signals:
    // The progress dialog of an apply has been shown (tests press its Cancel).
    void progressShown(TApplyProgressDlg *progress);

private:
    void fillAreas();
    void fillColors(const QString &codeField, const QString &nameField, tw::TClientDataSet *dataSet);

    TAreaColorTarget *m_areas;
    bool FPendingChanges = false;
    bool m_filling = false;
};
