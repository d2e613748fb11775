#pragma once

#include "UpdateWizardParts.h"

#include <QDialog>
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
class TUpdatePicturesDlg : public QDialog
{
    Q_OBJECT

public:
    ~TUpdatePicturesDlg() override;

    // Posted on show: loading. 1045 closes with Cancel.
    static constexpr int LoadMessage = tw::wizard::LoadMessage;
    static constexpr int CloseMessage = tw::wizard::CloseMessage;
    // The status pictures of a row while copying.
    enum TStatus { stCopying = 0, stCopied = 1, stFailed = 2 };

    QLabel *imgPicture = nullptr;
    QStackedWidget *pgMain = nullptr;
    QWidget *tsUpdates = nullptr;
    QLabel *lblDownloadSize = nullptr;
    QTreeWidget *lvUpdates = nullptr;
    QPushButton *btnSelectAll = nullptr;
    QPushButton *btnClearAll = nullptr;
    QWidget *pnlLoading = nullptr;
    QProgressBar *Animate1 = nullptr;
    QWidget *tsDone = nullptr;
    QTreeWidget *lvDone = nullptr;
    QWidget *pnlProgress = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *btnFinish = nullptr;
    QPushButton *btnNext = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;
    QIcon imlStatus[3];

    // The sum of the listed sizes in KB.
    float FTotalKB = 0;
    int helpContext() const noexcept { return m_helpContext; }

    void btnSelectAllClick();
    void btnClearAllClick();
    void btnNextClick();

protected:
    TUpdatePicturesDlg(QWidget *owner, const QString &caption, int helpContext, int action,
                       std::unique_ptr<TPictureUpdates> updates, bool countDownWhileCopying);

    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    void reject() override;

private:
    void Loading();
    void ShowDone(int finishResult);
    void ShowTotal();
    void setChecks(bool checked);

    std::unique_ptr<TPictureUpdates> m_updates;
    int m_helpContext;
    int m_action;
    bool m_countDown;
    int m_finishResult = QDialog::Accepted;
};
