#include "ApplyProgressDlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TApplyProgressDlg::TApplyProgressDlg(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Applying Color Scheme"));
    Label1 = new QLabel(QStringLiteral("Applying your colors, please wait..."), this);
    Animate1 = new QProgressBar(this);
    Animate1->setTextVisible(false);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Animate1);
    layout->addWidget(ProgressBar1);
    layout->addWidget(btnCancel, 0, Qt::AlignHCenter);
    connect(btnCancel, &QPushButton::clicked, this, [this] { FCancelled = true; });
}

TApplyProgressDlg::~TApplyProgressDlg() = default;

void TApplyProgressDlg::showEvent(QShowEvent *event)
{
    // The window system's own show events come later, after Cancel may have been pressed.
    if (!event->spontaneous()) {
        FCancelled = false;
        Animate1->setRange(0, 0);
        ProgressBar1->setValue(ProgressBar1->minimum());
        m_sinceMessages.start();
    }
    QDialog::showEvent(event);
}

void TApplyProgressDlg::ProcessMessages()
{
    if (m_sinceMessages.isValid() && m_sinceMessages.elapsed() < m_messageInterval.count())
        return;
    QCoreApplication::processEvents();
    m_sinceMessages.start();
}

void TApplyProgressDlg::Step(int value)
{
    // The bar repaints itself at once on every visible change; held, the change is
    // only marked and drawn with the next messages.
    ProgressBar1->setUpdatesEnabled(false);
    ProgressBar1->setValue(value);
    ProgressBar1->setUpdatesEnabled(true);
}

void TApplyProgressDlg::closeEvent(QCloseEvent *event)
{
    // Only the applying dialog hides it.
    event->ignore();
}

void TApplyProgressDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        FCancelled = true;
        return;
    }
    QDialog::keyPressEvent(event);
}
