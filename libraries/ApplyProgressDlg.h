#pragma once

#include "Termination.h"

#include <QDialog>
#include <QElapsedTimer>

#include <chrono>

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

    // Cancel pressed, or the program asked to end.
    bool Cancelled() const noexcept { return FCancelled || TerminationRequested(); }

    // Lets pending messages through (the bar and the animation are drawn, Cancel is
    // taken) once the message interval has passed since the last time or since showing.
    // Rows quicker than that share one pass of the event loop, so a list of areas that
    // are ready costs little beyond the recolouring itself.
    void ProcessMessages();
    // Moves the bar to `value`; it is drawn with the next messages.
    void Step(int value);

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
    // About twenty times a second: the bar moves smoothly to the eye and Cancel answers
    // at once.
    std::chrono::milliseconds m_messageInterval{50};
    QElapsedTimer m_sinceMessages;
};
