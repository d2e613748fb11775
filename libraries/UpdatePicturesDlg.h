#pragma once

#include "UpdateWizardDlg.h"

#include <QIcon>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QWidget;
class TPictureUpdates;

// The two picture update wizards: loading lists the remote pictures that are
// missing or newer locally (page 1), "&Next" copies the ticked ones row by row,
// page 2 shows the outcome. "&Finish" ends with OK after a copy, so the caller
// saves its cache, and with Cancel when nothing was offered.
class TUpdatePicturesDlg : public TUpdateWizardDlg
{
    Q_OBJECT

public:
    ~TUpdatePicturesDlg() override;

    // The status pictures of a row while copying.
    enum TStatus { stCopying = 0, stCopied = 1, stFailed = 2 };

    QLabel *lblDownloadSize = nullptr;
    QTreeWidget *lvUpdates = nullptr;
    QPushButton *btnSelectAll = nullptr;
    QPushButton *btnClearAll = nullptr;
    QTreeWidget *lvDone = nullptr;
    QWidget *pnlProgress = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QIcon imlStatus[3];

    // The sum of the listed sizes in KB.
    float FTotalKB = 0;

    void btnSelectAllClick();
    void btnClearAllClick();
    void btnNextClick() override;

protected:
    TUpdatePicturesDlg(QWidget *owner, const QString &caption, int helpContext, int action,
                       std::unique_ptr<TPictureUpdates> updates, bool countDownWhileCopying);

private:
    TLoaded Loading() override;
    void ShowTotal();
    void setChecks(bool checked);

    std::unique_ptr<TPictureUpdates> m_updates;
    int m_action;
    bool m_countDown;
};
