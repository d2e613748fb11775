#pragma once

#include "UpdateWizardParts.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

// The frame every update and download wizard shares: the brand picture beside two
// pages with hidden tabs (page 1 with the loading panel, page 2 "Your material
// libraries are up to date."), "&Finish", "&Next", "Cancel" and "&Help". Shown, it
// posts loading to itself; loading opens the wizard's own connection to the remote
// database (closed with the wizard) under the wait cursor and then lists through
// `Loading`. "Cancel" is enabled from the start, so a wizard waiting for the remote
// database can always be left; closing ends the query it waits for. Escape closes
// it only while "Cancel" is enabled.
class TUpdateWizardDlg : public QDialog
{
    Q_OBJECT

public:
    ~TUpdateWizardDlg() override;

    // Posted on show: loading. 1045 closes with Cancel.
    static constexpr int LoadMessage = tw::wizard::LoadMessage;
    static constexpr int CloseMessage = tw::wizard::CloseMessage;

    QLabel *imgPicture = nullptr;
    QStackedWidget *pgMain = nullptr;
    QWidget *tsUpdates = nullptr;
    QWidget *pnlLoading = nullptr;
    QProgressBar *Animate1 = nullptr;
    QWidget *tsDone = nullptr;
    // "Your material libraries are up to date.", or what a download left out.
    QLabel *lblDone = nullptr;
    QPushButton *btnFinish = nullptr;
    QPushButton *btnNext = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;

    int helpContext() const noexcept { return m_helpContext; }

    virtual void btnNextClick() = 0;

protected:
    TUpdateWizardDlg(QWidget *owner, const QString &caption, int helpContext);

    // Page 2's layout, below its text.
    QVBoxLayout *doneLayout() const noexcept { return m_doneLayout; }
    // Lays the window out at `size`: picture and pages, then `below` (when given),
    // then the buttons.
    void arrange(QWidget *below, const QSize &size);

    enum class TLoaded { Failed, Nothing, Offered };
    // Lists what there is to offer on page 1, after the connect step. When listing
    // fails, it closes the wizard with the error (`tw::wizard::closeWithError`) and
    // answers Failed.
    virtual TLoaded Loading() = 0;
    // Page 2, "&Finish" ending with `finishResult`.
    void ShowDone(int finishResult);

    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    void reject() override;
    void done(int result) override;

private:
    void load();

    int m_helpContext;
    int m_finishResult = QDialog::Accepted;
    QVBoxLayout *m_doneLayout = nullptr;
    QLayout *m_buttons = nullptr;
};
