/*
 * Runs one service download inside a modal wait window. Showing it posts a start message, and
 * handling that message runs the callback that starts the call. The window then closes through a
 * single finish handler, a failure path that keeps the error text, or a give-up timer that starts
 * once the user cancels. The cancelled flag links the cancel button, the finish handler and the
 * timer.
 */
#include "UpdateWaitDlg.h"

#include "ColorLibConnection.h"
#include "MessageDlg.h"
#include "UpdateWizardParts.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <exception>

TUpdateWaitDlg::TUpdateWaitDlg(QWidget *owner)
    : QDialog(owner, tw::wizard::noCloseBoxFlags())
{
    const QString updating = QStringLiteral("Updating from ") + QLatin1String(OnlineLibraryName);
    setWindowTitle(updating);
    setModal(true);
    lblText = new QLabel(updating + QStringLiteral(". Please wait, this may take a while...."), this);
    lblText->setObjectName(QStringLiteral("lblText"));
    Animate1 = new QProgressBar(this);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    Animate1->setTextVisible(false);
    // The bar stays still until the window is shown.
    tw::wizard::setBusy(Animate1, false);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Cancel stays disabled until there is a running call to cancel.
    btnCancel->setEnabled(false);
    connect(btnCancel, &QPushButton::clicked, this, &TUpdateWaitDlg::reject);
    // A service that does not answer a cancelled download within this time is left.
    m_giveUp.setSingleShot(true);
    m_giveUp.setInterval(tw::TColorLibConnection::callTimeoutMs);
    // Drops the call before closing, so no late answer reaches the finish handler; the result is
    // Cancel without an error.
    connect(&m_giveUp, &QTimer::timeout, this, [this] {
        m_call.reset();
        done(QDialog::Rejected);
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblText);
    layout->addWidget(Animate1);
    layout->addWidget(btnCancel, 0, Qt::AlignRight);
    setFixedSize(sizeHint().expandedTo(QSize(380, 0)));
}

TUpdateWaitDlg::~TUpdateWaitDlg() = default;

void TUpdateWaitDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A show the window system sends on its own does not start the download a second time.
    if (event->spontaneous())
        return;
    tw::wizard::setBusy(Animate1, true);
    // Posting the start message lets the window paint before the callback's work runs.
    QCoreApplication::postEvent(this, new QEvent(tw::wizard::messageType(StartMessage)));
}

bool TUpdateWaitDlg::event(QEvent *event)
{
    if (event->type() == tw::wizard::messageType(StartMessage)) {
        Start();
        return true;
    }
    return QDialog::event(event);
}

void TUpdateWaitDlg::Start()
{
    QCoreApplication::processEvents();
    try {
        if (Callback)
            m_call = Callback();
    } catch (const std::exception &e) {
        fail(tw::wizard::errorText(e));
        return;
    }
    // A callback that answers no call means nothing is waited for, and the window closes with OK.
    if (!m_call) {
        done(QDialog::Accepted);
        return;
    }
    const auto finished = [this] {
        m_giveUp.stop();
        if (!m_call->failed()) {
            // Also when cancelled too late: the download was written.
            m_answer = m_call->arguments();
            done(QDialog::Accepted);
        } else if (m_cancelled) {
            done(QDialog::Rejected);
        } else {
            fail(m_call->errorMessage());
        }
    };
    // A call that has already ended is handled at once, because it may never emit finished.
    if (m_call->isFinished()) {
        finished();
    } else {
        connect(m_call.get(), &tw::TPendingCall::finished, this, finished);
        btnCancel->setEnabled(true);
    }
}

void TUpdateWaitDlg::reject()
{
    // Escape and Cancel do nothing unless a call is still running and has not been cancelled
    // already.
    if (!m_call || m_call->isFinished() || m_cancelled)
        return;
    m_cancelled = true;
    btnCancel->setEnabled(false);
    // The service stops reading or writing at once, and nothing is written; a download
    // it had already written answers as done, and that answer is what the wizard shows.
    lblText->setText(QStringLiteral("Cancelling..."));
    guarded([this] {
        if (OnCancel)
            OnCancel();
    });
    m_giveUp.start();
}

void TUpdateWaitDlg::fail(const QString &text)
{
    // An empty error text is replaced, so the caller always has something to show.
    m_error = text.isEmpty() ? QStringLiteral("The download failed.") : text;
    done(QDialog::Rejected);
}
