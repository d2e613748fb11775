/*
 * Builds the fixed-size splash window, centres it on the primary screen and moves its bar one step
 * per StepProgress call.
 */
#include "SplashDlg.h"

#include "StringTable.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

// Cleared by the destructor, so deleting the splash leaves no dangling pointer here.
TSplashDlg *SplashDlg = nullptr;

TSplashDlg::TSplashDlg(const QImage &splashPicture, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setFixedSize(ClientWidth, ClientHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(2);

    Image1 = new QLabel(this);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(QPixmap::fromImage(splashPicture));
    layout->addWidget(Image1, 1);

    lblProgress = new QLabel(this);
    lblProgress->setContentsMargins(6, 0, 6, 0);
    layout->addWidget(lblProgress);

    pbProgress = new QProgressBar(this);
    pbProgress->setRange(0, Steps);
    pbProgress->setValue(0);
    pbProgress->setTextVisible(false);
    pbProgress->setFixedHeight(12);
    layout->addWidget(pbProgress);

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Moving by the difference of centres puts the window's centre on the screen's; without a
        // primary screen it stays where Qt places it.
        move(area.center() - rect().center());
    }
}

TSplashDlg::~TSplashDlg()
{
    if (SplashDlg == this)
        SplashDlg = nullptr;
}

void TSplashDlg::StepProgress(int id)
{
    lblProgress->setText(LoadStr(id));
    // qMin caps the bar at Steps, so calls past the tenth still change the text but not the bar.
    pbProgress->setValue(qMin(pbProgress->value() + 1, pbProgress->maximum()));
    emit progressStepped(id);
    if (isVisible())
        repaint();
}

void TSplashDlg::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TSplashDlg::FormShow()
{
    // Every show resets the bar to zero, so steps taken while hidden are lost when it is shown
    // again.
    pbProgress->setValue(pbProgress->minimum());
}
