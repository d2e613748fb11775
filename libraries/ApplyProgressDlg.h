#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// "Applying Color Scheme": the progress of applying a colour list, with a Cancel that
// the applying loop reads between rows. It has no close box.
class TApplyProgressDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TApplyProgressDlg(QWidget *owner);
    ~TApplyProgressDlg() override;

    bool Cancelled() const noexcept { return FCancelled; }

    QLabel *Label1 = nullptr;
    // The busy animation: a bar without range moves by itself.
    QProgressBar *Animate1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool FCancelled = false;
};
