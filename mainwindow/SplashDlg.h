#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// The start-up window: the brand's splash picture, the step being done and a bar that
// the ten windows built at start-up fill between them.
class TSplashDlg : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ClientWidth = 510;
    static constexpr int ClientHeight = 352;
    static constexpr int Steps = 10;

    TSplashDlg(const QImage &splashPicture, QWidget *parent = nullptr);
    ~TSplashDlg() override;

    // Shows string `id`, moves the bar one step and repaints at once: start-up keeps
    // the event loop busy, so nothing would reach the screen otherwise.
    void StepProgress(int id);

    QLabel *Image1 = nullptr;
    QLabel *lblProgress = nullptr;
    QProgressBar *pbProgress = nullptr;

signals:
    void progressStepped(int id);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
};

// The splash window while it exists (from the start of the program until the main
// window is built), else null.
extern TSplashDlg *SplashDlg;
