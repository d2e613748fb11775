/*
 * Provides the frame shared by all update wizards, with two stacked pages and a row of buttons.
 * Subclasses build their pages and then call arrange once. Showing the wizard posts a load
 * message, and loading connects to the remote database, calls the subclass's Loading, and picks
 * page 1 or page 2. ShowDone sets the result that "&Finish" ends with.
 */
#include "UpdateWizardDlg.h"

#include "Help.h"
#include "MessageDlg.h"
#include "UpdateConnection.h"
#include "WaitCursor.h"
#include "dmMain.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

TUpdateWizardDlg::TUpdateWizardDlg(QWidget *owner, const QString &caption, int helpContext)
    : QDialog(owner, tw::wizard::noCloseBoxFlags())
    , m_helpContext(helpContext)
{
    setWindowTitle(caption);
    // A picture is made even when no brand picture is loaded; the label is then empty.
    imgPicture = tw::wizard::brandPicture(this);

    pgMain = new QStackedWidget(this);
    tsUpdates = new QWidget(pgMain);
    tsUpdates->setObjectName(QStringLiteral("tsUpdates"));
    const tw::wizard::TLoadingPanel loading = tw::wizard::loadingPanel(tsUpdates);
    pnlLoading = loading.panel;
    Animate1 = loading.animation;
    tsDone = new QWidget(pgMain);
    tsDone->setObjectName(QStringLiteral("tsDone"));
    m_doneLayout = new QVBoxLayout(tsDone);
    lblDone = new QLabel(QStringLiteral("Your material libraries are up to date."), tsDone);
    lblDone->setObjectName(QStringLiteral("lblDone"));
    lblDone->setWordWrap(true);
    lblDone->setTextFormat(Qt::PlainText);
    m_doneLayout->addWidget(lblDone);
    pgMain->addWidget(tsUpdates);
    pgMain->addWidget(tsDone);

    // Fills m_buttons with the button row that arrange later adds to the layout.
    const tw::wizard::TButtons wizardButtons = tw::wizard::buttons(this, m_buttons);
    btnFinish = wizardButtons.finish;
    btnNext = wizardButtons.next;
    btnCancel = wizardButtons.cancel;
    btnHelp = wizardButtons.help;
    connect(btnNext, &QPushButton::clicked, this, [this] { guarded([this] { btnNextClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    // Uses the result that ShowDone stored; it stays Accepted until ShowDone is called.
    connect(btnFinish, &QPushButton::clicked, this, [this] { done(m_finishResult); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { guarded([this] { ShowHelpContext(m_helpContext); }); });
}

TUpdateWizardDlg::~TUpdateWizardDlg()
{
    // The update connection closes only when the wizard is destroyed, not when it is merely
    // closed.
    if (dmMain)
        dmMain->closeUpdateConnection();
}

void TUpdateWizardDlg::arrange(QWidget *below, const QSize &size)
{
    auto *body = new QHBoxLayout;
    body->addWidget(imgPicture);
    body->addWidget(pgMain, 1);
    // Constructing the layout with the dialog as parent installs it as the dialog's layout, so
    // arrange is meant to run once.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    if (below)
        layout->addWidget(below);
    layout->addLayout(m_buttons);
    resize(size);
}

void TUpdateWizardDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    tw::wizard::postLoadOnShow(this, event);
}

bool TUpdateWizardDlg::event(QEvent *event)
{
    // The load and close messages are consumed here; every other event goes to QDialog.
    return tw::wizard::handleMessage(this, event, [this] { load(); }) || QDialog::event(event);
}

void TUpdateWizardDlg::reject()
{
    // Escape closes the wizard only while "Cancel" is enabled and visible.
    if (tw::wizard::canCancel(btnCancel))
        QDialog::reject();
}

void TUpdateWizardDlg::done(int result)
{
    // The query the wizard waits for ends; the connection closes with the wizard.
    if (dmMain && dmMain->updateConnection())
        dmMain->updateConnection()->Cancel();
    // Every path that closes the wizard comes through here, including the close message and
    // "&Finish".
    QDialog::done(result);
}

void TUpdateWizardDlg::load()
{
    const TWaitCursor wait;
    // Lets the window paint before the connect step blocks.
    QCoreApplication::processEvents();
    tw::wizard::setBusy(Animate1, true);
    btnCancel->setEnabled(true);
    // A failed connect has already shown its error and posted the close message.
    if (!tw::wizard::connectUpdateDatabase(this))
        return;
    // Cancelled while it connected: nothing more to show.
    if (!isVisible())
        return;
    // Visibility is checked again after Loading, because its remote queries can run while the user
    // cancels.
    const TLoaded loaded = Loading();
    if (loaded == TLoaded::Failed || !isVisible())
        return;
    if (loaded == TLoaded::Nothing) {
        // With nothing offered, page 2 appears and "&Finish" ends with Cancel.
        ShowDone(QDialog::Rejected);
        btnFinish->setFocus();
    } else {
        pgMain->setCurrentWidget(tsUpdates);
    }
    // Enables "&Next" only after loading succeeded; it stays enabled even when "&Finish" has
    // replaced it.
    tw::wizard::setBusy(Animate1, false);
    pnlLoading->hide();
    btnNext->setEnabled(true);
    btnCancel->setEnabled(true);
    btnHelp->setEnabled(true);
}

void TUpdateWizardDlg::ShowDone(int finishResult)
{
    m_finishResult = finishResult;
    btnFinish->show();
    btnNext->hide();
    pgMain->setCurrentWidget(tsDone);
}
