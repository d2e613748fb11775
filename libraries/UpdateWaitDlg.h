#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tw {
class TPendingCall;
}

// The name of the maker's online colour library.
inline constexpr char OnlineLibraryName[] = "Vexo";

// Shown while the colour-library service downloads: stay-on-top, no close box, a busy
// bar. On show it posts 6024 to itself and then runs `Callback`, which starts the
// download and answers the call to wait for (or none when it has nothing to wait
// for). The window keeps painting while the call runs. It closes with OK when the
// work succeeded; when the callback throws or the call fails it closes with Cancel
// and keeps the error's text (`errorText`) for its caller to show. "Cancel" (or
// Escape) while the call runs runs `OnCancel`, shows "Cancelling..." and waits for
// the service's answer: a download the service had already written closes with OK;
// otherwise it closes with Cancel, `cancelled` and without an error (also when the
// service gives no answer within the call time limit).
class TUpdateWaitDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int StartMessage = 6024;
    using TCallback = std::function<std::unique_ptr<tw::TPendingCall>()>;

    explicit TUpdateWaitDlg(QWidget *owner = nullptr);
    ~TUpdateWaitDlg() override;

    QLabel *lblText = nullptr;
    QProgressBar *Animate1 = nullptr;
    QPushButton *btnCancel = nullptr;
    TCallback Callback;
    // Tells the service to stop the download.
    std::function<void()> OnCancel;

    const QString &errorText() const noexcept { return m_error; }
    // The service's answer to the call once it succeeded.
    const QVariantList &answer() const noexcept { return m_answer; }
    bool cancelled() const noexcept { return m_cancelled; }

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    // Nothing but the end of the work or "Cancel" closes the window.
    void reject() override;

private:
    void Start();
    void fail(const QString &text);

    std::unique_ptr<tw::TPendingCall> m_call;
    QString m_error;
    QVariantList m_answer;
    bool m_cancelled = false;
    QTimer m_giveUp;
};
