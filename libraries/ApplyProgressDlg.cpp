#include "ApplyProgressDlg.h"

#include <QCloseEvent>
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
    }
    QDialog::showEvent(event);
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
