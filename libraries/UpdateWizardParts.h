#pragma once

#include <QEvent>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

class QDialog;
class QLabel;
class QLayout;
class QProgressBar;
class QShowEvent;
class QPushButton;
class QWidget;

// What the update and download wizards have in common: the brand picture beside
// pages with hidden tabs, a "Please wait, loading..." panel, the four buttons and
// the two messages a wizard posts to itself. A wizard's window has no close box and
// takes Escape only while "Cancel" is enabled.
namespace tw::wizard {

// Posted on show: loading. The second closes the wizard with Cancel.
constexpr int LoadMessage = 1046;
constexpr int CloseMessage = 1045;

QEvent::Type messageType(int message);
void post(QDialog *wizard, int message);

// The window flags of a dialog without a close box.
Qt::WindowFlags noCloseBoxFlags();

QLabel *brandPicture(QWidget *parent);

// The loading panel with its busy bar (stopped until `setBusy`).
struct TLoadingPanel
{
    QWidget *panel = nullptr;
    QProgressBar *animation = nullptr;
};
TLoadingPanel loadingPanel(QWidget *parent);
void setBusy(QProgressBar *animation, bool busy);

// "&Finish" (hidden), "&Next" (default, disabled), "Cancel" (disabled), "&Help"
// (disabled), right-aligned in `row`.
struct TButtons
{
    QPushButton *finish = nullptr;
    QPushButton *next = nullptr;
    QPushButton *cancel = nullptr;
    QPushButton *help = nullptr;
};
TButtons buttons(QDialog *wizard, QLayout *&row);

// The message of an error: the project's own text, else what the library says.
QString errorText(const std::exception &e);

// Shows `text` as an error with an OK button and posts CloseMessage.
void closeWithError(QDialog *wizard, const QString &text);

// The wizard's part of its show and event handlers: posts LoadMessage when the
// wizard is shown; runs `loading` on it (errors shown) and closes with Cancel on
// CloseMessage. Answers whether the event was one of the two.
void postLoadOnShow(QDialog *wizard, const QShowEvent *event);
bool handleMessage(QDialog *wizard, QEvent *event, const std::function<void()> &loading);
// Escape closes a wizard only where "Cancel" would.
bool canCancel(const QPushButton *cancel);

// The brand's stored texts of `actions` (ProductActions), in that order, from one
// call of the colour-library service, awaited through the wizard's open update
// connection (the window paints, "Cancel" works). When the wizard closes meanwhile
// the service is told to stop and EAbort is thrown; a failed call or a missing text
// throws Exception with the program's wording.
QStringList fetchActionTexts(const QList<int> &actions);

// Loading's connect step on dmMain: false, with the error shown and the wizard
// closing, when it failed.
bool connectUpdateDatabase(QDialog *wizard);

// Page 2's text: message "Your material libraries are up to date." when everything
// chosen was written (`written` rows), otherwise what was not and why.
QString doneText(int written, const QStringList &skipped);

} // namespace tw::wizard
