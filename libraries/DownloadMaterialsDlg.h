#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class TdmMain;

// Fills the material libraries from the remote update database on first run. The
// work starts once the dialog is painted and waits off the GUI thread, the bar
// counting the industries read; "Cancel" ends it. The dialog ends with OK when the
// libraries opened and with Cancel when they did not (after showing why, unless the
// user cancelled).
class TDownloadMaterialsDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TDownloadMaterialsDlg(TdmMain &module, QWidget *parent = nullptr);

    QLabel *lblInfo = nullptr;
    QProgressBar *Animate1 = nullptr; // runs while the dialog waits
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *btnCancel = nullptr;

    static constexpr int StartMessage = 2026;

    void btnCancelClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    void reject() override;

private:
    void download();

    TdmMain &m_module;
    bool m_cancelled = false;
};
