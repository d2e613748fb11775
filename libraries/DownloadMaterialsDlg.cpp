#include "DownloadMaterialsDlg.h"

#include "MessageDlg.h"
#include "UpdateConnection.h"
#include "dmMain.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

TDownloadMaterialsDlg::TDownloadMaterialsDlg(TdmMain &module, QWidget *parent)
    : QDialog(parent)
    , m_module(module)
{
    setWindowTitle(QStringLiteral("Downloading materials"));
    // No close box: the dialog ends when the work does.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    lblInfo = new QLabel(QStringLiteral("This operation may take a few minutes. Please wait..."), this);
    Animate1 = new QProgressBar(this);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    Animate1->setRange(0, 0); // an endless busy bar
    Animate1->setTextVisible(false);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 2);
    ProgressBar1->setValue(0);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setEnabled(false);
    connect(btnCancel, &QPushButton::clicked, this, &TDownloadMaterialsDlg::btnCancelClick);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblInfo);
    layout->addWidget(Animate1);
    layout->addWidget(ProgressBar1);
    layout->addLayout(buttons);
}

void TDownloadMaterialsDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(QEvent::User + StartMessage)));
}

bool TDownloadMaterialsDlg::event(QEvent *event)
{
    if (event->type() == QEvent::Type(QEvent::User + StartMessage)) {
        download();
        return true;
    }
    return QDialog::event(event);
}

void TDownloadMaterialsDlg::download()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::processEvents();
    // The reading waits off the GUI thread: the dialog paints, steps its bar per
    // industry, and its "Cancel" ends the reading.
    m_module.OnIndustriesProgress = [this](int read, int total) {
        ProgressBar1->setRange(0, std::max(total, 1));
        ProgressBar1->setValue(read);
    };
    btnCancel->setEnabled(true);
    bool opened = false;
    std::exception_ptr failure;
    try {
        m_module.cdsIndustries.Open();
        opened = true;
    } catch (...) {
        failure = std::current_exception();
    }
    m_module.OnIndustriesProgress = nullptr;
    btnCancel->setEnabled(false);
    QApplication::restoreOverrideCursor();
    // A cancelled reading ends quietly.
    if (failure && !m_cancelled)
        showException(failure);
    // A failed download must not be taken for an empty library and cached.
    done(opened ? QDialog::Accepted : QDialog::Rejected);
}

void TDownloadMaterialsDlg::btnCancelClick()
{
    m_cancelled = true;
    btnCancel->setEnabled(false);
    if (tw::TUpdateConnection *connection = m_module.updateConnection())
        connection->Cancel();
}

void TDownloadMaterialsDlg::reject()
{
    // Escape cancels like the button, and only while it does.
    if (btnCancel->isEnabled())
        btnCancelClick();
}
